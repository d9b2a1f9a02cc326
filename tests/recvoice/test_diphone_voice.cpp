#include "RecvoiceFixture.hpp"
#include "console/AuCrt.hpp"
#include "recvoice/DiphoneVoice.hpp"

#include <sstream>

using DiphoneVoice::speakPhonetic;

namespace {

class Voice : public SoundFolder {
protected:
    void SetUp() override {
        SoundFolder::SetUp();
        write("AURIVA.INI", "[TRADUTOR]\r\ndirLetras=" + path("letras") + "\r\nDIRDIFONES=" + path("difones") +
                                "\r\n");
        fs::create_directories(dir / "letras");
        write("difones/regras.rgr", "");
        write("difones/portug.exc", "");
        DiphoneVoice::setVoiceName("VOZ");
        DiphoneVoice::setVoiceTiming(400, 0, 100);
    }
    void TearDown() override {
        DiphoneVoice::stopRecordedVoice();
        SoundFolder::TearDown();
    }
    void start(const std::map<std::string, Unit>& units) {
        writeVoice("difones/VOZ", units);
        ASSERT_EQ(DiphoneVoice::startRecordedVoice(), 0);
    }
    void letter(char c, std::size_t count, std::uint8_t value) {
        writeWave("letras/_" + std::to_string(static_cast<unsigned char>(c)) + ".wav", count, value);
    }
    std::vector<std::string> logOf(std::initializer_list<std::size_t> sizes) {
        std::vector<std::string> out;
        for (std::size_t s : sizes) out.push_back("11025 8 1 " + std::to_string(s));
        return out;
    }
};

// The played runs with each faded end joined to its unit and marked "~": a
// unit shortened when played keeps its length, its last samples stepping
// towards the silence level one by one.
std::string fadesJoined(const std::string& runs) {
    std::vector<std::pair<int, std::size_t>> r;
    std::istringstream in(runs);
    std::string token;
    while (in >> token) {
        const auto x = token.find('x');
        if (x == std::string::npos) return runs;  // a block boundary: not joined
        r.emplace_back(std::stoi(token.substr(0, x)), std::stoul(token.substr(x + 1)));
    }
    std::string out;
    for (std::size_t i = 0; i < r.size(); ++i) {
        auto [value, count] = r[i];
        std::size_t j = i + 1;
        int last = value;
        const auto towardsSilence = [&](int v) { return value < 128 ? v > last && v <= 128 : v < last && v >= 128; };
        while (value != 128 && j < r.size() && r[j].second == 1 && towardsSilence(r[j].first) && last != 128)
            last = r[j++].first;
        const bool faded = j - i > 2;
        if (faded) {
            count += j - i - 1;
            i = j - 1;
        }
        out += (out.empty() ? "" : " ") + std::to_string(value) + "x" + std::to_string(count) + (faded ? "~" : "");
    }
    return out;
}

}  // namespace

TEST_F(Voice, StartUpResults) {
    struct Case { const char* remove; int result; } cases[] = {
        {nullptr, 0},
        {"letras", 1},
        {"difones/VOZ.IND", 1},
        {"difones/VOZ.DIF", 1},
        {"difones/regras.rgr", 2},
        {"difones/portug.exc", 2},
        {"difones", 1},
    };
    for (auto& c : cases) {
        writeVoice("difones/VOZ", {{"$KA", {300, 10}}});
        write("difones/regras.rgr", "");
        write("difones/portug.exc", "");
        fs::create_directories(dir / "letras");
        if (c.remove) fs::remove_all(dir / c.remove);
        EXPECT_EQ(DiphoneVoice::startRecordedVoice(), c.result) << (c.remove ? c.remove : "nothing missing");
        DiphoneVoice::stopRecordedVoice();
        DiphoneVoice::stopRecordedVoice();  // twice is harmless
    }
    // An empty voice name cannot name a database.
    DiphoneVoice::setVoiceName("");
    EXPECT_EQ(DiphoneVoice::startRecordedVoice(), 1);
    speakPhonetic("[ka]", false);  // not started: nothing
    EXPECT_TRUE(soundLog().empty());
}

TEST_F(Voice, LetterRecordingWithoutWordPause) {
    start({});
    letter('A', 500, 65);
    speakPhonetic("[ /_A]", false);
    EXPECT_EQ(soundLog(), logOf({500}));
}

TEST_F(Voice, OneWordPauseBetweenGroupsInWholeBlocks) {
    start({});
    letter('A', 500, 65);
    letter('B', 700, 66);
    speakPhonetic("[ /_A][ /_B]", false);
    EXPECT_EQ(playedRuns(), "65x500 128x100 66x699");
    platform::headless::clearSoundLog();
    DiphoneVoice::setVoiceTiming(400, 0, 150);
    speakPhonetic("[ /_A][ /_B]", false);
    EXPECT_EQ(playedRuns(), "65x500 128x100 66x699");
    platform::headless::clearSoundLog();
    DiphoneVoice::setVoiceTiming(400, 0, 99);
    speakPhonetic("[ /_A][ /_B]", false);
    EXPECT_EQ(playedRuns(), "65x500 66x699");
}

TEST_F(Voice, PunctuationPausesOrTheirLetterRecordings) {
    start({});
    letter(',', 300, 44);
    letter('.', 300, 46);
    letter(':', 300, 58);
    letter(';', 300, 59);
    struct Case { const char* phonetic; std::size_t silence; int letter; } cases[] = {
        {"[ /_,]", 4000, 44}, {"[ /_.]", 8000, 46}, {"[ /_:]", 8000, 58}, {"[ /_;]", 6000, 59}};
    for (auto& c : cases) {
        platform::headless::clearSoundLog();
        speakPhonetic(c.phonetic, false);
        EXPECT_EQ(playedRuns(), "128x" + std::to_string(c.silence - 1)) << c.phonetic;
        platform::headless::clearSoundLog();
        speakPhonetic(c.phonetic, true);
        EXPECT_EQ(playedRuns(), std::to_string(c.letter) + "x299") << c.phonetic;
    }
}

TEST_F(Voice, CutMinimumKeptAndFactors) {
    start({{"$KA", {1000, 10}}, {"$PA", {300, 20}}, {"$TA", {700, 30}}, {"$AW", {1000, 40}}});
    struct Case { std::int32_t minimum; const char* phonetic; const char* runs; } cases[] = {
        {0, "[ka]", "10x599~"},           // cut 400, and faded where it was cut
        {0, "[kA]", "10x999"},            // the stressed unit is not cut
        {0, "[pa]", ""},                  // shorter than the cut: nothing left
        {500, "[pa]", "20x299"},          // kept whole
        {500, "[ta]", "30x499~"},         // cut down to the minimum
        {0, "[kaw]", "10x360~ 40x599~"},  // 0.6 of the cut length before a glide
        {0, "[ka ka]", "10x600~ 10x599~"},  // a blank joins with no pause
        {0, "[kA][ka]", "10x1000 128x100 10x599~"},
        {0, "[kA ka]", "10x1599~"},  // after the stressed unit the cut applies again
    };
    for (auto& c : cases) {
        DiphoneVoice::setVoiceTiming(400, c.minimum, 100);
        platform::headless::clearSoundLog();
        speakPhonetic(c.phonetic, false);
        EXPECT_EQ(fadesJoined(playedRuns()), c.runs) << c.phonetic << " minimum " << c.minimum;
    }
}

// Where a cut falls in the middle of a loud sound, the sound steps down to
// silence over the last 3 ms instead of stopping dead; the samples before
// them are the unit's own.
TEST_F(Voice, ACutUnitFadesOutOverItsLastSamples) {
    start({{"$KA", {1000, 228}}});
    speakPhonetic("[ka]", false);
    ASSERT_EQ(platform::headless::soundBlocks().size(), 1u);
    const auto block = platform::headless::soundBlocks()[0];
    ASSERT_GE(block.size(), 600u);
    const std::size_t fadeFrom = 600 - DiphoneVoice::cutFadeSamples;
    for (std::size_t i = 0; i < fadeFrom; ++i) ASSERT_EQ(block[i], 228) << i;
    for (std::size_t i = fadeFrom; i < 600; ++i) {
        EXPECT_LT(block[i], block[i - 1]) << i;
        EXPECT_LT(block[i] - 128, 100 * int(600 - i) / int(DiphoneVoice::cutFadeSamples) + 1) << i;
    }
    EXPECT_EQ(block[599], 128);
}

TEST_F(Voice, FallbacksForMissingUnits) {
    start({{"$K", {1000, 10}}, {"$W", {1000, 20}}, {"$A", {1000, 30}}, {"$ACIRC", {1000, 40}},
           {"$NN", {1000, 50}}, {"$I", {1000, 60}}, {"$U", {1000, 70}}, {"$T", {1000, 80}}});
    struct Case { const char* phonetic; const char* runs; } cases[] = {
        // $KWA -> $KW at 0.9 and $A; $KW -> $K at 0.81 and $W at 0.9
        {"[kwa]", "10x810~ 20x900~ 30x999"},
        {"[a~]", "40x900~ 50x539~"},  // $ACIRC uncut at 0.9, then $NN cut, at 0.9
        {"[i~]", "60x900~ 50x539~"},
        {"[e~]", "50x539~"},          // $ECIRC missing and too short to split: silent
        {"[ut]", "70x1000 80x999"},   // $UT missing: $U, then the consonant alone
    };
    for (auto& c : cases) {
        platform::headless::clearSoundLog();
        speakPhonetic(c.phonetic, false);
        EXPECT_EQ(fadesJoined(playedRuns()), c.runs) << c.phonetic;
    }
}

TEST_F(Voice, ShortMissingPiecesBecomeNoise) {
    start({});
    speakPhonetic("[b]", false);  // $B: two characters
    ASSERT_EQ(soundLog(), logOf({300}));
    const auto block = platform::headless::soundBlocks().at(0);
    for (std::size_t i = 0; i + 1 < block.size(); ++i) {
        EXPECT_GE(block[i], 88);
        EXPECT_LE(block[i], 167);
    }
    platform::headless::clearSoundLog();
    speakPhonetic("[ /_1]", false);  // "_49" has three characters: silent
    EXPECT_TRUE(soundLog().empty());
}

TEST_F(Voice, IndexRecordsPastTheSamplesAreSilent) {
    std::string ind = VoiceUnits::encodeIndexRecord({"$KA", 1000, 0}) +  // 1000 from 0, but 500 stored
                      VoiceUnits::encodeIndexRecord({"$PA", 10, 4000000000u}) +
                      VoiceUnits::encodeIndexRecord({"$TA", 500, 0});
    write("difones/VOZ.IND", ind);
    write("difones/VOZ.DIF", std::string(500, char(70)));
    ASSERT_EQ(DiphoneVoice::startRecordedVoice(), 0);
    DiphoneVoice::setVoiceTiming(0, 0, 100);
    speakPhonetic("[ka pa ta]", false);
    EXPECT_EQ(playedRuns(), "70x499");
}

TEST_F(Voice, LongSpeechIsPlayedInSeveralCompleteBuffers) {
    start({});
    letter('A', 20000, 65);
    speakPhonetic("[ /_A][ /_A][ /_A][ /_A]", false);
    // Three recordings and three pauses fit; the fourth starts a new buffer.
    EXPECT_EQ(soundLog(), logOf({60300, 20000}));
    EXPECT_GE(platform::headless::nowMicros(), 80300ull * 1000000ull / 11025ull);
}

TEST_F(Voice, RecordingLargerThanTheBufferIsPlayedInBufferSizedPieces) {
    start({});
    letter('A', 100000, 65);
    speakPhonetic("[ /_A]", false);
    EXPECT_EQ(soundLog(), logOf({63956, 36044}));
}

TEST_F(Voice, AKeyCutsEveryFurtherBufferShort) {
    start({});
    letter('A', 60000, 65);
    platform::headless::addScript("after 100 text q\n");
    speakPhonetic("[ /_A][ /_A][ /_A]", false);
    EXPECT_EQ(soundLog(), logOf({60100}));  // the first recording and its pause
    EXPECT_LT(platform::headless::nowMicros(), 2000000u);
    ASSERT_TRUE(AuCrt::keyWaiting());
    EXPECT_EQ(AuCrt::readKeyCode(), 'q');
}

TEST_F(Voice, AnyStringIsPlayedSafely) {
    start({{"$A", {1000, 10}}, {"$NN", {1000, 20}}, {"$K", {60000, 30}}});
    letter('_', 70000, 40);
    std::string all;
    for (int c = 0; c < 256; ++c) all += char(c);
    const std::string cases[] = {all, "[", "_", "[_", std::string(300, '/'), std::string(300, '_'),
                                 "[" + std::string(100, 'k') + "]", "[~w]", "[^w]", "[a~~~~~~~~]", "[_s_s_s]"};
    for (const auto& c : cases) speakPhonetic(c, false);
    for (const auto& line : soundLog()) {
        const auto bytes = std::stoul(line.substr(line.rfind(' ') + 1));
        EXPECT_LE(bytes, DiphoneVoice::soundBufferSize - DiphoneVoice::headerBytes);
    }
}
