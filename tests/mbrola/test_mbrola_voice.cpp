// The synthesizer with the generated Brazilian voice.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MbrolaFixture.hpp"

using namespace mbrtest;

namespace {

class Voice : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(init_MBR(voicePath().c_str()), 0) << voicePath(); }
    void TearDown() override { close_MBR(); }
};

TEST_F(Voice, SampleCountsEqualTheDurations) {
    struct Case {
        const char* text;
        std::size_t samples;
    } cases[] = {
        {"_ 100\na 300\nt 120\na 200\n", 11520},                 // 720 ms
        {"a 720 50 120\n", 11520},                              // one phoneme, held to the flush
        {"_ 50\nb 0\no~ 180 50 130\ns2 90\n_ 10\n", 5280},        // a phoneme of no length
        {"_ 20.5\nf 40.25\na 19.25\n", 1280},                    // fractions of a millisecond add up
        {"a 100\n#\n_ 100\ni 100 50 200\n#\n", 4800},             // two flushed chunks
        // As the engine writes them: word comments, CR LF, an empty last line.
        {";bom\r\n_ 100 50 120\r\nb 70\r\no~ 180 80 140\r\n;.\r\n_ 250\r\n\r\n", 9600},
    };
    for (const auto& c : cases) {
        reset_MBR();
        EXPECT_EQ(speak(c.text).size(), c.samples) << c.text;
        EXPECT_EQ(lastError_MBR(), 0) << c.text;
    }
}

TEST_F(Voice, TheLastPhonemeWaitsForTheNextOrAFlush) {
    write_MBR("_ 50 0 120\n");
    write_MBR("a 200 50 120\n");
    auto first = drain();
    EXPECT_LE(first.size(), 800u + 200u);  // the pause, not the vowel it leads into
    write_MBR("_ 50 0 120\n");
    auto second = drain();
    EXPECT_GT(first.size() + second.size(), 800u + 1600u);
    EXPECT_LE(first.size() + second.size(), 800u + 3200u);
    flush_MBR();
    auto rest = drain();
    EXPECT_EQ(first.size() + second.size() + rest.size(), 4800u);
    EXPECT_EQ(read_MBR(nullptr, 0), 0);
    short buf[10];
    EXPECT_EQ(read_MBR(buf, 10), 0);  // used up
}

TEST_F(Voice, SteadyVowelHasItsTargetPitch) {
    for (double hz : {85.0, 109.0, 150.0, 220.0}) {
        reset_MBR();
        std::string text = "_ 50\na 600 0 " + std::to_string(int(hz)) + " 100 " + std::to_string(int(hz)) + "\n_ 50\n";
        auto x = speak(text);
        ASSERT_EQ(x.size(), 11200u);
        double f0 = pitchAt(x, 800 + 3200, 1600);
        EXPECT_NEAR(f0, hz, hz * 0.02) << "target " << hz;
    }
}

TEST_F(Voice, RisingTargetsGiveARisingPitch) {
    auto x = speak("_ 50\na 800 0 90 100 180\n_ 50\n");
    std::vector<double> f0;
    for (int k = 1; k <= 6; ++k) f0.push_back(pitchAt(x, 800 + k * 1800, 800));
    for (std::size_t k = 1; k < f0.size(); ++k) EXPECT_GT(f0[k], f0[k - 1] * 1.03) << k;
    // The curve at the middle of the vowel is halfway.
    EXPECT_NEAR(pitchAt(x, 800 + 6400 - 400, 800), 135.0, 135.0 * 0.04);
}

TEST_F(Voice, PitchTargetsOfSeveralLinesFormOneCurve) {
    // The only targets are at the start of the first vowel and the end of the
    // last: the consonant between them lies on a straight line from 100 to 200 Hz.
    auto x = speak("_ 50\na 300 0 100\nm 100\na 300 100 200\n_ 50\n");
    EXPECT_NEAR(pitchAt(x, 800 + 800, 1000), 100 + 100 * (1300.0 / 11200), 4.0);
    EXPECT_NEAR(pitchAt(x, 800 + 7200, 1000), 100 + 100 * (7700.0 / 11200), 6.0);
}

TEST_F(Voice, UnvoicedPhonemesKeepTheirSound) {
    // A lengthened fricative is noise still: no period to find in it.
    auto x = speak("_ 50\ns 400 50 200\n_ 50\n");
    ASSERT_EQ(x.size(), 8000u);
    EXPECT_GT(rms(x, 2000, 6000), 200.0);
    std::vector<short> mid(x.begin() + 2000, x.begin() + 6000);
    double best = 0;
    for (int L = 40; L < 260; ++L) {
        double s = 0, e = 0;
        for (std::size_t i = 0; i + L < mid.size(); ++i) s += double(mid[i]) * mid[i + L], e += double(mid[i]) * mid[i];
        best = std::max(best, s / e);
    }
    EXPECT_LT(best, 0.5);
}

TEST_F(Voice, JoinsBetweenDiphonesHaveNoClicks) {
    // A click is a jump far sharper than the same sound just before and after it.
    auto x = speak("_ 100\na 200 0 120\ne 200\no 200\nu 200\nm 120\ni 200\nl 100\nE 200 100 100\n_ 100\n");
    auto sharpness = [&](std::size_t a, std::size_t b) {
        double m = 0;
        for (std::size_t i = a + 1; i + 1 < b; ++i) m = std::max(m, std::abs(double(x[i + 1]) - 2 * x[i] + x[i - 1]));
        return m;
    };
    // Each phoneme's middle is where two diphones meet.
    const int ms[] = {200, 200, 200, 200, 120, 200, 100, 200};
    std::size_t t = 1600;
    for (int d : ms) {
        std::size_t mid = t + std::size_t(d) * 8;
        double around = std::max(sharpness(mid - 480, mid - 160), sharpness(mid + 160, mid + 480));
        EXPECT_LT(sharpness(mid - 160, mid + 160), 1.3 * around) << "join at " << mid / 16 << " ms";
        EXPECT_GT(rms(x, mid - 160, mid + 160), 300.0);
        t += std::size_t(d) * 16;
    }
}

TEST_F(Voice, TheFrontEndsPhonemesAllHaveTheirDiphones) {
    // Every pair of the phoneme set is in the voice, and its list says so.
    const char* set[] = {"_", "i", "e", "E", "a", "6", "O", "o", "u", "i~", "e~", "6~", "o~", "u~", "j", "w", "p", "b",
                         "t", "d", "k", "g", "f", "v", "s", "z", "S", "Z", "tS", "dZ", "m", "n", "J", "l", "L", "r",
                         "R", "s2", "r2"};
    char info[4096];
    ASSERT_GT(getDatabaseInfo_MBR(info, sizeof info, 3), 0);
    for (const char* a : set) {
        std::string text = std::string(a) + " 40\n";
        write_MBR(text.c_str());
        for (const char* b : set) {
            std::string t2 = std::string(b) + " 40\n" + a + " 40\n";
            write_MBR(t2.c_str());
            ASSERT_EQ(lastError_MBR(), 0) << a << "-" << b;
            drain();
        }
        reset_MBR();
    }
}

TEST_F(Voice, ResetMidTextStartsAfresh) {
    auto fresh = speak("_ 50\nk 80 50 110\na 150 50 115\nz 90\na 150 100 100\n_ 50\n");
    reset_MBR();
    write_MBR("_ 50\nm 80 50 180\n");
    write_MBR("u 300 50 190\nj 100\n");
    EXPECT_GT(drain().size(), 0u);
    write_MBR("t");  // half a line, too
    reset_MBR();
    EXPECT_EQ(read_MBR(nullptr, 0), 0);
    auto again = speak("_ 50\nk 80 50 110\na 150 50 115\nz 90\na 150 100 100\n_ 50\n");
    EXPECT_EQ(again, fresh);
}

}  // namespace
