// The family's settings file: where AURIVA.INI is found and how a value is
// looked up in it, with "@" standing for the programs folder.
#pragma once

#include <string>

namespace Settings {

// The current folder at program start, without a trailing backslash. Until
// it is recorded it is empty.
void recordStartFolder();
void setStartFolder(const std::string& folder);
const std::string& startFolder();

// A missing file, section or key gives "". An empty section means AURIVA.
// Every call reads the file again.
std::string readIniValue(const std::string& section, const std::string& key);

}  // namespace Settings
