// A settings folder and a registry of the test's own, the build's voice and
// the authored data files of the built-in voice.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "FreshStart.hpp"
#include "TestFolder.hpp"
#include "WaveBytes.hpp"
#include "platform/desktop/Platform.hpp"
#include "platform/desktop/headless/Headless.hpp"

namespace enginetest {

namespace fs = std::filesystem;

// The build tree's data folder, where the voice is generated.
inline std::string dataHome() {
    static const std::string home = platform::dataFolder();
    return home;
}
inline std::string voiceFile() { return dataHome() + "/mbrola/nv1"; }
inline std::string zanfoData() { return ZANFOTTS_DATA; }

inline std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
inline void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

using testsupport::setEnv;
using testwave::le16;
using testwave::le32;

// Blocks of the sound log as (rate bits channels, bytes).
struct Block {
    std::string format;
    std::uint32_t bytes = 0;
};
inline std::vector<Block> blocks(const std::vector<std::string>& log) {
    std::vector<Block> out;
    for (const auto& line : log) {
        std::istringstream in(line);
        std::string rate, bits, channels;
        std::uint32_t bytes = 0;
        if (in >> rate >> bits >> channels >> bytes) out.push_back({rate + " " + bits + " " + channels, bytes});
    }
    return out;
}

class EngineTest : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override {
        dir = testsupport::testFolder("ttsengine");
        ::setenv("AURIVA_WINDIR", dir.c_str(), 1);
        ::setenv("AURIVA_REGISTRY", (dir / "registro.txt").c_str(), 1);
        zanfoSettings("MBROLA_DB=" + voiceFile() + "\nDIR=" + zanfoData() + "\\\n");
        platform::headless::clearSoundLog();
    }

    // AURIVA.INI with these lines in section ZANFOTTS (and whatever else).
    void zanfoSettings(const std::string& lines, const std::string& more = "") {
        writeFile(dir / "AURIVA.INI", "[ZANFOTTS]\n" + lines + more);
    }
    void registry(const std::string& text) { writeFile(dir / "registro.txt", text); }
    // The data files and a copy of the voice in a folder of the test's.
    fs::path installCopy(const std::string& folder, const std::string& voiceName) {
        fs::path to = dir / folder;
        fs::create_directories(to);
        for (const auto& e : fs::directory_iterator(zanfoData())) fs::copy_file(e.path(), to / e.path().filename());
        fs::copy_file(voiceFile(), to / voiceName);
        return to;
    }
};

}  // namespace enginetest
