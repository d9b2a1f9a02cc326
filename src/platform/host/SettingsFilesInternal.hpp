// For the settings reader: the files a bare name stands for, each with its
// stamp as the search just saw it, so that the reader need not look again.
#pragma once

#include "HostFiles.hpp"

#include <optional>
#include <string>
#include <vector>

namespace platform::settingsFiles {

struct Stamped {
    std::string path;                // a host path
    std::optional<FileStamp> stamp;  // none: it went while it was looked at
};
// What find() gives, with the stamps.
std::vector<Stamped> findStamped(const std::string& name);

}  // namespace platform::settingsFiles
