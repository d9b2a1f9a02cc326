// The build's data folder, as the tests see it (AURIVA_HOME points at it).
#pragma once

#include "WaveBytes.hpp"
#include "platform/desktop/Platform.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace datatest {

inline std::filesystem::path data() { return platform::dataFolder(); }

inline std::string readBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A value of the shipped AURIVA.INI; "\x01" when the key is absent.
inline std::string ini(const std::string& section, const std::string& key) {
    return platform::getProfileString(section, key, "\x01", (data() / "AURIVA.INI").string());
}

using testwave::le16;
using testwave::le32;

}  // namespace datatest
