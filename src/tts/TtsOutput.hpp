// The engine's last stage: phoneme lines to the synthesizer, its samples to
// the wave player in half-second images or to a WAV file.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace TtsOutput {

constexpr std::uint32_t kRate = 16000;
constexpr std::uint16_t kBits = 16;
constexpr std::uint16_t kChannels = 1;
constexpr std::size_t kHeaderBytes = 44;
constexpr int kChunkSamples = 16000;
constexpr std::uint32_t kImageFlushBytes = 16000;  // half a second
constexpr std::uint32_t kMinimumTail = 256;        // the player's shortest block

std::array<std::uint8_t, kHeaderBytes> BuildWaveHeader(std::uint32_t rate, std::uint16_t bits,
                                                       std::uint16_t channels, std::uint32_t dataLength);

// 0: created with a header of data length 0; 1: cannot be created; 2: the
// header cannot be written (the file is closed again).
int CreateOutputFile(const std::string& name);
// Closes the file and rewrites its header with the real lengths.
void FinishOutputFile();

// Sends the lines, plays or writes the samples. False when the synthesizer
// rejected a line or the file could not be written.
bool SpeakLines(const std::vector<std::string>& lines, bool toFile);
// The same for lines that come in pieces: `next` fills the next piece and
// returns false on the last one. A piece is spoken as soon as it is there,
// so the first sound need not wait for the rest of the text.
bool SpeakLines(const std::function<bool(std::vector<std::string>&)>& next, bool toFile);

// Finishes a file still open and forgets the samples collected.
void reset();

}  // namespace TtsOutput
