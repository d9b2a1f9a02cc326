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

#include "WaveBytes.hpp"
#include "platform/Platform.hpp"
#include "platform/headless/Headless.hpp"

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
        dir = fs::temp_directory_path() / ("ttsengine-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        setEnv("AURIVA_WINDIR", dir.string());
        setEnv("AURIVA_REGISTRY", (dir / "registro.txt").string());
        zanfoSettings("MBROLA_DB=" + voiceFile() + "\nDIR=" + zanfoData() + "\\\n");
        platform::headless::clearSoundLog();
    }
    void TearDown() override {
        // Given back newest first, so that a variable set twice ends as it was.
        for (auto it = savedEnv_.rbegin(); it != savedEnv_.rend(); ++it) {
            if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else ::unsetenv(it->first.c_str());
        }
        savedEnv_.clear();
        fs::remove_all(dir);
    }

    // An environment variable for this test only.
    void setEnv(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        savedEnv_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name.c_str(), value.c_str(), 1);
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

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv_;
};

}  // namespace enginetest
