/*
 * Each test writes a WAV file byte by byte, plays it with auwav::wavePlayFile, and checks the
 * return value together with what the headless platform recorded. A sound log line reads rate,
 * bits, channels and bytes, while soundBlocks gives the bytes themselves. The log gathers across
 * plays, so tests that loop over cases clear it before each one. The faster and compress switches
 * live outside the fixture object, so a test that sets one puts it back before going on.
 */
#include "SoundFixture.hpp"
#include "sound/auwav.hpp"

#include <algorithm>

using namespace soundtest;

namespace {

// Wraps the chunks, in the order given, behind the WAVE id in one outer chunk. The order and the
// outer id are left to the caller, which is how the cases with a misplaced fmt or a wrong file id
// are made.
Bytes riffWith(std::initializer_list<std::pair<const char*, Bytes>> chunks, const char* riff = "RIFF") {
    Bytes body;
    putId(body, "WAVE");
    for (auto& [id, bytes] : chunks) chunk(body, id, bytes);
    Bytes out;
    chunk(out, riff, body);
    return out;
}

// A chunk header whose size claims more than follows.
Bytes lyingChunk(const char* id, std::uint32_t stated, const Bytes& body) {
    Bytes b;
    chunk(b, id, body, stated);
    return b;
}

// The first argument is taken by value, so the shared fmtOnly and header12 stay unchanged for the
// other cases.
Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

class WaveFile : public SoundTest {};

TEST_F(WaveFile, MalformedFilesGiveMinusOneOrSilence) {
    const Bytes fmt = fmtBody(11025, 8, 1);
    // The stated size of 1000 doesn't match the files built on this header. The negative data size
    // case still expects 0, so the outer size must not be checked against the real length.
    const Bytes header12 = [] {
        Bytes b;
        putId(b, "RIFF");
        put32(b, 1000);
        putId(b, "WAVE");
        return b;
    }();
    Bytes fmtOnly = header12;
    chunk(fmtOnly, "fmt ", fmt);

    // The result and the block count are separate expectations: data cut short returns -1 yet
    // still plays one block with the bytes that are there. Sizes with the top bit set count as
    // negative when read as signed 32-bit numbers: such a data chunk plays nothing and returns 0,
    // while such a skipped chunk is an error.
    struct Case {
        const char* what;
        Bytes file;
        std::int32_t result;
        std::size_t blocks;
    } cases[] = {
        {"empty file", {}, -1, 0},
        {"eleven bytes", Bytes(header12.begin(), header12.begin() + 11), -1, 0},
        {"not RIFF", riffWith({{"fmt ", fmt}, {"data", ramp(10)}}, "RIFX"), -1, 0},
        {"lower-case riff is accepted", riffWith({{"fmt ", fmt}, {"data", ramp(10)}}, "riff"), 0, 1},
        {"fmt not first", riffWith({{"LIST", Bytes(4)}, {"fmt ", fmt}, {"data", ramp(10)}}), -1, 0},
        {"fmt header cut", Bytes(fmtOnly.begin(), fmtOnly.begin() + 17), -1, 0},
        {"fmt body cut", Bytes(fmtOnly.begin(), fmtOnly.end() - 3), -1, 0},
        {"fmt larger than the buffer", concat(header12, lyingChunk("fmt ", 70000, fmt)), -1, 0},
        {"fmt too small", riffWith({{"fmt ", Bytes(fmt.begin(), fmt.begin() + 8)}, {"data", ramp(10)}}), -1, 0},
        {"no data chunk", fmtOnly, -1, 0},
        {"chunk header cut", concat(fmtOnly, Bytes{'L', 'I', 'S'}), -1, 0},
        {"skipped chunk runs past the end", concat(fmtOnly, lyingChunk("LIST", 500, Bytes(20))), -1, 0},
        {"huge skipped chunk", concat(fmtOnly, lyingChunk("LIST", 0xFFFFFFF0u, Bytes(20))), -1, 0},
        {"data runs past the end: what is there plays", concat(fmtOnly, lyingChunk("data", 5000, ramp(300))), -1, 1},
        {"data size zero", riffWith({{"fmt ", fmt}, {"data", {}}}), 0, 0},
        {"data size negative", concat(fmtOnly, lyingChunk("data", 0x80000000u, ramp(300))), 0, 0},
        {"no channels", riffWith({{"fmt ", fmtBody(11025, 8, 0)}, {"data", ramp(10)}}), platform::WAVERR_BADFORMAT, 0},
        {"zero hertz", riffWith({{"fmt ", fmtBody(0, 8, 1)}, {"data", ramp(10)}}), platform::WAVERR_BADFORMAT, 0},
        {"three bytes a sample", riffWith({{"fmt ", fmtBody(11025, 24, 1)}, {"data", ramp(30)}}),
         platform::WAVERR_BADFORMAT, 0},
        {"zero bits", riffWith({{"fmt ", fmtBody(11025, 0, 1)}, {"data", ramp(30)}}), platform::WAVERR_BADFORMAT, 0},
    };
    int k = 0;
    for (auto& c : cases) {
        platform::headless::clearSoundLog();
        const std::string file = write("case" + std::to_string(k++) + ".wav", c.file);
        EXPECT_EQ(auwav::wavePlayFile(file), c.result) << c.what;
        EXPECT_EQ(soundLog().size(), c.blocks) << c.what;
        // The device must be closed again after a failure as well as after a normal play.
        EXPECT_FALSE(auwav::deviceOpen()) << c.what;
    }
    EXPECT_EQ(auwav::wavePlayFile(path("missing.wav")), -1);
    EXPECT_EQ(auwav::wavePlayFile(dir_.string()), -1);  // a folder
}

TEST_F(WaveFile, NamesUseBackslashesAndAnyCase) {
    // Both the name and the extension differ in case from the name asked for below, so an exact
    // lookup on a case-sensitive file system would miss the file.
    write("Som.WAV", wave(11025, 8, 1, ramp(300)));
    EXPECT_EQ(auwav::wavePlayFile(folder() + "SOM.wav"), 0);
    EXPECT_EQ(soundLog(), (std::vector<std::string>{"11025 8 1 300"}));
}

// A full block is 65534 bytes. When a full block would leave a rest of 1 to 255 bytes, the block
// is made 256 bytes shorter: 65535 would leave 1, so it goes out as 65278 and 257. With 65790 the
// rest is exactly 256 and the first block stays full.
TEST_F(WaveFile, LongDataIsSplitSoTheLastBlockIsNotTiny) {
    struct Case {
        std::size_t bytes;
        std::vector<std::string> blocks;
    } cases[] = {
        {65534, {"11025 8 1 65534"}},
        {65535, {"11025 8 1 65278", "11025 8 1 257"}},
        {65600, {"11025 8 1 65278", "11025 8 1 322"}},
        {65789, {"11025 8 1 65278", "11025 8 1 511"}},
        {65790, {"11025 8 1 65534", "11025 8 1 256"}},
        {200000, {"11025 8 1 65534", "11025 8 1 65534", "11025 8 1 65534", "11025 8 1 3398"}},
    };
    for (auto& c : cases) {
        platform::headless::clearSoundLog();
        // The same name is written for each case, so the expected blocks come out only if the
        // newest contents are played.
        const std::string file = write("long.wav", wave(11025, 8, 1, Bytes(c.bytes, 0x90)));
        EXPECT_EQ(auwav::wavePlayFile(file), 0) << c.bytes;
        EXPECT_EQ(soundLog(), c.blocks) << c.bytes;
    }
}

// A recording too large to keep for the run is read from its file block by
// block as it plays: every byte of its data, from where its headers end.
TEST_F(WaveFile, ALargeRecordingIsReadAsItPlays) {
    Bytes samples(3 * 1024 * 1024 / 2 + 77);
    // The i / 251 term keeps the pattern from repeating every 256 bytes: index 0 gives 0 but index
    // 256 gives 1. A block read from the wrong offset therefore shows up.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    Bytes body;
    putId(body, "WAVE");
    chunk(body, "fmt ", fmtBody(11025, 8, 1));
    chunk(body, "LIST", Bytes(5000, 'x'));  // the data starts past the first read of the headers
    chunk(body, "data", samples);
    Bytes file;
    chunk(file, "RIFF", body);
    EXPECT_EQ(auwav::wavePlayFile(write("large.wav", file)), 0);
    std::size_t at = 0;
    for (const auto& block : platform::headless::soundBlocks()) {
        // Must stop the test here, since the comparison below would otherwise read past the end of
        // samples.
        ASSERT_LE(at + block.size(), samples.size());
        // A block short of full ends on the silence level.
        EXPECT_TRUE(std::equal(block.begin(), block.end() - 1, samples.begin() + at)) << at;
        at += block.size();
    }
    // The 1572941 bytes would leave 125 after 24 full blocks, so the split rule shortens the 24th
    // and the last one carries 381. A tiny last block padded to 256 would make this sum too large.
    EXPECT_EQ(at, samples.size());
}

TEST_F(WaveFile, ShortEightBitMonoIsPaddedWithSilence) {
    const Bytes data = ramp(200, 1);
    EXPECT_EQ(auwav::wavePlayFile(write("short.wav", wave(11025, 8, 1, data))), 0);
    auto blocks = platform::headless::soundBlocks();
    ASSERT_EQ(blocks.size(), 1u);
    Bytes want = data;
    // The last real byte is replaced first, and only then is the block filled up to the 256 byte
    // minimum.
    want[199] = 0x80;  // a sound ends on the silence level
    want.resize(256, 0x80);
    EXPECT_EQ(blocks[0], want);
}

TEST_F(WaveFile, AFullBlockKeepsItsLastByte) {
    // Gives one full block and a second of 300 bytes, long enough to need no padding. Only the
    // second has its last byte, 0x90 in the file, turned into silence.
    Bytes data(65534 + 300, 0x90);
    data[65533] = 0x11;
    EXPECT_EQ(auwav::wavePlayFile(write("full.wav", wave(11025, 8, 1, data))), 0);
    auto blocks = platform::headless::soundBlocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].back(), 0x11);
    EXPECT_EQ(blocks[1][299], 0x80);
}

TEST_F(WaveFile, FasterPlaysAtOneAndAHalfTimesTheRate) {
    const std::string file = write("f.wav", wave(11025, 8, 1, ramp(300)));
    auwav::waveFaster() = true;
    EXPECT_EQ(auwav::wavePlayFile(file), 0);
    auwav::waveFaster() = false;
    EXPECT_EQ(auwav::wavePlayFile(file), 0);
    // 11025 times 1.5 is 16537.5, and the fraction is dropped. The byte count stays 300, so only
    // the rate changes and the samples are not touched.
    EXPECT_EQ(soundLog(), (std::vector<std::string>{"16537 8 1 300", "11025 8 1 300"}));
}

TEST_F(WaveFile, CompressPlaysSixteenBitMonoAsEightBit) {
    Bytes samples;
    for (int i = 0; i < 400; ++i) {  // fewer than 1000 samples: converted only
        // Low byte first, so sample i has i as its high byte and its value is i * 256, wrapping
        // once i passes 255.
        samples.push_back(0x00);
        samples.push_back(static_cast<std::uint8_t>(i));
    }
    const std::string mono = write("m16.wav", wave(11025, 16, 1, samples));
    const std::string stereo = write("s16.wav", wave(11025, 16, 2, samples));
    auwav::waveCompress() = true;
    EXPECT_EQ(auwav::wavePlayFile(mono), 0);
    EXPECT_EQ(auwav::wavePlayFile(stereo), 0);
    auwav::waveCompress() = false;
    // The mono file shrinks from 800 bytes to 400, one per sample; the stereo file passes through
    // unchanged although the switch is on.
    EXPECT_EQ(soundLog(), (std::vector<std::string>{"11025 8 1 400", "11025 16 2 800"}));
    auto blocks = platform::headless::soundBlocks();
    ASSERT_EQ(blocks.size(), 2u);
    // Signed 16-bit becomes unsigned 8-bit by taking the high byte and adding 0x80, so 0 gives
    // 0x80 and sample 5 gives 0x85. Sample 399 would give 0x0F, but the end of the sound is set to
    // silence.
    EXPECT_EQ(blocks[0][0], 0x80);
    EXPECT_EQ(blocks[0][5], 0x85);
    EXPECT_EQ(blocks[0][399], 0x80);
}

TEST_F(WaveFile, SixteenBitShortBlocksAreFilledWithSilence) {
    Bytes samples(100, 0x33);
    EXPECT_EQ(auwav::wavePlayFile(write("s.wav", wave(22050, 16, 1, samples))), 0);
    auto blocks = platform::headless::soundBlocks();
    ASSERT_EQ(blocks.size(), 1u);
    Bytes want = samples;
    // Silence is 0 for signed 16-bit samples. Unlike the 8-bit case, the last real sample is kept
    // as it is.
    want.resize(256, 0);
    EXPECT_EQ(blocks[0], want);
}
