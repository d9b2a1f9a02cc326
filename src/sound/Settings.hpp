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
// Every call looks at the files again but reads them only when they changed:
// where AURIVA.INI was found is kept while the files and folders that search
// looked at keep their stamps (same file, size and times), and each file's
// parsed values while its own stamp stays the same. A stamp less than two
// seconds old is not trusted (file times are coarse), so a file changed that
// recently is searched for and read again at every call. A change made while
// the program runs thus counts from the next call on. The PGMAURIVA an "@"
// needs is looked up the same way.
std::string readIniValue(const std::string& section, const std::string& key);
// The host path of the file readIniValue takes that value from; "" when no
// file has the key.
std::string sourceOf(const std::string& section, const std::string& key);

}  // namespace Settings
