#include "Settings.hpp"

#include "platform/base/ModuleState.hpp"
#include "platform/desktop/Platform.hpp"

namespace Settings {

namespace {

struct State {
    std::string startFolder;
};

State& state() { return platform::moduleState<State>(reset); }

// The bare name when a settings place holds the file (the reader then looks
// for each key there and, behind a user's partial file, in the installed one).
std::string iniFile() {
    if (!platform::settingsFiles::find("AURIVA.INI").empty()) return "AURIVA.INI";
    return state().startFolder + "\\AURIVA.INI";
}
}  // namespace

std::string sourceOf(const std::string& section, const std::string& key) {
    return platform::profileSource(section.empty() ? "AURIVA" : section, key, iniFile());
}

void recordStartFolder() { setStartFolder(platform::currentFolder()); }

void setStartFolder(const std::string& folder) {
    std::string& start = state().startFolder;
    start = folder;
    while (!start.empty() && (start.back() == '\\' || start.back() == '/')) start.pop_back();
}

void reset() { platform::renewState<State>(); }

std::string readIniValue(const std::string& section, const std::string& key) {
    const std::string wanted = section.empty() ? "AURIVA" : section;
    // iniFile() and the read, with one search of the settings places.
    std::string file = "AURIVA.INI";
    std::string value;
    if (auto found = platform::getProfileStringIfFound(wanted, key, "", file)) {
        value = std::move(*found);
    } else {
        file = state().startFolder + "\\AURIVA.INI";
        value = platform::getProfileString(wanted, key, "", file);
    }
    if (value.find('@') == std::string::npos) return value;
    std::string programs = platform::getProfileString("AURIVA", "PGMAURIVA", "", file);
    if (programs.empty() || programs[0] == '@') programs = state().startFolder;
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
