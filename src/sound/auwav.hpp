// The wave player: PCM sound through the wave-out device in four rotating
// blocks, stopped by a key waiting in the console's queue.
#pragma once

#include "platform/desktop/Platform.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace auwav {

// Switches of the player.
// A key waiting in the console's queue stops playback. On at start and set
// nowhere, so every check that reads it (the player's own, the low-level
// speech API's client and its audio destination) may count on a waiting key
// silencing sound. It stays a switch so that those checks follow the one
// setting of the player's instead of each deciding for itself.
bool& waveInterruptOnKey();
bool& waveFaster();    // plays at 1.5 times the stored rate
bool& waveCompress();  // shortens mono speech (compressSpeech)

// Buffers are allocated here; idempotent, called at program start.
void initialize();
// Stops the device and forgets the buffers and switches, as at program start.
void reset();

// 0: played (or nothing played because a key was waiting); -1: cannot open,
// not RIFF with "fmt " first, damaged or truncated; other: device error.
std::int32_t wavePlayFile(const std::string& fileName);
// Plays a complete RIFF WAVE image; returns once its last block is queued.
// Without a size the image's own RIFF size bounds it (images the program built).
void wavePlayImage(std::uint8_t* image);
void wavePlayImage(std::uint8_t* image, std::size_t size);
int wavePlayBuffer(std::uint8_t* data, std::uint32_t length, std::uint32_t rate, std::uint16_t bits,
                   std::uint16_t channels);
bool waveIsPlaying();
void waveStop();
int waveSetFormat(std::uint32_t rate, std::uint16_t bits, std::uint16_t channels);
// The console window's handler of MM_WOM_DONE, installed at the first open.
void waveBlockDone(platform::Window window, platform::WParam device, platform::LParam header);
std::uint16_t compressSpeech(std::uint8_t* buffer, std::uint16_t length, std::uint16_t bits, std::uint16_t rate);

struct ImageInfo {
    std::uint32_t totalLength = 0;
    std::uint16_t formatTag = 0, channels = 0;
    std::uint32_t samplesPerSec = 0, avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0, bitsPerSample = 0;
    std::uint32_t dataLength = 0;
    std::uint8_t* data = nullptr;
};
// Writes the 44-byte header of a PCM image before its dataBytes of samples.
// The frame size is always written as 1: the program's own sounds are 8-bit mono.
void waveMakeHeader(std::uint8_t* image, std::uint32_t dataBytes, std::uint32_t sampleRate,
                    std::uint16_t channels, std::uint16_t bitsPerSample);

// `size` bounds the walk over the chunks; an image the program built itself
// may pass its allocation size.
bool waveParseImage(std::uint8_t* image, std::size_t size, ImageInfo& info);

// Sees every block exactly as it goes to the device, with the device's
// format (auriva-say --wav writes what a voice plays this way). Empty: none.
using BlockObserver = std::function<void(const std::uint8_t* data, std::uint32_t bytes, std::uint32_t rate,
                                         std::uint16_t bits, std::uint16_t channels)>;
void setBlockObserver(BlockObserver observer);

// What the device is doing, for the speech state's tests and the benchmarks.
int pendingBlocks();
bool deviceOpen();

}  // namespace auwav
