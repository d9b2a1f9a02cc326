// The family's settings file: where AURIVA.INI is found and how a value is
// looked up in it, with "@" standing for the programs folder.
#pragma once

#include <string>

namespace Settings {

// The current folder at program start, kept without a trailing backslash:
// "@" stands for it when PGMAURIVA names no programs folder. Until it is
// recorded it is empty.
void recordStartFolder();
void setStartFolder(const std::string& folder);
// Forgets the start folder.
void reset();

// A missing file, section or key gives "". An empty section means AURIVA.
// Every call reads the file again.
std::string readIniValue(const std::string& section, const std::string& key);
// The host path of the file readIniValue takes that value from; "" when no
// file has the key.
std::string sourceOf(const std::string& section, const std::string& key);

}  // namespace Settings
