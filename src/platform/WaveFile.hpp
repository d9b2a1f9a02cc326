// RIFF WAVE images: the one writer of their header (and, in time, the one
// reader), shared by the console's tones, the wave player and the tools.
#pragma once

#include <cstdint>

namespace platform::wavefile {

constexpr std::uint32_t kHeaderBytes = 44;

// The canonical 44-byte PCM header before dataBytes of samples.
void writeHeader(std::uint8_t* image, std::uint32_t dataBytes, std::uint32_t sampleRate, std::uint16_t channels,
                 std::uint16_t bitsPerSample, std::uint16_t blockAlign);

}  // namespace platform::wavefile
