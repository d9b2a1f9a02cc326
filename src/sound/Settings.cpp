#include "Settings.hpp"

#include "platform/Platform.hpp"

namespace Settings {

namespace {
std::string g_startFolder;

std::string iniFile() {
    // windowsFolder() is a host path; fileExists takes the program's own form.
    if (platform::fileExists(platform::utf8ToCp1252(platform::windowsFolder()) + "/AURIVA.INI"))
        return "AURIVA.INI";
    return g_startFolder + "\\AURIVA.INI";
}
}  // namespace

void recordStartFolder() { setStartFolder(platform::currentFolder()); }

void setStartFolder(const std::string& folder) {
    g_startFolder = folder;
    while (!g_startFolder.empty() && (g_startFolder.back() == '\\' || g_startFolder.back() == '/'))
        g_startFolder.pop_back();
}

const std::string& startFolder() { return g_startFolder; }

std::string readIniValue(const std::string& section, const std::string& key) {
    const std::string file = iniFile();
    const std::string value =
        platform::getProfileString(section.empty() ? "AURIVA" : section, key, "", file);
    if (value.find('@') == std::string::npos) return value;
    std::string programs = platform::getProfileString("AURIVA", "PGMAURIVA", "", file);
    if (programs.empty() || programs[0] == '@') programs = g_startFolder;
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        bool marker = value[i] == '@' &&
                      (i == 0 || (i + 1 < value.size() && value[i + 1] == '\\'));
        if (marker) out += programs;
        else out += value[i];
    }
    return out;
}

}  // namespace Settings
