// Whole files as bytes, for comparing pages exactly.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace pagegentest {

inline std::string readBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void writeBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

}  // namespace pagegentest
