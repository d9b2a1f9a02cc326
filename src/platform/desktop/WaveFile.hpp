// RIFF WAVE images: the one reader and the one writer of their header, shared
// by the console's tones, the wave player, the voices and the tools.
//
// An image is "RIFF", a 32-bit size, "WAVE", then chunks, each a four-letter
// identifier and a 32-bit little-endian size followed by that many bytes.
// Chunk sizes are taken exactly: no pad byte is skipped after an odd size, as
// the program's own files and the recordings it plays have them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::wavefile {

constexpr std::uint32_t kHeaderBytes = 44;

// The canonical 44-byte PCM header before dataBytes of samples.
void writeHeader(std::uint8_t* image, std::uint32_t dataBytes, std::uint32_t sampleRate, std::uint16_t channels,
                 std::uint16_t bitsPerSample, std::uint16_t blockAlign);

// The 16-byte format record at the start of the "fmt " chunk.
struct Format {
    std::uint16_t formatTag = 0, channels = 0;
    std::uint32_t sampleRate = 0, bytesPerSecond = 0;
    std::uint16_t blockAlign = 0, bitsPerSample = 0;
};

// The first thing found wrong, in the order the image is read.
enum class Fault {
    None,
    NotRiff,         // fewer than 12 bytes, or no "RIFF" at the start
    NoFormat,        // the first chunk is not a whole "fmt " chunk header
    FormatTooShort,  // "fmt " holds fewer than 16 bytes (the walk still goes on, by its stated size)
    ChunkPastEnd,    // "fmt " or a chunk before "data" claims more bytes than the image holds
    NoData,          // the chunks end, or a chunk header is cut, before any "data"
    DataPastEnd,     // "data" claims more than the image holds: its span is what the image does hold
    NeedMore,        // only the start of the image was given, and the first `needed` bytes are wanted
};

// Where a chunk's bytes are: `offset` from the image's start, the size the
// chunk states, and how many of those bytes the image holds.
struct Span {
    std::size_t offset = 0;
    std::uint32_t stated = 0;
    std::size_t bytes = 0;
};

struct Image {
    Fault fault = Fault::NotRiff;
    std::uint32_t riffSize = 0;  // as stated: the image's length less 8
    bool wave = false;           // "WAVE" follows the RIFF size (no caller insists on it)
    bool found = false;          // "data" was reached: `data` holds its span, whatever `fault` says
    Format format;               // read when the "fmt " chunk holds 16 bytes or more
    Span formatChunk, data;
    std::size_t needed = 0;      // with NeedMore
    // Usable as a sound: nothing wrong, or nothing but a data chunk cut short.
    bool playable() const { return fault == Fault::None || fault == Fault::DataPastEnd; }
};

// How the four-letter identifiers must match: each reader keeps what the
// files it reads have always been allowed to hold.
enum class Letters { Exact, AnyCase };

struct Rules {
    Letters riff = Letters::AnyCase;  // the "RIFF" tag
    Letters chunks = Letters::Exact;  // "WAVE", "fmt " and "data"
};

// Reads the header of an image of `fullSize` bytes whose first `size` are at
// `bytes` (a whole image in memory: fullSize = size). "fmt " must be the first
// chunk; the chunks after it are walked up to "data". Only the chunk headers
// and the format record are read from memory, the samples are never touched.
Image read(const std::uint8_t* bytes, std::size_t size, const Rules& rules, std::uint64_t fullSize);
inline Image read(const std::uint8_t* bytes, std::size_t size, const Rules& rules = {}) {
    return read(bytes, size, rules, size);
}

}  // namespace platform::wavefile
