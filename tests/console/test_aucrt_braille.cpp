// The six-key braille keyboard, its mode changes and their tones.
#include "WaveBytes.hpp"
#include "test_aucrt_support.hpp"

using namespace aucrt_test;

// Drives the console with scripted key chords and compares the bytes it queues, its mode and the
// tones in the log with fixed expectations. chordFor turns a dot pattern into a script line, and
// bytesOf turns the expected text into the integers that keysOf returns. Mode 1 is checked against
// a 64-character table indexed by pattern, and mode 2 adds signs that change the chords after
// them. The last test takes the wave image of a tone apart byte by byte.
class AuCrtBraille : public ConsoleTest {};

namespace {

// Dots 1 ... 6 are the keys f d s j k l.
std::string chordFor(int pattern) {
    // Entry n belongs to bit n of the pattern, so the order must not change. Pattern 5 has bits 0
    // and 2 set and gives "chord f s", which types k, entry 5 of the table.
    static const char* keys[6] = {"f", "d", "s", "j", "k", "l"};
    std::string line = "chord";
    for (int dot = 0; dot < 6; ++dot)
        if (pattern & (1 << dot)) line += std::string(" ") + keys[dot];
    return line + "\n";
}

std::vector<int> bytesOf(const std::string& cp1252) {
    std::vector<int> out;
    // The unsigned char matters: é is 0xE9 and must become 233, where a signed char would give
    // -23.
    for (unsigned char c : cp1252) out.push_back(c);
    return out;
}

}  // namespace

// The literal is split before "djg" because d is a hex digit and would be read as part of the
// escape before it.
TEST_F(AuCrtBraille, ModeOneTypesTheWholeTable) {
    openConsole("[BRAILLE]\nMODO=1\n");
    // Patterns 0 ... 63, dots 1 ... 6 as bits 0 ... 5.
    std::string table = platform::utf8ToCp1252(
        " a,b'k;l^cif\xC3\xADmsp~e:h*o!r\xC2\xAC" "djg\xC3\xA3ntq\xC3\xBD\xC3\xA2?\xC3\xAA-u\"v"
        "{\xC3\xAE\xC3\xB5\xC3\xA0\xC3\xB3x\xC3\xA8\xC3\xA7$\xC3\xBB\xC3\xBF\xC3\xBC}z=\xC3\xA1"
        "_\xC3\xB4w\xC3\xAF#y\xC3\xBA\xC3\xA9");
    ASSERT_EQ(table.size(), 64u);
    std::string script;
    // Pattern 0 has no key to press, so the script starts at 1 and the comparison skips the
    // table's first entry. The 63 bytes still fit in the 64-byte queue.
    for (int p = 1; p < 64; ++p) script += chordFor(p);
    EXPECT_EQ(keysOf(script), bytesOf(table.substr(1)));
}

TEST_F(AuCrtBraille, SpaceChordsAndOtherKeys) {
    // Space held with dots gives the low five bits of the dots' character: f is a, 0x61, and gives
    // 1; s is the apostrophe, 0x27, and gives 7.
    const struct {
        const char* script;
        std::vector<int> bytes;
    } cases[] = {
        {"chord space\n", {' '}},
        {"chord space f\n", {1}},
        {"chord space f d\n", {2}},       // Ctrl+B
        {"chord space s\n", {'\'' & 0x1F}},
        {"text af\n", {' ', 'a'}},        // a is no dot key: an empty chord
        {"text 5\n", {'5'}},              // characters other than letters pass
        {"key Ctrl+F\n", {6}},            // with Ctrl the letter keys are keys again
        {"key F1\nkey Enter\n", {0, 59, 13}},
        {"key Ctrl+Alt+Q\n", {0, 16}},
    };
    openConsole("[BRAILLE]\nMODO=1\n");
    for (const auto& k : cases) {
        SCOPED_TRACE(k.script);
        EXPECT_EQ(keysOf(k.script), k.bytes);
    }
}

TEST_F(AuCrtBraille, ModeOneHasNoSigns) {
    openConsole("[BRAILLE]\nMODO=1\n");
    EXPECT_EQ(keysOf("chord j l\nchord f\nchord s j k l\nchord f\n"), (std::vector<int>{'{', 'a', '#', 'a'}));
}

TEST_F(AuCrtBraille, ModeTwoCapitalAndNumberSigns) {
    const std::string cap = "chord j l\n", num = "chord s j k l\n";
    const std::string a = "chord f\n", b = "chord f d\n", j = "chord d j k\n", tilde = "chord k\n";
    // The signs give no byte themselves. One capital sign covers the next letter; two hold until a
    // space, a control chord or another key's release. After a number sign a ... j become 1 ... 9
    // and 0, and dot 3 gives a point without ending the number, while a tilde or a space ends it.
    const struct {
        std::string script;
        std::vector<int> bytes;
    } cases[] = {
        {cap + a + b, {'A', 'b'}},
        {cap + cap + a + b + "chord space\n" + a, {'A', 'B', ' ', 'a'}},
        {cap + cap + a + "key Shift\n" + a, {'A', 'a'}},  // a key-up of another key ends the word
        {num + a + j + tilde + a, {'1', '0', '~', 'a'}},
        {num + a + "chord s\n" + b, {'1', '.', '2'}},
        {num + a + "chord space\n" + a, {'1', ' ', 'a'}},
        {num + "chord f j l\n", {0xEE}},                  // not a ... j: unchanged
        {cap + num + a, {'1'}},
        {cap + cap + "chord space f\n" + a, {1, 'a'}},
    };
    openConsole("[BRAILLE]\nMODO=2\n");
    for (const auto& k : cases) {
        SCOPED_TRACE(k.script);
        EXPECT_EQ(keysOf(k.script), k.bytes);
        // A case can end with a sign still in force, as the one ending in "1.2" does. The space
        // ends it, and drainKeys then removes the space's own byte.
        deliver("chord space\n");  // a fresh word for the next case
        drainKeys();
    }
}

TEST_F(AuCrtBraille, ModeKeysStepThroughTheModesWithTones) {
    openConsole();
    EXPECT_TRUE(tones().empty());  // mode 0 at start is silent
    std::uint64_t before = platform::tickMs();
    deliver("key Ctrl+Alt+F11\n");
    EXPECT_EQ(AuCrt::brailleMode(), 1);
    EXPECT_EQ(platform::tickMs() - before, 400u);
    deliver("key Ctrl+Alt+F11\n");
    EXPECT_EQ(AuCrt::brailleMode(), 2);
    deliver("key Ctrl+Alt+F11\n");
    EXPECT_EQ(AuCrt::brailleMode(), 1);
    deliver("key Ctrl+Alt+F12\n");
    EXPECT_EQ(AuCrt::brailleMode(), 0);
    deliver("key Ctrl+Alt+F12\n");  // already off: silent
    // In order: 800 and 1600 for mode 1, 800 and 400 for mode 2, 800 and 1600 for mode 1 again,
    // and a single 100 for off. The second number is the data length, a whole count of periods:
    // 796 * 11025 / 800 = 10969.
    EXPECT_EQ(tones(), (std::vector<std::string>{"tone 800 10969", "tone 1600 10976", "tone 800 10969",
                                                  "tone 400 10969", "tone 800 10969", "tone 1600 10976",
                                                  "tone 100 10914"}));
    EXPECT_FALSE(platform::headless::loopingSoundPlaying());
    EXPECT_TRUE(drainKeys().empty());
    // Off again, letters are characters.
    EXPECT_EQ(keysOf("text fa\n"), (std::vector<int>{'f', 'a'}));
}

TEST_F(AuCrtBraille, ModeThreeFromTheSettingsIsModeOne) {
    openConsole("[BRAILLE]\nMODO=3\n");
    EXPECT_EQ(AuCrt::brailleMode(), 1);
    EXPECT_EQ(tones(), (std::vector<std::string>{"tone 800 10969", "tone 1600 10976"}));
}

TEST_F(AuCrtBraille, ToneIsTheExactSquareWave) {
    openConsole();
    AuCrt::startTone(800);
    ASSERT_TRUE(platform::headless::loopingSoundPlaying());
    std::vector<std::uint8_t> img = platform::headless::loopingSound();
    ASSERT_EQ(img.size(), 11071u);
    const std::string bytes(img.begin(), img.end());
    auto u32 = [&](int at) { return testwave::le32(bytes, at); };
    auto u16 = [&](int at) { return testwave::le16(bytes, at); };
    EXPECT_EQ(std::string(img.begin(), img.begin() + 4), "RIFF");
    EXPECT_EQ(u32(4), 10969u + 36);
    EXPECT_EQ(std::string(img.begin() + 8, img.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32(16), 16u);
    EXPECT_EQ(u16(20), 1);
    EXPECT_EQ(u16(22), 1);
    EXPECT_EQ(u32(24), 11025u);
    EXPECT_EQ(u32(28), 11025u);
    EXPECT_EQ(u16(32), 1);
    EXPECT_EQ(u16(34), 8);
    EXPECT_EQ(std::string(img.begin() + 36, img.begin() + 40), "data");
    EXPECT_EQ(u32(40), 10969u);
    // Each period starts at 44 + k * 11025 / 800: 6 low samples, then high
    // ones up to the next start (13 or 14 samples in all).
    int starts = 0;
    for (int k = 0;; ++k) {
        int at = 44 + k * 11025 / 800;
        if (at > 11025 - 13) break;
        ++starts;
        int next = 44 + (k + 1) * 11025 / 800;
        ASSERT_TRUE(next - at == 13 || next - at == 14) << k;
        for (int i = 0; i < 6; ++i) ASSERT_EQ(img[at + i], 0x60) << k;
        // The last period starts at 11000 and the next would start at 11013, but byte 11012 is the
        // closing 0x80, so the bound 11012 - at leaves it out of the check for high samples.
        for (int i = 6; i < std::min(next - at, 11012 - at); ++i) ASSERT_EQ(img[at + i], 0xA0) << k << " " << i;
    }
    EXPECT_EQ(starts, 796);
    EXPECT_EQ(img[44 + 10969 - 1], 0x80);

    AuCrt::startTone(1600);  // replaces the playing tone
    EXPECT_EQ(platform::headless::loopingSound().size(), 11071u);
    AuCrt::stopTone();
    EXPECT_FALSE(platform::headless::loopingSoundPlaying());
    AuCrt::stopTone();  // nothing playing: nothing happens
    AuCrt::startTone(0);  // no such tone; nothing plays
    EXPECT_FALSE(platform::headless::loopingSoundPlaying());
    EXPECT_EQ(tones(), (std::vector<std::string>{"tone 800 10969", "tone 1600 10976"}));
}
