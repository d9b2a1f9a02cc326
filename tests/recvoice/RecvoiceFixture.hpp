// Small data files written by the tests: rule and exception files, voice
// databases (.IND/.DIF) and recordings, in a temporary folder of their own.
#pragma once

#include "recvoice/VoiceUnits.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("auriva-recvoice-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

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
        auto le32 = [](std::uint32_t v) {
            return std::string{char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24)};
        };
        auto le16 = [](std::uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; };
        std::string h = "RIFF" + le32(36 + std::uint32_t(samples.size())) + "WAVE" + "fmt " + le32(16) +
                        le16(1) + le16(1) + le32(11025) + le32(11025) + le16(1) + le16(8) + "data" +
                        le32(std::uint32_t(samples.size()));
        return h + std::string(samples.begin(), samples.end());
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
