// The settings file: every lookup the programs make, and the keys the file
// itself names, through the reader, the console's settings and the voices'.
#include "FuzzSupport.hpp"

#include "console/AuCrt.hpp"
#include "platform/desktop/Platform.hpp"
#include "recvoice/DiphoneVoice.hpp"
#include "sound/Settings.hpp"
#include "tts/ZanfoBridge.hpp"

#include <sstream>
#include <utility>

namespace {

// The sections and keys of the shipped file.
std::vector<std::pair<std::string, std::string>> shippedKeys() {
    std::vector<std::pair<std::string, std::string>> keys;
    std::ifstream in(std::string(AURIVA_FUZZ_SOURCE_DIR) + "/data/AURIVA.INI", std::ios::binary);
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') section = line.substr(1, line.find(']') - 1);
        else if (auto eq = line.find('='); eq != std::string::npos && line[0] != ';')
            keys.emplace_back(section, line.substr(0, eq));
    }
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto keys = shippedKeys();
    fuzz::freshStart();
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz::write("win/AURIVA.INI", text);

    // Every lookup reads the file again: a few of the shipped keys an input,
    // chosen by its length, keep the target fast.
    for (std::size_t i = 0; i < 6 && !keys.empty(); ++i) {
        const auto& [section, key] = keys[(size * 7 + i * 13) % keys.size()];
        Settings::readIniValue(section, key);
    }
    // Keys the file names, in whatever section they stand.
    std::istringstream lines(text);
    std::string line, section;
    for (int n = 0; n < 32 && std::getline(lines, line); ++n) {
        if (!line.empty() && line[0] == '[') section = line.substr(1, line.find(']') - 1);
        else if (auto eq = line.find('='); eq != std::string::npos) {
            Settings::readIniValue(section, line.substr(0, eq));
            platform::getProfileString(section, line.substr(0, eq), "", "AURIVA.INI", 80);
        }
    }
    AuCrt::ensureWindow();
    (void)AuCrt::settings();
    ZanfoBridge::initialize();
    DiphoneVoice::configuredLettersDirectory();
    DiphoneVoice::configuredDiphonesDirectory();
    return 0;
}
