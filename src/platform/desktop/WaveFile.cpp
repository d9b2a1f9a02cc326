/*
 * Writes and parses RIFF WAVE headers in plain byte arrays, assembling each number from single
 * bytes so that neither the host's byte order nor alignment matters. The reader only moves
 * forward: the RIFF tag, the format chunk, then one chunk header after another up to the data
 * chunk. Before it touches a field it checks the field's end against the full length of the image
 * and against the bytes in memory. No state is kept between calls, so a caller told to bring more
 * bytes starts again from the beginning with a longer prefix.
 */
#include "WaveFile.hpp"

#include <algorithm>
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

std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t get32(const std::uint8_t* p) {
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // pushed into the sign bit.
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

bool sameId(const std::uint8_t* p, const char* id, Letters letters) {
    for (int i = 0; i < 4; ++i) {
        unsigned char a = p[i], b = static_cast<unsigned char>(id[i]);
        if (letters == Letters::AnyCase) {
            if (a >= 'a' && a <= 'z') a = static_cast<unsigned char>(a - 32);
            if (b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 32);
        }
        if (a != b) return false;
    }
    return true;
}

}  // namespace

void writeHeader(std::uint8_t* image, std::uint32_t dataBytes, std::uint32_t sampleRate, std::uint16_t channels,
                 std::uint16_t bitsPerSample, std::uint16_t blockAlign) {
    std::memcpy(image, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 header bytes plus the samples,
    // so 1000 data bytes give 1036.
    put32(image + 4, dataBytes + 36);
    std::memcpy(image + 8, "WAVEfmt ", 8);
    put32(image + 16, 16);
    put16(image + 20, 1);
    put16(image + 22, channels);
    put32(image + 24, sampleRate);
    put32(image + 28, sampleRate * channels * (bitsPerSample / 8));
    put16(image + 32, blockAlign);
    put16(image + 34, bitsPerSample);
    std::memcpy(image + 36, "data", 4);
    put32(image + 40, dataBytes);
}

Image read(const std::uint8_t* bytes, std::size_t size, const Rules& rules, std::uint64_t fullSize) {
    Image image;
    if (!bytes) size = 0;
    size = static_cast<std::size_t>(std::min<std::uint64_t>(size, fullSize));
    // Offsets are 64-bit so that no stated size can wrap them.
    auto inMemory = [&](std::uint64_t end) {
        if (end <= size) return true;
        image.fault = Fault::NeedMore;
        // This is the end of the one field wanted now, so a caller may be asked several times,
        // with a larger count each time.
        image.needed = static_cast<std::size_t>(end);
        return false;
    };
    auto fail = [&](Fault fault) {
        image.fault = fault;
        return image;
    };

    if (fullSize < 12) return fail(Fault::NotRiff);
    if (!inMemory(12)) return image;
    if (!sameId(bytes, "RIFF", rules.riff)) return fail(Fault::NotRiff);
    image.riffSize = get32(bytes + 4);
    image.wave = sameId(bytes + 8, "WAVE", rules.chunks);

    if (fullSize < 20) return fail(Fault::NoFormat);
    if (!inMemory(20)) return image;
    if (!sameId(bytes + 12, "fmt ", rules.chunks)) return fail(Fault::NoFormat);
    const std::uint32_t formatSize = get32(bytes + 16);
    image.formatChunk = {20, formatSize, static_cast<std::size_t>(std::min<std::uint64_t>(formatSize, fullSize - 20))};
    if (20 + std::uint64_t(formatSize) > fullSize) return fail(Fault::ChunkPastEnd);
    // A short format record is remembered, not returned, so that the data chunk is still located;
    // it then outranks whatever fault the walk ends with.
    Fault first = Fault::None;
    if (formatSize < 16) {
        first = Fault::FormatTooShort;
    } else {
        if (!inMemory(36)) return image;
        const std::uint8_t* f = bytes + 20;
        image.format = {get16(f), get16(f + 2), get32(f + 4), get32(f + 8), get16(f + 12), get16(f + 14)};
    }
    auto worst = [&](Fault later) { return fail(first != Fault::None ? first : later); };

    std::uint64_t pos = 20 + std::uint64_t(formatSize);
    for (;;) {
        if (pos + 8 > fullSize) return worst(Fault::NoData);
        if (!inMemory(pos + 8)) return image;
        const std::uint32_t stated = get32(bytes + pos + 4);
        const std::uint64_t body = pos + 8;
        if (sameId(bytes + pos, "data", rules.chunks)) {
            const std::uint64_t held = fullSize - body;
            image.found = true;
            image.data = {static_cast<std::size_t>(body), stated,
                          static_cast<std::size_t>(std::min<std::uint64_t>(stated, held))};
            return worst(stated > held ? Fault::DataPastEnd : Fault::None);
        }
        if (body + stated > fullSize) return worst(Fault::ChunkPastEnd);
        // Even an empty chunk moves the position on by its 8 header bytes, so the loop ends.
        pos = body + stated;
    }
}

}  // namespace platform::wavefile
