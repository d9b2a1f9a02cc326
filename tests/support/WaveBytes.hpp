// Wave files as the tests build and read them: little-endian fields and the
// canonical 44-byte PCM header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace testwave {

inline std::uint32_t le32(const std::string& b, std::size_t at) {
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

inline std::uint16_t le16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8);
}

inline std::string le32(std::uint32_t v) {
    return {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24)};
}

inline std::string le16(std::uint16_t v) { return {char(v & 0xFF), char(v >> 8)}; }

// "RIFF", "fmt " (PCM) and "data" around the given sample bytes.
inline std::string waveBytes(std::string_view samples, std::uint32_t rate = 11025, std::uint16_t bits = 8,
                             std::uint16_t channels = 1) {
    const auto size = static_cast<std::uint32_t>(samples.size());
    const auto blockAlign = static_cast<std::uint16_t>(channels * (bits / 8));
    std::string w = "RIFF" + le32(36 + size) + "WAVEfmt " + le32(16) + le16(1) + le16(channels) + le32(rate) +
                    le32(rate * blockAlign) + le16(blockAlign) + le16(bits) + "data" + le32(size);
    w += samples;
    return w;
}

}  // namespace testwave
