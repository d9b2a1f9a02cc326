// Files, paths, settings files, starting programs and loading libraries:
// the parts of the platform that need no desktop.
#include "Host.hpp"
#include "HostFiles.hpp"
#include "SettingsFilesInternal.hpp"
#include "platform/base/ModuleState.hpp"
#include "platform/base/Names.hpp"
#include "platform/text/Text.hpp"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

using names::lowerAscii;
using names::trim;


bool exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}


// A settings file's values, read once while the file stays the same: by
// folded section, then folded key, the first in the file winning.
struct SettingsText {
    std::map<std::string, std::map<std::string, std::string>> values;
    FileStamp stamp;
};

struct State {
    Launcher launcher;  // empty: programs really start
    // By host path: a user's file and the installed one are read in turn.
    std::map<std::string, SettingsText> settings;
};

State& state() { return moduleState<State>(programs::reset); }

Launcher& launcher() { return state().launcher; }

void reportErrno(int fd) {
    const int e = errno;
    ssize_t ignored = ::write(fd, &e, sizeof e);
    (void)ignored;
}

// With reportExit, a program that ends with an error within a few seconds
// counts as not started (the desktop's opener says so when it has nothing to
// open with); one still running by then is taken as started.
bool spawnDetached(const std::vector<std::string>& argv, const std::string& dir, bool reportExit = false) {
    // A grandchild that changes folder and replaces itself; no shell is
    // involved. All it needs is made before fork: other threads (the sound)
    // may hold the allocator's lock at that moment.
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const char* folder = dir.empty() ? nullptr : dir.c_str();
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (pid == 0) {
        // The middle child ends at once, so the program is never ours to reap.
        ::close(report[0]);
        pid_t grandchild = ::fork();
        if (grandchild != 0) {
            if (grandchild < 0) reportErrno(report[1]);
            // Only calls safe after fork: the sound thread may hold locks.
            for (int waited = 0; reportExit && grandchild > 0 && waited < 3000; waited += 20) {
                int status = 0;
                pid_t done = ::waitpid(grandchild, &status, WNOHANG);
                if (done == grandchild) {
                    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                        int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                        ssize_t ignored = ::write(report[1], &code, sizeof code);
                        (void)ignored;
                    }
                    break;
                }
                if (done < 0 && errno != EINTR) break;
                struct timespec step = {0, 20 * 1000 * 1000};
                ::nanosleep(&step, nullptr);
            }
            ::_exit(0);
        }
        if (folder && ::chdir(folder) != 0) {
            reportErrno(report[1]);
            ::_exit(127);
        }
        ::execvp(args[0], args.data());
        reportErrno(report[1]);
        ::_exit(127);
    }
    ::close(report[1]);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    // The pipe closes unread when exec succeeds; an error number means it failed.
    int error = 0;
    ssize_t n;
    do n = ::read(report[0], &error, sizeof error);
    while (n < 0 && errno == EINTR);
    ::close(report[0]);
    return n == 0;
}

}  // namespace

namespace {
std::optional<std::string> readHostText(const std::string& path, bool* wasUtf8 = nullptr) {
    // A folder opens as an empty file; it is not one.
    if (isFolder(path)) return std::nullopt;
    // One pass, not a check and then a conversion.
    auto file = readFileBytes(path);
    if (!file) return std::nullopt;
    return decodeText(std::move(file->bytes), wasUtf8);
}
}  // namespace

std::optional<std::string> readTextFile(const std::string& name, bool* wasUtf8) {
    return readHostText(hostPath(name), wasUtf8);
}

// ---------------------------------------------------------------- folders and paths

const std::string& programFolder() {
    // Asked for on every recording played, and the program never moves: found once.
    static const std::string folder = [] {
        const std::string file = programFile().value_or(std::string());
        const auto slash = file.rfind('/');
        return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
    }();
    return folder;
}

std::string dataFolder() {
    if (const char* home = std::getenv("AURIVA_HOME"); home && *home) return home;
    return programFolder() + "/../share/auriva";
}

std::string hostPath(const std::string& given) {
    std::string name = given;
    for (char& c : name)
        if (c == '\\') c = '/';
    if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
        name.erase(0, 2);
    // The built-in defaults name the installation as \orafon.
    std::string lower = lowerAscii(name);
    // The data folder is a host path already; only the program's part is converted.
    if (lower == "/orafon" || lower.rfind("/orafon/", 0) == 0) name = dataFolder() + cp1252ToUtf8(name.substr(7));
    else name = cp1252ToUtf8(name);
    if (name.empty() || exists(name)) return name;
    // As on Windows, a single case-insensitive match in the same folder will do.
    auto slash = name.rfind('/');
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : name.substr(0, slash));
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    if (!exists(dir)) {
        std::string fixedDir = hostPath(platform::utf8ToCp1252(dir));
        if (fixedDir != dir && isFolder(fixedDir)) dir = fixedDir;
        else return name;
    }
    std::string wanted = lowerAscii(base), found;
    int matches = 0;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            if (lowerAscii(e->d_name) == wanted) {
                found = e->d_name;
                ++matches;
            }
        }
        ::closedir(d);
    }
    if (matches == 1) return (slash == std::string::npos ? std::string() : dir + "/") + found;
    return slash == std::string::npos ? name : dir + "/" + base;
}

bool fileExists(const std::string& name) { return exists(hostPath(name)); }

std::string currentFolder() {
    char buf[PATH_MAX];
    if (!::getcwd(buf, sizeof buf)) return ".";
    return utf8ToCp1252(buf);
}

// ---------------------------------------------------------------- settings files

namespace {

// The values of a settings file's text, parsed as the Windows reader reads
// it: lines trimmed, ';' comments, "[section]", "key=value" with a value in
// matching quotes losing them.
std::map<std::string, std::map<std::string, std::string>> parseSettings(const std::string& text) {
    std::map<std::string, std::map<std::string, std::string>> values;
    std::map<std::string, std::string>* section = nullptr;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string t = trim(text.substr(start, end - start));
        start = end + 1;
        if (t.empty() || t[0] == ';') continue;
        if (t[0] == '[') {
            auto close = t.find(']');
            section = &values[names::fold(trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1)))];
            continue;
        }
        if (!section) continue;
        auto eq = t.find('=');
        if (eq == std::string::npos) continue;
        std::string key = names::fold(trim(t.substr(0, eq)));
        if (section->count(key)) continue;
        std::string value = trim(t.substr(eq + 1));
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
            value = value.substr(1, value.size() - 2);
        section->emplace(std::move(key), std::move(value));
    }
    return values;
}

// A settings file is asked for one value at a time, tens of times at start:
// its values are kept while the file stays the same, and read again when it
// changed or its stamp is too recent to trust.
// `now`: the file's stamp when the caller has just taken it.
const SettingsText* settingsText(const std::string& host, std::optional<FileStamp> now = std::nullopt) {
    auto& cache = state().settings;
    if (!now) now = fileStamp(host);
    if (!now) return nullptr;
    auto known = cache.find(host);
    if (known != cache.end() && now->unchanged(known->second.stamp) && !recentlyChanged(known->second.stamp))
        return &known->second;
    if (known != cache.end()) cache.erase(known);
    auto text = readHostText(host);
    if (!text) return nullptr;
    // The stamp from before the read: a change during it is seen next time.
    SettingsText& kept = cache[host];
    kept = {parseSettings(*text), *now};
    return &kept;
}

// The files a name stands for, as host paths: a bare name is looked for in
// the settings places, a path is that file alone. Stamps where the search
// has just taken them.
std::vector<settingsFiles::Stamped> profileFiles(const std::string& file) {
    if (file.find('/') != std::string::npos || file.find('\\') != std::string::npos) return {{hostPath(file), {}}};
    return settingsFiles::findStamped(file);
}

// The value and the file it came from; the first file that has the key wins.
std::optional<std::string> lookUpIn(const std::vector<settingsFiles::Stamped>& files, const std::string& section,
                                    const std::string& key, std::string* source) {
    const std::string wantSection = names::fold(trim(section)), wantKey = names::fold(trim(key));
    for (const settingsFiles::Stamped& f : files) {
        const SettingsText* text = settingsText(f.path, f.stamp);
        if (!text) continue;
        auto inSection = text->values.find(wantSection);
        if (inSection == text->values.end()) continue;
        auto value = inSection->second.find(wantKey);
        if (value == inSection->second.end()) continue;
        if (source) *source = f.path;
        return value->second;
    }
    return std::nullopt;
}

std::optional<std::string> lookUp(const std::string& section, const std::string& key, const std::string& file,
                                  std::string* source) {
    return lookUpIn(profileFiles(file), section, key, source);
}

std::string cut(std::string v, std::size_t size) {
    if (size == 0) return {};
    if (v.size() > size - 1) v.resize(size - 1);
    return v;
}

}  // namespace

std::string getProfileString(const std::string& section, const std::string& key,
                             const std::string& defaultValue, const std::string& file,
                             std::size_t size) {
    return cut(lookUp(section, key, file, nullptr).value_or(defaultValue), size);
}

std::optional<std::string> getProfileStringIfFound(const std::string& section, const std::string& key,
                                                   const std::string& defaultValue, const std::string& bareName,
                                                   std::size_t size) {
    const auto files = settingsFiles::findStamped(bareName);
    if (files.empty()) return std::nullopt;
    return cut(lookUpIn(files, section, key, nullptr).value_or(defaultValue), size);
}

std::vector<std::string> profileKeys(const std::string& section, const std::string& file) {
    const std::string wantSection = names::fold(trim(section));
    std::vector<std::string> keys, folded;
    for (const settingsFiles::Stamped& f : profileFiles(file)) {
        auto text = readHostText(f.path);
        if (!text) continue;
        bool inSection = false;
        for (const std::string& line : splitLines(*text)) {
            std::string t = trim(line);
            if (t.empty() || t[0] == ';') continue;
            if (t[0] == '[') {
                auto close = t.find(']');
                inSection = names::fold(trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1))) ==
                            wantSection;
                continue;
            }
            auto eq = t.find('=');
            if (!inSection || eq == std::string::npos) continue;
            std::string key = trim(t.substr(0, eq));
            if (std::find(folded.begin(), folded.end(), names::fold(key)) != folded.end()) continue;
            folded.push_back(names::fold(key));
            keys.push_back(key);
        }
    }
    return keys;
}

std::string profileSource(const std::string& section, const std::string& key, const std::string& file) {
    std::string source;
    lookUp(section, key, file, &source);
    return source;
}

// ---------------------------------------------------------------- programs and libraries

void setLauncher(Launcher l) { launcher() = std::move(l); }

void programs::reset() { renewState<State>(); }

bool startProgram(const std::string& program, const std::string& argument, const std::string& dir) {
    if (launcher()) return launcher()(program, argument, dir);
    std::vector<std::string> argv{hostPath(program)};
    if (!argument.empty()) argv.push_back(cp1252ToUtf8(argument));
    return spawnDetached(argv, dir.empty() ? std::string() : hostPath(dir));
}

bool openDocument(const std::string& path) {
    if (launcher()) return launcher()("xdg-open", path, "");
    return spawnDetached({"xdg-open", hostPath(path)}, "", true);
}

void* loadLibrary(const std::string& name) {
    // The synthesizer's Windows name maps to our library, a host path already.
    const std::string file =
        lowerAscii(name) == "mbrola.dll" ? programFolder() + "/../lib/" AURIVA_SYNTH_LIBRARY : hostPath(name);
    return openLibrary(file);
}

void* openLibrary(const std::string& file) { return ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL); }

const char* libraryError() { return ::dlerror(); }

void* libraryProc(void* library, const std::string& name) {
    return library ? ::dlsym(library, name.c_str()) : nullptr;
}

void freeLibrary(void* library) {
    if (library) ::dlclose(library);
}

}  // namespace platform
