/*
 * Fills in the 44 bytes that precede PCM samples in a RIFF WAVE image, storing numbers low byte
 * first whatever the host's byte order.
 */
#include "WaveFile.hpp"

#include <cstring>

namespace platform::wavefile {

namespace {

void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

void writeHeader(std::uint8_t* image, std::uint32_t dataBytes, std::uint32_t sampleRate, std::uint16_t channels,
                 std::uint16_t bitsPerSample, std::uint16_t blockAlign) {
    std::memcpy(image, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, so 1000 data bytes give 1036.
    put32(image + 4, dataBytes + 36);
    std::memcpy(image + 8, "WAVEfmt ", 8);
    put32(image + 16, 16);
    put16(image + 20, 1);
    put16(image + 22, channels);
    put32(image + 24, sampleRate);
    // Bytes per second: 22050 Hz, 2 channels, 16 bits give 88200.
    put32(image + 28, sampleRate * channels * (bitsPerSample / 8));
    put16(image + 32, blockAlign);
    put16(image + 34, bitsPerSample);
    std::memcpy(image + 36, "data", 4);
    put32(image + 40, dataBytes);
}

}  // namespace platform::wavefile
