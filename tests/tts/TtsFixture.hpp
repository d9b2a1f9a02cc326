// Small helpers for the front-end tests: UTF-8 in the test source, the
// program's Windows-1252 inside, and data files written on the spot.
#pragma once

#include <unistd.h>

#include "TestFolder.hpp"
#include "platform/desktop/Platform.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ttstest {

inline std::string w(const std::string& utf8) { return platform::utf8ToCp1252(utf8); }
inline std::string u(const std::string& cp1252) { return platform::cp1252ToUtf8(cp1252); }

inline std::vector<std::string> u(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (auto& l : lines) out.push_back(u(l));
    return out;
}

// Writes a data file (UTF-8, as our data files are) and returns its path.
inline std::string writeFile(const std::string& name, const std::string& content) {
    std::string path = (testsupport::testFolder("tts-fixture") / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// Line by line, so that a failure names the first line that differs.
inline void expectLines(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
    for (std::size_t i = 0; i < actual.size() && i < expected.size(); ++i)
        ASSERT_EQ(actual[i], expected[i]) << "line " << i;
    ASSERT_EQ(actual.size(), expected.size());
}

}  // namespace ttstest
