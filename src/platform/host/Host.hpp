// The host the program runs on, as the layers above see it: the
// installation's folders, names as the program knows them turned into host
// paths, settings files, text files, programs started and libraries loaded,
// and the read-only registry. What needs no desktop; the files' own calls are
// in HostFiles.hpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// ---------------------------------------------------------------- programs and libraries
// Starts a program with one argument, never through a shell; dir is its
// working folder. A document with no program goes to the desktop's opener.
bool startProgram(const std::string& program, const std::string& argument, const std::string& dir);
bool openDocument(const std::string& path);
// Tests replace process starting with a recorder: (program, argument, dir).
using Launcher = std::function<bool(const std::string&, const std::string&, const std::string&)>;
void setLauncher(Launcher);

void* loadLibrary(const std::string& name);  // "mbrola.dll" maps to our library
// A library by the name the system's loader takes (a soname, or a host
// path), its symbols bound at once and kept to itself; null when it cannot
// be loaded.
void* openLibrary(const std::string& file);
// Null when the library is null or has no such symbol.
void* libraryProc(void* library, const std::string& name);
void freeLibrary(void* library);
// What the last library call that failed said, once; null when nothing failed since.
const char* libraryError();

// ---------------------------------------------------------------- files and settings
// The folder of the running program's file ("." when the system does not say).
const std::string& programFolder();
// The installation's data folder: $AURIVA_HOME, else <prefix>/share/auriva
// found beside the running program.
std::string dataFolder();
// Where a bare "AURIVA.INI" is looked for first: the folder of the first
// settings file settingsFiles::find gives, else the first place searched.
std::string windowsFolder();
namespace settingsFiles {
// The files a bare settings-file name is read from, host paths, in order: the
// first readable match (letter case aside, the exact name first) in
// $AURIVA_WINDIR, $XDG_CONFIG_HOME/auriva (~/.config/auriva), the data folder;
// after a user's file under the XDG folder, the installed one, which gives
// what the user's leaves out. Empty when there is none. A match that cannot be
// read as a file is passed over, with one line on stderr a run.
std::vector<std::string> find(const std::string& name);
void reset();  // those lines may be written again
}  // namespace settingsFiles
// Turns a name as the program knows it ("\", drive letters, the built-in
// c:\orafon defaults, Windows-1252) into a host path, choosing a single
// case-insensitive match when the exact name does not exist.
std::string hostPath(const std::string& name);
bool fileExists(const std::string& name);
std::string currentFolder();  // in the program's own form (Windows-1252)

// The profile-string reader: a bare file name is looked for in the Windows
// folder. A missing file, section or key gives the default; a present key
// with an empty value gives "". Values are cut to size - 1 characters.
std::string getProfileString(const std::string& section, const std::string& key,
                             const std::string& defaultValue, const std::string& file,
                             std::size_t size = 255);
// For a bare name, with one search of the settings places: nullopt when no
// place holds such a file, else what getProfileString gives.
std::optional<std::string> getProfileStringIfFound(const std::string& section, const std::string& key,
                                                   const std::string& defaultValue, const std::string& bareName,
                                                   std::size_t size = 255);
// The host path of the file getProfileString takes that key's value from;
// "" when the default applies.
std::string profileSource(const std::string& section, const std::string& key, const std::string& file);
// The key names of a section, in the order the files give them, each once
// (letter case aside).
std::vector<std::string> profileKeys(const std::string& section, const std::string& file);

// ---------------------------------------------------------------- text files
// Reads a whole text file, decoding UTF-8 when it is valid UTF-8 and taking it
// as Windows-1252 otherwise. nullopt when it cannot be read or is a folder.
std::optional<std::string> readTextFile(const std::string& name, bool* wasUtf8 = nullptr);

// ---------------------------------------------------------------- as at program start
namespace programs {
void reset();  // programs really start again (no launcher put in)
}  // namespace programs

// ---------------------------------------------------------------- registry (read only)
// The registry is a text file the installation writes, laid out as an
// exported registry: "[HKEY_LOCAL_MACHINE\key\path]" opens a key, then
// @="text" sets its default value, "name"="text" a named one (REG_SZ, "\\"
// and "\"" escaped), "name"=dword:0000002a a number; ";" starts a comment.
// It is registro.txt in the data folder, or the file $AURIVA_REGISTRY names.
// Key and value names match without regard to case, as on Windows.
using RegKey = std::uintptr_t;  // 0: none
constexpr RegKey HKEY_LOCAL_MACHINE = 0x80000002u;
enum : std::uint32_t { REG_NONE = 0, REG_SZ = 1, REG_DWORD = 4 };
enum : int { ERROR_SUCCESS = 0, ERROR_FILE_NOT_FOUND = 2, ERROR_INVALID_HANDLE = 6, ERROR_MORE_DATA = 234 };

int regOpenKey(RegKey root, const std::string& subKey, RegKey& out);
// With data null only the type and size are given. Text values count their
// final zero byte. A buffer smaller than the value gives ERROR_MORE_DATA.
int regQueryValue(RegKey key, const std::string& valueName, std::uint32_t& type, std::uint8_t* data,
                  std::uint32_t& size);
int regCloseKey(RegKey key);
std::string registryFile();  // host path

namespace registry {
void reset();  // every open key closed, the handles numbered from 1 again
}  // namespace registry

}  // namespace platform
