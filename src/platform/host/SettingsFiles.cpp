// Where a settings file given by its bare name ("AURIVA.INI") is found: the
// helper's folder, the user's folder under XDG_CONFIG_HOME, then the
// installation's data folder.
#include "Host.hpp"
#include "HostFiles.hpp"
#include "SettingsFilesInternal.hpp"
#include "platform/base/ModuleState.hpp"
#include "platform/base/Names.hpp"
#include "platform/text/Text.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>

namespace platform {

namespace {

struct Place {
    std::string folder;
    bool completedByInstallation;  // the user's own file may hold only what it changes
    bool operator==(const Place&) const = default;
};

// What a search found and what it rested on: the places, and the files and
// folders looked at, as they stood. Every key asks again; while none of them
// changed the folders are not searched again.
struct Found {
    std::vector<Place> places;
    std::vector<std::string> files;
    std::vector<std::string> watched;
    std::vector<std::optional<FileStamp>> stamps;  // of `watched`; none: not there
};

struct State {
    std::set<std::string> reported;  // unreadable files already named on stderr
    std::map<std::string, Found> found;  // by the name asked for
};
State& state() { return moduleState<State>(settingsFiles::reset); }

std::vector<Place> places() {
    std::vector<Place> out;
    if (const char* w = std::getenv("AURIVA_WINDIR"); w && *w) out.push_back({w, false});
    std::string config;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x && x[0] == '/') config = x;
    else if (const char* h = std::getenv("HOME"); h && *h) config = std::string(h) + "/.config";
    if (!config.empty()) out.push_back({config + "/auriva", true});
    out.push_back({dataFolder(), false});
    return out;
}

// The file of that name in the folder: the exact name when it is there, else
// the first (in byte order) whose name differs only in letter case. What the
// answer rests on joins `watched`: the exact file alone, else the folder's
// entries and the match.
std::string findInFolder(const std::string& folder, const std::string& name, std::vector<std::string>& watched) {
    const std::string exact = folder + "/" + name;
    struct stat st;
    if (::lstat(exact.c_str(), &st) == 0) {
        watched.push_back(exact);
        return exact;
    }
    watched.push_back(folder);
    const std::string wanted = names::lowerAscii(name);
    std::vector<std::string> found;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d))
            if (names::lowerAscii(e->d_name) == wanted) found.push_back(e->d_name);
        ::closedir(d);
    }
    if (found.empty()) return {};
    std::sort(found.begin(), found.end());
    watched.push_back(folder + "/" + found.front());
    return folder + "/" + found.front();
}

// A file that is there but cannot be read as one is passed over, and said
// once a run: a user who made it wants to know why it is not used.
bool readable(const std::string& path) {
    struct stat st;
    const char* why = nullptr;
    int fd = -1;
    if (::stat(path.c_str(), &st) != 0) why = std::strerror(errno);
    else if (S_ISDIR(st.st_mode)) why = "é uma pasta";
    else if (!S_ISREG(st.st_mode)) why = "não é um arquivo comum";
    else if ((fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC)) < 0) why = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    if (!why) return true;
    if (state().reported.insert(path).second)
        std::fprintf(stderr, "Configurações: %s não pode ser lido (%s); usando o próximo lugar.\n", path.c_str(),
                     why);
    return false;
}

std::vector<std::string> search(const std::string& name, const std::vector<Place>& all,
                                std::vector<std::string>& watched) {
    const std::string host = cp1252ToUtf8(name);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string path = findInFolder(all[i].folder, host, watched);
        if (path.empty() || !readable(path)) continue;
        std::vector<std::string> files{path};
        if (all[i].completedByInstallation) {
            const std::string installed = findInFolder(all.back().folder, host, watched);
            if (!installed.empty() && installed != path && readable(installed)) files.push_back(installed);
        }
        return files;
    }
    return {};
}

bool recent(const std::optional<FileStamp>& stamp) { return stamp && recentlyChanged(*stamp); }

bool same(const std::optional<FileStamp>& a, const std::optional<FileStamp>& b) {
    return a.has_value() == b.has_value() && (!a || a->unchanged(*b));
}

}  // namespace

void settingsFiles::reset() { renewState<State>(); }

std::vector<settingsFiles::Stamped> settingsFiles::findStamped(const std::string& name) {
    std::vector<Place> all = places();
    auto& found = state().found;
    // Every file found was looked at: its stamp is among those watched.
    auto stamped = [](const Found& f) {
        std::vector<Stamped> out;
        for (const std::string& file : f.files) {
            const auto at = std::find(f.watched.begin(), f.watched.end(), file);
            out.push_back({file, at == f.watched.end() ? std::nullopt : f.stamps[std::size_t(at - f.watched.begin())]});
        }
        return out;
    };
    if (auto known = found.find(name); known != found.end() && known->second.places == all) {
        const Found& f = known->second;
        bool unchanged = true;
        for (std::size_t i = 0; unchanged && i < f.watched.size(); ++i)
            unchanged = same(fileStamp(f.watched[i]), f.stamps[i]);
        if (unchanged) return stamped(f);
    }
    found.erase(name);
    Found f;
    f.files = search(name, all, f.watched);
    bool keep = true;
    for (const std::string& path : f.watched) {
        f.stamps.push_back(fileStamp(path));
        keep = keep && !recent(f.stamps.back());
    }
    std::vector<Stamped> out = stamped(f);
    f.places = std::move(all);
    if (keep) found.emplace(name, std::move(f));
    return out;
}

std::vector<std::string> settingsFiles::find(const std::string& name) {
    std::vector<std::string> files;
    for (Stamped& f : findStamped(name)) files.push_back(std::move(f.path));
    return files;
}

std::string windowsFolder() {
    const std::vector<std::string> files = settingsFiles::find("AURIVA.INI");
    if (!files.empty()) return files.front().substr(0, files.front().rfind('/'));
    return places().front().folder;
}

}  // namespace platform
