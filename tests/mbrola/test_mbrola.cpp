// The synthesizer's input handling, errors and simple entry points, with a
// tiny voice written here: phonemes _, a, i and s, every pair but a-i.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MbrolaFixture.hpp"
#include "TestFolder.hpp"
#include "voice_format.hpp"

using namespace mbrtest;

namespace {

constexpr int kPeriod = 160;  // 100 Hz
constexpr int kHalf = 800;    // 50 ms of each phoneme in a diphone

std::vector<int16_t> phonemeSound(int ph, int n) {
    std::vector<int16_t> x(n, 0);
    unsigned seed = 12345;
    for (int i = 0; i < n; ++i) {
        int k = i % kPeriod;
        double pulse = std::exp(-k / 20.0);
        if (ph == 1) x[i] = int16_t(8000 * pulse * std::cos(2 * 3.14159265 * 700 * k / 16000.0));
        if (ph == 2) x[i] = int16_t(8000 * pulse * std::cos(2 * 3.14159265 * 2300 * k / 16000.0));
        if (ph == 3) {
            seed = seed * 1103515245 + 12345;
            x[i] = int16_t(int((seed >> 16) % 4001) - 2000);
        }
    }
    return x;
}

// markShift moves the pitch marks of the diphone _-a off its pulses, as marks
// found in different recordings may be.
std::string writeTinyVoice(int markShift = 0) {
    navdif::Voice v;
    v.period = kPeriod;
    v.name = "mini";
    v.description = "test voice";
    v.phonemes = {{"_", false}, {"a", true}, {"i", true}, {"s", false}};
    const int margin = kPeriod + 2;
    for (uint16_t l = 0; l < 4; ++l)
        for (uint16_t r = 0; r < 4; ++r) {
            if (l == 1 && r == 2) continue;
            navdif::Diphone d;
            d.left = l;
            d.right = r;
            d.firstSample = uint32_t(v.samples.size());
            d.length = 2 * margin + 2 * kHalf;
            d.start = margin;
            d.boundary = margin + kHalf;
            d.end = margin + 2 * kHalf;
            auto a = phonemeSound(l, margin + kHalf), b = phonemeSound(r, margin + kHalf);
            v.samples.insert(v.samples.end(), a.begin(), a.end());
            v.samples.insert(v.samples.end(), b.begin(), b.end());
            d.firstMark = uint32_t(v.marks.size());
            int first = 2 + (l == 0 && r == 1 ? markShift : 0);
            for (int m = first; m < int(d.length); m += kPeriod) v.marks.push_back(uint16_t(m));
            d.markCount = uint32_t(v.marks.size() - d.firstMark);
            v.diphones.push_back(d);
        }
    std::string path = (testsupport::testFolder() / "mini-voice").string();
    std::ofstream(path, std::ios::binary) << navdif::serialize(v);
    return path;
}

class Tiny : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = writeTinyVoice();
        ASSERT_EQ(init_MBR(path_.c_str()), 0);
    }
    void TearDown() override { close_MBR(); }
    std::string errorText() {
        char buf[256];
        lastErrorStr_MBR(buf, sizeof buf);
        return buf;
    }
    std::string path_;
};

TEST_F(Tiny, CommentsAreIgnored) {
    auto plain = speak("_ 50\na 100 50 120\ns 80\na 100\n_ 50\n");
    reset_MBR();
    auto commented = speak("; a comment line\n_ 50\n;a word\na 100 50 120 ; after a phoneme\n\n   \ns 80\r\na 100\n_ 50\n");
    EXPECT_EQ(commented, plain);
}

TEST_F(Tiny, AFlushEndsAChunk) {
    auto one = speak("_ 20\na 100 50 150\n");
    reset_MBR();
    // Each chunk is spoken as if alone: the second one's start does not change the first.
    auto two = speak("_ 20\na 100 50 150\n#\ni 100 50 90\n_ 30\n");
    ASSERT_EQ(two.size(), one.size() + 2080);
    EXPECT_TRUE(std::equal(one.begin(), one.end(), two.begin()));
    // flush_MBR completes a last line that has no line end yet.
    reset_MBR();
    write_MBR("a 100");
    EXPECT_EQ(drain().size(), 0u);
    EXPECT_EQ(flush_MBR(), 1);
    EXPECT_EQ(drain().size(), 1600u);
}

TEST_F(Tiny, BoundedInputBuffer) {
    // A text larger than the whole buffer is refused, none of it taken.
    std::string huge;
    while (huge.size() <= MBR_INPUT_BUFFER_SIZE) huge += "a 10\n";
    EXPECT_EQ(write_MBR(huge.c_str()), 0);
    EXPECT_EQ(lastError_MBR(), MBR_ERR_TOO_LONG);
    reset_MBR();
    EXPECT_EQ(lastError_MBR(), 0);
    // Written without reading, the buffer fills: then a write takes nothing and is no error.
    std::string line = "a 10 50 100\n";
    std::size_t taken = 0;
    int n;
    while ((n = write_MBR(line.c_str())) > 0) taken += std::size_t(n);
    EXPECT_GT(taken + line.size(), std::size_t(MBR_INPUT_BUFFER_SIZE));
    EXPECT_LE(taken, std::size_t(MBR_INPUT_BUFFER_SIZE));
    EXPECT_EQ(lastError_MBR(), 0);
    // A flush still fits.
    EXPECT_EQ(flush_MBR(), 1);
    // Reading makes room again, and nothing written was lost.
    auto got = drain();
    EXPECT_EQ(got.size(), taken / line.size() * 160);
    EXPECT_EQ(write_MBR(line.c_str()), int(line.size()));
    flush_MBR();
    EXPECT_EQ(drain().size(), 160u);
}

TEST_F(Tiny, UnknownPhonemeIsAnError) {
    write_MBR("_ 50\n");
    EXPECT_EQ(write_MBR("xy 100\n"), 7);
    EXPECT_EQ(lastError_MBR(), MBR_ERR_PHONEME);
    EXPECT_NE(errorText().find("xy"), std::string::npos);
    short buf[100];
    EXPECT_EQ(read_MBR(buf, 100), MBR_ERR_PHONEME);
    EXPECT_EQ(write_MBR("a 100\n"), 0);  // refused until a reset
    reset_MBR();
    EXPECT_EQ(lastError_MBR(), 0);
    EXPECT_EQ(speak("a 100\n").size(), 1600u);
}

TEST_F(Tiny, MissingDiphoneIsAnError) {
    write_MBR("a 100\n");
    write_MBR("i 100\n");
    EXPECT_EQ(lastError_MBR(), MBR_ERR_DIPHONE);
    EXPECT_NE(errorText().find("a-i"), std::string::npos);
    // The other order exists.
    reset_MBR();
    EXPECT_EQ(speak("i 100\na 100\n").size(), 3200u);
    EXPECT_EQ(lastError_MBR(), 0);
}

TEST_F(Tiny, BadLinesAreSyntaxErrors) {
    const std::string endless = "a 100" + std::string(1100, ' ');  // a line that never ends
    for (std::string line : {"a\n", "a x\n", "a -5\n", "a 100 50\n", "a 100 50 0\n", "a 100 50 abc\n", "a 1e9\n",
                             endless.c_str()}) {
        reset_MBR();
        write_MBR(line.c_str());
        EXPECT_EQ(lastError_MBR(), MBR_ERR_SYNTAX) << line;
    }
}

TEST_F(Tiny, NoErrorModeGoesOnWithSilence) {
    setNoError_MBR(1);
    EXPECT_EQ(getNoError_MBR(), 1);
    // The unknown phoneme lasts its time in silence; the pair a-i passes through silence.
    auto x = speak("_ 20\na 100\nxy 100\na 100\ni 100\n_ 20\n");
    EXPECT_EQ(lastError_MBR(), 0);
    ASSERT_EQ(x.size(), 6400u + 640u);
    EXPECT_GT(rms(x, 320 + 200, 320 + 600), 500.0);
    EXPECT_LT(rms(x, 320 + 1600 + 400, 320 + 3200 - 400), 1.0);
    EXPECT_GT(rms(x, 320 + 3200 + 200, 320 + 3200 + 600), 500.0);
    EXPECT_GT(rms(x, 320 + 4800 + 600, 320 + 4800 + 1000), 500.0);
    setNoError_MBR(0);
    EXPECT_EQ(getNoError_MBR(), 0);
}

TEST_F(Tiny, FrequencyVolumeAndInformation) {
    EXPECT_EQ(getFreq_MBR(), 16000);
    auto normal = speak("_ 20\na 300 50 120\n_ 20\n");
    setVolumeRatio_MBR(0.5f);
    EXPECT_FLOAT_EQ(getVolumeRatio_MBR(), 0.5f);
    reset_MBR();
    auto quiet = speak("_ 20\na 300 50 120\n_ 20\n");
    ASSERT_EQ(quiet.size(), normal.size());
    for (std::size_t i = 0; i < quiet.size(); ++i) ASSERT_NEAR(quiet[i], normal[i] / 2.0, 1.0) << i;
    setVolumeRatio_MBR(1.0f);

    // Another output rate keeps durations and pitch.
    write_MBR("a 100\n");
    setFreq_MBR(22050);  // drops what was timed at the old rate
    EXPECT_EQ(getFreq_MBR(), 22050);
    flush_MBR();
    EXPECT_EQ(drain().size(), 0u);
    reset_MBR();
    auto fast = speak("_ 20\na 300 0 120 100 120\n_ 20\n");
    EXPECT_EQ(fast.size(), std::size_t(340 * 22.05 + 0.5));
    EXPECT_NEAR(pitchAt(fast, 2000, 2048, 22050), 120.0, 2.4);
    setFreq_MBR(1000);  // out of range: unchanged
    EXPECT_EQ(getFreq_MBR(), 22050);
    setFreq_MBR(16000);

    char text[128];
    EXPECT_GT(getVersion_MBR(text, sizeof text), 0);
    EXPECT_GT(std::strlen(text), 0u);
    EXPECT_EQ(getDatabaseInfo_MBR(text, sizeof text, 0), 4);
    EXPECT_STREQ(text, "mini");
    EXPECT_GT(getDatabaseInfo_MBR(text, sizeof text, 2), 0);
    EXPECT_NE(std::string(text).find("16000"), std::string::npos);
    EXPECT_EQ(getDatabaseInfo_MBR(text, sizeof text, 3), 7);
    EXPECT_STREQ(text, "_ a i s");
    EXPECT_EQ(getDatabaseInfo_MBR(text, sizeof text, 9), -1);
    // A short buffer gets the beginning of the text, terminated.
    char small[3];
    EXPECT_EQ(getDatabaseInfo_MBR(small, sizeof small, 1), 10);
    EXPECT_STREQ(small, "te");
}

TEST_F(Tiny, SampleFormats) {
    write_MBR("_ 10\n_ 10\n#\n");
    unsigned char bytes[400];
    EXPECT_EQ(readtype_MBR(bytes, 100, MBR_LIN8), 100);
    EXPECT_EQ(bytes[0], 128);
    EXPECT_EQ(readtype_MBR(bytes, 100, MBR_ULAW), 100);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(readtype_MBR(bytes, 100, MBR_ALAW), 100);
    EXPECT_EQ(bytes[0], 0xD5);
    EXPECT_EQ(readtype_MBR(bytes, 100, 7), MBR_ERR_ARGUMENT);
    // A loud vowel in 8 bits follows its 16-bit samples.
    reset_MBR();
    auto lin16 = speak("a 50\n");
    reset_MBR();
    write_MBR("a 50\n#\n");
    std::vector<unsigned char> lin8(800);
    ASSERT_EQ(readtype_MBR(lin8.data(), 800, MBR_LIN8), 800);
    for (std::size_t i = 0; i < 800; ++i) ASSERT_EQ(lin8[i], (lin16[i] >> 8) + 128);
}

TEST_F(Tiny, RenamedAndClonedPhonemes) {
    close_MBR();
    ASSERT_EQ(init_rename_MBR(path_.c_str(), "a A", "i y"), 0);
    EXPECT_EQ(speak("A 100\ns 100\ny 100\ni 100\n").size(), 6400u);
    EXPECT_EQ(lastError_MBR(), 0);
    write_MBR("a 100\n");
    EXPECT_EQ(lastError_MBR(), MBR_ERR_PHONEME);
    close_MBR();
    EXPECT_LT(init_rename_MBR(path_.c_str(), "zz A", nullptr), 0);
    EXPECT_LT(init_rename_MBR(path_.c_str(), "a", nullptr), 0);
}

TEST_F(Tiny, ParserAndPhoneObjects) {
    EXPECT_EQ(setParser_MBR(nullptr), 0);
    int dummy = 0;
    EXPECT_EQ(setParser_MBR(&dummy), MBR_ERR_ARGUMENT);
    MBR_Phone* ph = init_Phone("a", 100);
    ASSERT_NE(ph, nullptr);
    EXPECT_EQ(appendf0_Phone(ph, 0, 120), 1);
    EXPECT_EQ(appendf0_Phone(ph, 100, 140), 2);
    EXPECT_EQ(appendf0_Phone(ph, 120, 140), MBR_ERR_ARGUMENT);
    EXPECT_EQ(appendf0_Phone(nullptr, 50, 140), MBR_ERR_ARGUMENT);
    reset_Phone(ph, "i", 80);
    EXPECT_EQ(appendf0_Phone(ph, 50, 100), 1);
    close_Phone(ph);
}

TEST_F(Tiny, ArbitraryInputNeverBreaksIt) {
    // Garbage mixed with good lines, in both error modes: every read stays
    // within its buffer, and afterwards a good text is spoken exactly.
    const char* pieces[] = {"a", "i", "s", "_", "xy", "#", ";", " ", "\t", "\r", "\n", "0", "100", "-1", "50",
                            "1e308", "nan", "inf", "99999", "0.5", "120", "abc", "\xff\xfe", "100%", ";#"};
    unsigned seed = 7;
    auto next = [&] { return (seed = seed * 1103515245 + 12345) >> 16; };
    for (int mode = 0; mode < 2; ++mode) {
        setNoError_MBR(mode);
        for (int round = 0; round < 300; ++round) {
            reset_MBR();
            for (int line = 0; line < 20; ++line) {
                std::string text;
                for (unsigned k = next() % 8; k > 0; --k) text += std::string(pieces[next() % 25]) + (next() % 2 ? " " : "");
                text += next() % 4 ? "\n" : "";
                write_MBR(text.c_str());
                if (lastError_MBR()) reset_MBR();  // as the engine does
                short buf[64];
                int n;
                while ((n = read_MBR(buf, 64)) > 0) ASSERT_LE(n, 64);
            }
            flush_MBR();
            short buf[64];
            while (read_MBR(buf, 64) > 0) {
            }
        }
    }
    setNoError_MBR(0);
    reset_MBR();
    EXPECT_EQ(speak("_ 50\na 100 50 120\ns 70\ni 80\n").size(), 4800u);
    EXPECT_EQ(lastError_MBR(), 0);
}

TEST(MbrolaJoins, PeriodsOfTheTwoDiphonesAreLinedUp) {
    // The vowel's two halves come from diphones whose marks sit 60 samples apart
    // in the period; spoken at the source's own pitch, the pulses must go on at
    // one steady phase through the join instead of jumping there.
    for (int shift : {0, 60}) {
        std::string path = writeTinyVoice(shift);
        ASSERT_EQ(init_MBR(path.c_str()), 0);
        auto x = speak("_ 50\na 400 0 100 100 100\n_ 50\n");
        close_MBR();
        std::filesystem::remove(path);
        ASSERT_EQ(x.size(), 8000u);
        const std::size_t join = 800 + 3200;
        double s = 0, e0 = 0, e1 = 0;
        for (std::size_t i = join - 3 * kPeriod; i < join - 2 * kPeriod; ++i) {
            double a = x[i], b = x[i + 5 * kPeriod];
            s += a * b, e0 += a * a, e1 += b * b;
        }
        EXPECT_GT(s / std::sqrt(e0 * e1), 0.9) << "marks shifted by " << shift;
    }
}

TEST(MbrolaJoins, DiphonesWithFewOrNoMarks) {
    // The diphone that leads out of the phoneme is given no marks at all, or
    // marks only outside the phoneme's half of it: the first gives that half no
    // frames (silence, nothing read from elsewhere), the second still takes its
    // frames from the diphone's nearest marks.
    struct Case {
        const char* ph;
        uint16_t left;
        std::vector<uint16_t> marks;
        bool secondHalfSounds;
    } cases[] = {
        {"a", 1, {}, false},
        {"s", 3, {}, false},
        {"a", 1, {2, 1200, 1400}, true},  // its half runs from 162 to 962
    };
    for (const Case& c : cases) {
        std::string path = writeTinyVoice();
        navdif::Voice v;
        {
            std::ifstream in(path, std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::string why;
            ASSERT_TRUE(navdif::parse(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), v, why)) << why;
        }
        for (auto& d : v.diphones)
            if (d.left == c.left && d.right == 0) {
                // The old marks stay in the file, right where the diphone's own would start.
                if (!c.marks.empty()) d.firstMark = uint32_t(v.marks.size());
                d.markCount = uint32_t(c.marks.size());
                v.marks.insert(v.marks.end(), c.marks.begin(), c.marks.end());
            }
        std::ofstream(path, std::ios::binary | std::ios::trunc) << navdif::serialize(v);
        ASSERT_EQ(init_MBR(path.c_str()), 0);
        auto x = speak("_ 50\n" + std::string(c.ph) + " 400 50 100\n_ 50\n");
        close_MBR();
        std::filesystem::remove(path);
        ASSERT_EQ(x.size(), 8000u) << c.ph;
        // The phoneme runs from 800 to 7200 and its halves meet at 4000, cross-faded
        // over a period and a half, with frames a period wide.
        EXPECT_GT(rms(x, 1000, 3500), 100) << c.ph;
        if (c.secondHalfSounds)
            EXPECT_GT(rms(x, 4500, 7000), 100) << c.ph;
        else
            EXPECT_EQ(rms(x, 4410, 8000), 0) << c.ph;
    }
}

TEST(MbrolaVoiceFile, MissingOrDamagedFilesAreRefused) {
    EXPECT_EQ(init_MBR("/nonexistent/voice"), MBR_ERR_DATABASE);
    EXPECT_EQ(lastError_MBR(), MBR_ERR_DATABASE);
    // Not ready: nothing is taken and nothing comes out.
    EXPECT_EQ(write_MBR("a 100\n"), 0);
    EXPECT_EQ(lastError_MBR(), MBR_ERR_NOT_READY);
    short buf[10];
    EXPECT_LT(read_MBR(buf, 10), 0);

    std::string good = writeTinyVoice();
    std::string bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string bad = good + ".bad";
    auto tryBytes = [&](const std::string& b) {
        std::ofstream(bad, std::ios::binary) << b;
        return init_MBR(bad.c_str());
    };
    EXPECT_EQ(tryBytes(bytes.substr(0, bytes.size() - 1)), MBR_ERR_FORMAT);  // cut short
    EXPECT_EQ(tryBytes("NAVDIF1"), MBR_ERR_FORMAT);
    std::string wrongSample = bytes;
    wrongSample[navdif::kHeaderSize + 4 * navdif::kPhonemeRecord + 7] = '\x7f';  // first diphone's samples far outside
    EXPECT_EQ(tryBytes(wrongSample), MBR_ERR_FORMAT);
    std::string wrongPhoneme = bytes;
    wrongPhoneme[navdif::kHeaderSize + 4 * navdif::kPhonemeRecord] = 9;  // left phoneme 9 of 4
    EXPECT_EQ(tryBytes(wrongPhoneme), MBR_ERR_FORMAT);
    EXPECT_EQ(tryBytes(bytes), 0);
    close_MBR();
    std::filesystem::remove(good);
    std::filesystem::remove(bad);
}

}  // namespace

#include <dlfcn.h>

namespace {

TEST(MbrolaLibrary, ExportsEveryEntryPointByName) {
    // The engine loads the library at run time and resolves these by name.
    void* lib = dlopen(MBROLA_TEST_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* name :
         {"init_MBR", "init_rename_MBR", "write_MBR", "flush_MBR", "read_MBR", "readtype_MBR", "close_MBR",
          "reset_MBR", "lastError_MBR", "lastErrorStr_MBR", "setNoError_MBR", "getNoError_MBR", "setFreq_MBR",
          "getFreq_MBR", "setVolumeRatio_MBR", "getVolumeRatio_MBR", "getVersion_MBR", "getDatabaseInfo_MBR",
          "setParser_MBR", "init_Phone", "reset_Phone", "close_Phone", "appendf0_Phone"})
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    auto freq = reinterpret_cast<int (*)()>(dlsym(lib, "getFreq_MBR"));
    ASSERT_NE(freq, nullptr);
    EXPECT_EQ(freq(), 16000);
    dlclose(lib);
}

}  // namespace
