// Wave files and images built by hand, a scratch folder, and keys typed
// into the console window, for the sound tests.
#pragma once

#include "TestFolder.hpp"
#include "console/AuCrt.hpp"
#include "platform/desktop/Platform.hpp"
#include "platform/desktop/headless/Headless.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace soundtest {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
inline void putId(Bytes& b, const char* id) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(id[i]));
}

// A chunk: identifier, the size as written (may lie), then the bytes.
inline void chunk(Bytes& b, const char* id, const Bytes& body, std::int64_t statedSize = -1) {
    putId(b, id);
    put32(b, static_cast<std::uint32_t>(statedSize < 0 ? body.size() : statedSize));
    b.insert(b.end(), body.begin(), body.end());
}

inline Bytes fmtBody(std::uint32_t rate, std::uint16_t bits, std::uint16_t channels) {
    Bytes f;
    put16(f, 1);
    put16(f, channels);
    put32(f, rate);
    put32(f, rate * channels * (bits / 8));
    put16(f, static_cast<std::uint16_t>(channels * (bits / 8)));
    put16(f, bits);
    return f;
}

// A plain PCM wave: RIFF, fmt, data.
inline Bytes wave(std::uint32_t rate, std::uint16_t bits, std::uint16_t channels, const Bytes& samples) {
    Bytes body;
    putId(body, "WAVE");
    chunk(body, "fmt ", fmtBody(rate, bits, channels));
    chunk(body, "data", samples);
    Bytes out;
    chunk(out, "RIFF", body);
    return out;
}

inline Bytes ramp(std::size_t n, std::uint8_t first = 1) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(first + i);
    return b;
}

// A scratch folder of its own for each test.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::testFolder("sound");
        platform::headless::clearSoundLog();
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string write(const std::string& name, const Bytes& bytes) const {
        std::ofstream out(path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }
    // The folder in the program's own form, ending in a backslash.
    std::string folder() const { return dir_.string() + "\\"; }

    std::filesystem::path dir_;
};

// Characters typed ahead, as the window procedure receives them.
inline void typeAhead(const std::string& chars) {
    AuCrt::ensureWindow();
    for (unsigned char c : chars) platform::postMessage(AuCrt::windowHandle(), platform::WM_CHAR, c, 1);
}

inline std::uint64_t nowMs() { return platform::headless::nowMicros() / 1000; }

inline std::vector<std::string> soundLog() { return platform::headless::soundLog(); }

}  // namespace soundtest
