/*
 * Builds small RIFF images in memory and checks how read walks them and what writeHeader produces.
 * chunk, fmtBody and image assemble the bytes, with stated sizes that may differ from the real
 * ones, and cut shortens the result. readAll hands over an image as complete, while one test feeds
 * a growing prefix and follows the NeedMore answers. The expected offsets count from the start of
 * the image, so they follow directly from the sizes of the chunks before them.
 */
#include "WaveBytes.hpp"
#include "platform/desktop/WaveFile.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using namespace platform::wavefile;
using testwave::le16;
using testwave::le32;

namespace {

using Bytes = std::string;

// A chunk whose stated size may lie (-1: the body's own size).
Bytes chunk(const char* id, const Bytes& body, std::int64_t stated = -1) {
    // The 64-bit type keeps a stated size such as 0xFFFFFFF0 positive, so it is not mistaken for
    // the -1 default, and the cast then stores it in the 32-bit field. No pad byte is added after
    // an odd body; a case that wants one supplies it.
    return Bytes(id, 4) + le32(static_cast<std::uint32_t>(stated < 0 ? std::int64_t(body.size()) : stated)) + body;
}

// Gives the 16-byte PCM record plus extra zero bytes. For 22050 Hz, 16 bits and 2 channels, align
// is 2 * 2 = 4 and the byte rate 22050 * 4 = 88200.
Bytes fmtBody(std::uint32_t rate, std::uint16_t bits, std::uint16_t channels, std::size_t extra = 0) {
    const auto align = static_cast<std::uint16_t>(channels * (bits / 8));
    return le16(1) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits) + Bytes(extra, '\0');
}

struct Piece {
    const char* id;
    Bytes body;
    std::int64_t stated = -1;
};

// "RIFF", its size, then the tag and the chunks as given, and any loose bytes.
Bytes image(std::initializer_list<Piece> chunks, const char* riff = "RIFF", const char* tag = "WAVE",
            const Bytes& tail = {}) {
    // The tag is part of the outer body, so the RIFF size counts it along with the chunks and the
    // tail.
    Bytes body(tag, 4);
    for (auto& c : chunks) body += chunk(c.id, c.body, c.stated);
    return chunk(riff, body + tail);
}

// Without a separate full size, the bytes given count as the whole image: a cut one yields a fault
// such as ChunkPastEnd, not NeedMore.
Image readAll(const Bytes& b, const Rules& rules = {}) {
    return read(reinterpret_cast<const std::uint8_t*>(b.data()), b.size(), rules);
}

const Bytes kFmt8 = fmtBody(11025, 8, 1);

// Sizes already written into the headers stay as they were, so they now promise more than is
// there.
Bytes cut(Bytes b, std::size_t n) {
    b.resize(n);
    return b;
}

}  // namespace

TEST(WaveReader, ReadsFormatAndDataSpanOrNamesTheFault) {
    // Data normally starts at 44: 12 bytes of RIFF header, 8 of chunk header, 16 of format and 8
    // of data header. An 18-byte format moves it to 46, an 8-byte one to 36.
    const Bytes samples(300, '\x90');
    // In the pad byte case the walk goes straight from the 7-byte body to the zero byte. The next
    // name is then a zero and "dat", and the size is made of 'a' and the first three bytes of 300,
    // 61 2C 01 00, which is 76897 and far past the end.
    struct Case {
        const char* what;
        Bytes bytes;
        Fault fault;
        bool found;
        // dataStated is the size in the chunk header, dataBytes what the image really holds of it:
        // 5000 against 300 when the data is cut.
        std::size_t dataOffset, dataStated, dataBytes;
    } cases[] = {
        {"8-bit mono", image({{"fmt ", kFmt8}, {"data", samples}}), Fault::None, true, 44, 300, 300},
        {"16-bit stereo, 18-byte format record", image({{"fmt ", fmtBody(22050, 16, 2, 2)}, {"data", samples}}),
         Fault::None, true, 46, 300, 300},
        {"chunks before data, one of odd size with no pad byte",
         image({{"fmt ", kFmt8}, {"LIST", Bytes(7, 'x')}, {"fact", Bytes(4, '\0')}, {"data", samples}}), Fault::None,
         true, 44 + 15 + 12, 300, 300},
        {"odd data chunk last", image({{"fmt ", kFmt8}, {"data", Bytes(3, '\x01')}}), Fault::None, true, 44, 3, 3},
        {"empty data chunk", image({{"fmt ", kFmt8}, {"data", {}}}), Fault::None, true, 44, 0, 0},
        {"no WAVE tag is not looked at", image({{"fmt ", kFmt8}, {"data", samples}}, "RIFF", "AVI "), Fault::None,
         true, 44, 300, 300},
        {"empty", {}, Fault::NotRiff, false, 0, 0, 0},
        {"eleven bytes", cut(image({{"fmt ", kFmt8}}), 11), Fault::NotRiff, false, 0, 0, 0},
        {"RIFX", image({{"fmt ", kFmt8}, {"data", samples}}, "RIFX"), Fault::NotRiff, false, 0, 0, 0},
        {"fmt header cut", cut(image({{"fmt ", kFmt8}}), 17), Fault::NoFormat, false, 0, 0, 0},
        {"fmt not first", image({{"LIST", Bytes(4, '\0')}, {"fmt ", kFmt8}, {"data", samples}}), Fault::NoFormat,
         false, 0, 0, 0},
        {"upper-case chunk names need AnyCase", image({{"FMT ", kFmt8}, {"data", samples}}), Fault::NoFormat, false,
         0, 0, 0},
        {"fmt too short: the walk goes on", image({{"fmt ", Bytes(8, '\0')}, {"data", samples}}), Fault::FormatTooShort,
         true, 36, 300, 300},
        {"fmt past the end", image({{"fmt ", kFmt8, 70000}}), Fault::ChunkPastEnd, false, 0, 0, 0},
        {"fmt body cut", cut(image({{"fmt ", kFmt8}}), 33), Fault::ChunkPastEnd, false, 0, 0, 0},
        {"no data chunk", image({{"fmt ", kFmt8}, {"junk", Bytes(20, '\0')}}), Fault::NoData, false, 0, 0, 0},
        {"chunk header cut", image({{"fmt ", kFmt8}}, "RIFF", "WAVE", "LIS"), Fault::NoData, false, 0, 0,
         0},
        {"skipped chunk past the end", image({{"fmt ", kFmt8}, {"LIST", Bytes(20, '\0'), 500}}), Fault::ChunkPastEnd,
         false, 0, 0, 0},
        {"skipped chunk size near 4 GiB does not wrap", image({{"fmt ", kFmt8}, {"LIST", Bytes(20, '\0'), 0xFFFFFFF0}}),
         Fault::ChunkPastEnd, false, 0, 0, 0},
        {"a pad byte after an odd chunk is read as the next chunk",
         image({{"fmt ", kFmt8}, {"LIST", Bytes(7, 'x')}}, "RIFF", "WAVE", Bytes(1, '\0') + chunk("data", samples)),
         Fault::ChunkPastEnd, false, 0, 0, 0},
        {"data past the end: the span is what is there", image({{"fmt ", kFmt8}, {"data", samples, 5000}}),
         Fault::DataPastEnd, true, 44, 5000, 300},
        {"data size near 4 GiB", image({{"fmt ", kFmt8}, {"data", samples, 0xFFFFFFFF}}), Fault::DataPastEnd, true,
         44, 0xFFFFFFFF, 300},
        {"short fmt and data past the end: the first fault", image({{"fmt ", Bytes(8, '\0')}, {"data", samples, 5000}}),
         Fault::FormatTooShort, true, 36, 5000, 300},
    };
    for (auto& c : cases) {
        const Image im = readAll(c.bytes);
        EXPECT_EQ(im.fault, c.fault) << c.what;
        EXPECT_EQ(im.found, c.found) << c.what;
        EXPECT_EQ(im.data.offset, c.dataOffset) << c.what;
        EXPECT_EQ(im.data.stated, c.dataStated) << c.what;
        EXPECT_EQ(im.data.bytes, c.dataBytes) << c.what;
        // Finding data is not enough: a short format record leaves found true but the image not
        // playable, while data past the end can still be played as far as it goes.
        EXPECT_EQ(im.playable(), c.fault == Fault::None || c.fault == Fault::DataPastEnd) << c.what;
    }
}

TEST(WaveReader, FormatRecordAndTags) {
    const Bytes stereo = image({{"fmt ", fmtBody(22050, 16, 2, 2)}, {"data", Bytes(8, '\0')}});
    Image im = readAll(stereo);
    EXPECT_EQ(im.format.formatTag, 1);
    EXPECT_EQ(im.format.channels, 2);
    EXPECT_EQ(im.format.sampleRate, 22050u);
    EXPECT_EQ(im.format.bytesPerSecond, 88200u);
    EXPECT_EQ(im.format.blockAlign, 4);
    EXPECT_EQ(im.format.bitsPerSample, 16);
    // The offset is that of the chunk's body, 12 + 8, not of its header.
    EXPECT_EQ(im.formatChunk.offset, 20u);
    EXPECT_EQ(im.formatChunk.stated, 18u);
    // The RIFF name and the size field itself, 8 bytes, are not counted.
    EXPECT_EQ(im.riffSize, stereo.size() - 8);
    EXPECT_TRUE(im.wave);

    const Bytes avi = image({{"fmt ", kFmt8}, {"data", Bytes(8, '\0')}}, "RIFF", "AVI ");
    EXPECT_FALSE(readAll(avi).wave);
}

TEST(WaveReader, LettersMatchInAnyCaseOnlyWhenAsked) {
    const Bytes lower = image({{"FMT ", kFmt8}, {"Data", Bytes(8, '\0')}}, "riff");
    // The first rule governs the RIFF name and the second the chunk names. With only the first
    // relaxed, "riff" passes and "FMT " is refused; with only the second, the walk ends at the
    // RIFF name.
    struct Case {
        Rules rules;
        Fault fault;
    } cases[] = {
        {{Letters::AnyCase, Letters::AnyCase}, Fault::None},
        {{Letters::AnyCase, Letters::Exact}, Fault::NoFormat},
        {{Letters::Exact, Letters::AnyCase}, Fault::NotRiff},
    };
    for (auto& c : cases) EXPECT_EQ(readAll(lower, c.rules).fault, c.fault);

    // With exact letters "DATA" is just another chunk, walked past.
    const Bytes two = image({{"fmt ", kFmt8}, {"DATA", Bytes(4, '\0')}, {"data", Bytes(6, '\0')}});
    const Image exact = readAll(two);
    EXPECT_EQ(exact.data.offset, 44u + 12);
    EXPECT_EQ(exact.data.bytes, 6u);
    // In any case of letters, the first match wins, so the 4-byte "DATA" chunk is taken and the
    // later one is not reached.
    const Image any = readAll(two, {Letters::AnyCase, Letters::AnyCase});
    EXPECT_EQ(any.data.offset, 44u);
    EXPECT_EQ(any.data.bytes, 4u);
}

// A file reader hands in the start of the file and reads on as told; the
// result is the same as reading the whole image.
TEST(WaveReader, StartOfAnImageAsksForWhatItNeeds) {
    const Bytes whole =
        image({{"fmt ", fmtBody(11025, 8, 1, 2)}, {"LIST", Bytes(301, 'x')}, {"data", Bytes(900, '\0')}});
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(whole.data());
    std::vector<std::size_t> asked;
    // Starting from no bytes at all works because the full size is passed too: a short prefix then
    // means NeedMore rather than NotRiff.
    std::size_t have = 0;
    Image im;
    for (;;) {
        im = read(bytes, have, {}, whole.size());
        if (im.fault != Fault::NeedMore) break;
        // needed is a total length from the start, not an amount to add. It has to grow each
        // round, or this loop would not end.
        ASSERT_GT(im.needed, have);
        ASSERT_LE(im.needed, whole.size());
        asked.push_back(im.needed);
        have = im.needed;
    }
    // These are the ends of the RIFF header, the format chunk's header, the 16 format bytes used,
    // the LIST header at 38, and the data header. The last is 38 + 8 + 301 + 8 = 355; the two
    // extra format bytes and the LIST body are not asked for on their own.
    EXPECT_EQ(asked, (std::vector<std::size_t>{12, 20, 36, 46, 355}));
    EXPECT_EQ(im.fault, Fault::None);
    EXPECT_EQ(im.data.offset, 355u);
    EXPECT_EQ(im.data.bytes, 900u);  // counted from the full size, never read
    EXPECT_EQ(im.format.sampleRate, 11025u);

    // A full size that ends before the data's end cuts the span as a short image would.
    const Image shorter = read(bytes, 400, {}, 400);
    // 400 - 355 leaves 45 bytes of data.
    EXPECT_EQ(shorter.fault, Fault::DataPastEnd);
    EXPECT_EQ(shorter.data.bytes, 45u);
}

TEST(WaveWriter, HeaderReadsBackAsWritten) {
    // The sizes include zero and odd counts, even 1001 bytes with 2-byte blocks: the header must
    // carry the count as given, without rounding.
    struct Case {
        std::uint32_t rate;
        std::uint16_t channels, bits, blockAlign;
        std::uint32_t dataBytes;
    } cases[] = {
        {11025, 1, 8, 1, 256},
        {22050, 1, 16, 2, 1001},
        {16000, 2, 16, 4, 0},
        {11025, 1, 8, 1, 7},
    };
    for (auto& c : cases) {
        // The fill value makes a write beyond the header visible in the check at the end of the
        // loop.
        std::vector<std::uint8_t> b(kHeaderBytes + c.dataBytes, 0x80);
        writeHeader(b.data(), c.dataBytes, c.rate, c.channels, c.bits, c.blockAlign);
        const Image im = read(b.data(), b.size(), {Letters::Exact, Letters::Exact});
        const std::string what = std::to_string(c.rate) + " " + std::to_string(c.bits);
        EXPECT_EQ(im.fault, Fault::None) << what;
        EXPECT_TRUE(im.wave) << what;
        // 36 is the 44-byte header less the 8 bytes the RIFF size leaves out.
        EXPECT_EQ(im.riffSize, 36 + c.dataBytes) << what;
        EXPECT_EQ(im.formatChunk.stated, 16u) << what;
        EXPECT_EQ(im.format.formatTag, 1) << what;
        EXPECT_EQ(im.format.channels, c.channels) << what;
        EXPECT_EQ(im.format.sampleRate, c.rate) << what;
        EXPECT_EQ(im.format.bytesPerSecond, c.rate * c.channels * (c.bits / 8u)) << what;
        EXPECT_EQ(im.format.blockAlign, c.blockAlign) << what;
        EXPECT_EQ(im.format.bitsPerSample, c.bits) << what;
        EXPECT_EQ(im.data.offset, kHeaderBytes) << what;
        EXPECT_EQ(im.data.bytes, c.dataBytes) << what;
        // The header stays within its 44 bytes.
        EXPECT_TRUE(std::all_of(b.begin() + kHeaderBytes, b.end(), [](std::uint8_t v) { return v == 0x80; }))
            << what;
    }
}
