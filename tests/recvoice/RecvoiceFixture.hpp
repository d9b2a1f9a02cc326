// Small data files written by the tests: rule and exception files, voice
// databases (.IND/.DIF) and recordings, in a temporary folder of their own.
#pragma once

#include "FreshStart.hpp"
#include "TestFolder.hpp"
#include "WaveBytes.hpp"
#include "recvoice/VoiceUnits.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // Short: the voice's folders are read from the settings at 79 characters.
        dir = testsupport::testFolder("rv");
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    std::string write(const std::string& name, const std::string& bytes) {
        fs::path p = dir / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

    // A canonical 8-bit mono 11025 Hz wave file of `count` samples of `value`.
    std::string writeWave(const std::string& name, std::size_t count, std::uint8_t value) {
        return write(name, waveBytes(std::vector<std::uint8_t>(count, value)));
    }

    static std::string waveBytes(const std::vector<std::uint8_t>& samples) {
        return testwave::waveBytes(std::string(samples.begin(), samples.end()));
    }

    // A voice database: every unit `count` samples of `value`, stored one
    // after the other; the index is sorted as the format requires.
    struct Unit {
        std::size_t count;
        std::uint8_t value;
    };
    void writeVoice(const std::string& base, const std::map<std::string, Unit>& units) {
        std::string ind, dif;
        for (auto& [name, u] : units) {  // std::map: byte order
            VoiceUnits::IndexRecord rec{name, std::uint16_t(u.count), std::uint32_t(dif.size())};
            ind += VoiceUnits::encodeIndexRecord(rec);
            dif += std::string(u.count, char(u.value));
        }
        write(base + ".IND", ind);
        write(base + ".DIF", dif);
    }

    fs::path dir;
};

// ---------------------------------------------------------------- sound
#include "platform/desktop/headless/Headless.hpp"
#include "speech/SpeechState.hpp"

#include <cstdlib>

// Runs of equal samples in everything played, "value x count", one block
// after the other ("|" between blocks). The player ends every block on the
// silence level, so its last sample is left out.
inline std::string playedRuns() {
    std::string out;
    for (const auto& block : platform::headless::soundBlocks()) {
        if (!out.empty()) out += " |";
        std::size_t i = 0;
        const std::size_t n = block.empty() ? 0 : block.size() - 1;
        while (i < n) {
            std::size_t j = i;
            while (j < n && block[j] == block[i]) ++j;
            out += " " + std::to_string(block[i]) + "x" + std::to_string(j - i);
            i = j;
        }
    }
    return out.empty() ? out : out.substr(1);
}

class SoundFolder : public TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        testsupport::setEnv("AURIVA_WINDIR", dir.string());
        SpeechState::initialize();
        platform::headless::clearSoundLog();
    }
    std::vector<std::string> soundLog() const { return platform::headless::soundLog(); }
};
