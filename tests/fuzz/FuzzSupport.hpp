// What every fuzz target shares: a scratch folder of the process's own, the
// environment a program under test starts with, and the splitting of one
// input into the several files a reader takes.
#pragma once

#include "platform/base/ModuleState.hpp"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace fuzz {

// The byte between the files of one input (ASCII record separator): seeds
// stay text, and a mutation finds it easily.
constexpr char kSeparator = '\x1e';

namespace detail {
struct Folder {
    std::filesystem::path path;
    Folder() {
        // Short: settings paths are cut at 79 characters.
        char name[] = "/tmp/afz-XXXXXX";
        if (!::mkdtemp(name)) std::abort();
        path = name;
        std::filesystem::create_directories(path / "win");
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};
}  // namespace detail

inline const std::filesystem::path& folder() {
    static detail::Folder f;
    return f.path;
}

inline std::string write(const std::string& name, std::string_view bytes) {
    const std::filesystem::path p = folder() / name;
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    return p.string();
}

// At most `count` pieces; the last keeps every separator after it. Missing
// pieces are empty.
inline std::vector<std::string> parts(const std::uint8_t* data, std::size_t size, std::size_t count) {
    std::vector<std::string> out;
    std::string_view all(reinterpret_cast<const char*>(data), size);
    while (out.size() + 1 < count) {
        const auto at = all.find(kSeparator);
        if (at == std::string_view::npos) break;
        out.emplace_back(all.substr(0, at));
        all.remove_prefix(at + 1);
    }
    out.emplace_back(all);
    out.resize(count);
    return out;
}

// The program as at its start, with the headless backend, the build's data
// and settings in the scratch folder (the target writes them).
inline void freshStart() {
    static const bool environment = [] {
        ::setenv("AURIVA_PLATFORM", "headless", 1);
        ::setenv("AURIVA_HOME", AURIVA_FUZZ_DATA_DIR, 1);
        ::setenv("HOME", folder().c_str(), 1);
        ::setenv("AURIVA_WINDIR", (folder() / "win").c_str(), 1);
        ::unsetenv("AURIVA_KEYS");
        ::unsetenv("AURIVA_SOUNDLOG");
        return true;
    }();
    (void)environment;
    platform::resetModules();
}

}  // namespace fuzz
