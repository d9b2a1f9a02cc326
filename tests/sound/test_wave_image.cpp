/*
 * Checks the wave header written by SpeechState::makeWaveHeader() and the parser
 * auwav::waveParseImage(), both working on wave images in memory. The first test feeds the written
 * header to the parser, so the two must agree on the layout. The others give the parser unusual
 * but valid chunks, then damaged images, which it must refuse and which must stay silent when
 * played.
 */
#include "SoundFixture.hpp"
#include "sound/auwav.hpp"
#include "speech/SpeechState.hpp"

using namespace soundtest;

TEST(WaveHeader, EightBitMonoHeaderIsTheStandardOne) {
    // The 0xEE filling shows whether the header writer runs past its 44 bytes into the samples.
    Bytes image(44 + 100, 0xEE);
    SpeechState::makeWaveHeader(image.data(), 100, 11025, 1, 8);
    // The RIFF size is 136, which is 36 header bytes after that field plus 100 of data. 0x11, 0x2B
    // is 11025 in little-endian order; it appears twice because one-byte mono samples make the
    // byte rate equal to the sample rate.
    const Bytes want = {'R', 'I', 'F', 'F', 136, 0,   0,   0,   'W', 'A', 'V', 'E', 'f', 'm', 't',
                        ' ', 16,  0,   0,   0,   1,   0,   1,   0,   0x11, 0x2B, 0, 0, 0x11, 0x2B,
                        0,   0,   1,   0,   8,   0,   'd', 'a', 't', 'a', 100, 0,  0, 0};
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 44), want);
    EXPECT_EQ(image[44], 0xEE);

    auwav::ImageInfo info;
    ASSERT_TRUE(auwav::waveParseImage(image.data(), image.size(), info));
    EXPECT_EQ(info.samplesPerSec, 11025u);
    EXPECT_EQ(info.bitsPerSample, 8);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.dataLength, 100u);
    // The parser returns a pointer into the caller's image, so the image must outlive the info.
    EXPECT_EQ(info.data, image.data() + 44);
    EXPECT_EQ(info.totalLength, 144u);
}

TEST(WaveParse, WalksOtherChunksAndIgnoresCase) {
    Bytes fmt = fmtBody(22050, 16, 2);
    fmt.push_back(0);
    fmt.push_back(0);  // an 18-byte format record
    Bytes body;
    putId(body, "WAVE");
    chunk(body, "FMT ", fmt);
    chunk(body, "LIST", Bytes(7, 'x'));  // odd size: no pad byte follows
    chunk(body, "DATA", ramp(10));
    Bytes image;
    chunk(image, "riff", body);

    auwav::ImageInfo info;
    ASSERT_TRUE(auwav::waveParseImage(image.data(), image.size(), info));
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplesPerSec, 22050u);
    EXPECT_EQ(info.bitsPerSample, 16);
    EXPECT_EQ(info.dataLength, 10u);
    // RIFF header, fmt header and record, LIST header and body, data header: 61 bytes. Rounding
    // the odd 7 up to 8 would look for the data chunk one byte too late.
    EXPECT_EQ(info.data - image.data(), 12 + 8 + 18 + 8 + 7 + 8);
    EXPECT_EQ(info.totalLength, image.size());
}

TEST(WaveParse, MalformedImagesAreNotWaveImages) {
    const Bytes good = wave(11025, 8, 1, ramp(50));
    // Overwrites bytes in a copy of the good image. In its 44-byte header the format id is at 12,
    // the format size at 16 and the data size at 40, so a size of 51 claims one byte more than the
    // 50 present.
    auto with = [&](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
        Bytes b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + at);
        return b;
    };
    Bytes noData;
    {
        Bytes body;
        putId(body, "WAVE");
        chunk(body, "fmt ", fmtBody(11025, 8, 1));
        chunk(body, "junk", Bytes(20, 0));
        chunk(noData, "RIFF", body);
    }
    struct Case {
        const char* what;
        Bytes image;
    } cases[] = {
        {"empty", {}},
        {"header cut short", Bytes(good.begin(), good.begin() + 30)},
        {"data cut short", Bytes(good.begin(), good.end() - 1)},
        {"not RIFF", with(0, {'R', 'I', 'F', 'X'})},
        {"fmt not first", with(12, {'j', 'u', 'n', 'k'})},
        {"format record too small", with(16, {8, 0, 0, 0})},
        {"format record past the end", with(16, {0xFF, 0xFF, 0, 0})},
        {"data size past the end", with(40, {51, 0, 0, 0})},
        {"data size wraps", with(40, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"no data chunk", noData},
        {"chunk size wraps", [&] {
             // The junk chunk starts at 12 + 8 + 16 = 36, so its size field is bytes 40 to 43.
             Bytes b = noData;
             b[40] = b[41] = b[42] = b[43] = 0xFF;
             return b;
         }()},
    };
    for (auto& c : cases) {
        auwav::ImageInfo info;
        Bytes image = c.image;
        // Gives even the empty image storage, so that its size, not a null pointer, is what makes
        // the parser refuse it.
        image.reserve(image.size() + 1);
        EXPECT_FALSE(auwav::waveParseImage(image.data(), image.size(), info)) << c.what;
        EXPECT_EQ(info.data, nullptr) << c.what;
        // Playing it is silent.
        if (!image.empty()) auwav::wavePlayImage(image.data(), image.size());
    }
    // Checked once after the loop: a block written by any of the cases would still be in the log.
    EXPECT_TRUE(soundLog().empty());
}
