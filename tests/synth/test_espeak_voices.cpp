// Kinds 4 and 54 with the real espeak-ng: what reaches the wave player (the
// headless sound log), a key that silences it, and the voice numbers.
#include "console/AuCrt.hpp"
#include "platform/com/Com.hpp"
#include "platform/services/Espeak.hpp"
#include "platform/desktop/headless/Headless.hpp"
#include "speech/SpeechState.hpp"
#include "speech/SynthDispatcher.hpp"
#include "synth/EspeakSpeaker.hpp"
#include "synth/Sapi4Client.hpp"
#include "synth/Sapi5Client.hpp"
#include "synth/SystemVoices.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Playing time of one block at 22050 samples a second, in whole microseconds rounded down. The
// tests use it as their tolerance, since sound reaches the player a block at a time.
constexpr std::uint64_t kBlockMicros = EspeakVoices::kBlockSamples * 1000000ull / 22050;

const char* kSentence = "Bom dia. Isto \xE9 um teste da voz do sistema.";
const char* kLongText =
    "Era uma vez um gato que morava numa casa grande, perto do rio. Todos os dias ele descia a rua, "
    "olhava os barcos passarem e voltava para casa antes de escurecer. Um dia encontrou um amigo.";

// One write to the wave player: the headless clock's reading when it came, and its size in bytes.
struct Written {
    std::uint64_t at;
    std::uint32_t bytes;
};

class EspeakVoices_ : public ::testing::TestWithParam<int> {
protected:
    // The log is cleared and the observer set last, so a test sees only the writes of its own
    // speech.
    void SetUp() override {
        ASSERT_TRUE(platform::espeak::available());
        AuCrt::ensureWindow();
        platform::com::CoInitialize(nullptr);
        SystemVoices::install();
        SpeechState::initialize();
        platform::headless::clearSoundLog();
        platform::headless::setWriteObserver(
            [this](std::uint32_t bytes) { written.push_back({platform::headless::nowMicros(), bytes}); });
    }
    // The observer holds this fixture's pointer; left in place, a later write would push into a
    // destroyed vector.
    void TearDown() override { platform::headless::setWriteObserver(nullptr); }

    // Goes straight to the dispatcher, so the active flag and the kind are set here by hand; a
    // failed start leaves the flag false.
    bool start(int voice, int rate = 0) {
        const bool ok = SynthDispatcher::synthStart(voice, rate, 0, GetParam(), "");
        SpeechState::state().synthActive = ok;
        SpeechState::state().synthKind = GetParam();
        return ok;
    }
    // Length of the sound written since the list was last cleared: 16-bit mono takes two bytes a
    // sample, so 44100 bytes are 22050 samples, or 1000000 microseconds.
    std::uint64_t soundMicros() const {
        std::uint64_t bytes = 0;
        for (const auto& w : written) bytes += w.bytes;
        return bytes / 2 * 1000000ull / 22050;
    }

    std::vector<Written> written;
};

TEST_P(EspeakVoices_, ASentenceIsPlayedThroughTheWavePlayerInBlocks) {
    ASSERT_TRUE(start(1));
    SynthDispatcher::synthSpeak(kSentence);
    EXPECT_TRUE(SpeechState::isSpeaking());
    SpeechState::waitUntilSilent();
    const auto log = platform::headless::soundLog();
    ASSERT_GT(log.size(), 10u);
    for (const std::string& line : log) EXPECT_EQ(line.rfind("22050 16 1 ", 0), 0u) << line;
    EXPECT_EQ(log.front(), "22050 16 1 4096");
    // About two seconds of speech, all of it played.
    EXPECT_GT(soundMicros(), 1500000u);
    EXPECT_LT(soundMicros(), 6000000u);
    EXPECT_FALSE(SynthDispatcher::synthIsSpeaking(false));
    SynthDispatcher::synthShutdown();
}

TEST_P(EspeakVoices_, AKeySilencesItWithinOneBlockAndSpeakingAgainWorks) {
    ASSERT_TRUE(start(1));
    // Queued before speaking, so the key falls due while the long text is still being played.
    platform::headless::addScript("after 600 text q\n");
    SynthDispatcher::synthSpeak(kLongText);
    SpeechState::waitUntilSilent();
    const std::uint64_t key = platform::headless::nowMicros();
    ASSERT_TRUE(AuCrt::keyWaiting());
    EXPECT_GE(key, 600000u);
    ASSERT_FALSE(written.empty());
    // No write may come later than one block after the key.
    for (const auto& w : written) EXPECT_LE(w.at, key + kBlockMicros);
    // The key's time is a clock reading, not a duration, so time already on the clock before the
    // speech only loosens this bound.
    EXPECT_LT(soundMicros(), key + 6 * kBlockMicros);  // what was queued, not the whole text
    EXPECT_FALSE(SynthDispatcher::synthIsSpeaking(false));
    // The wait leaves the key unread. Taking it here also keeps it from cutting short the sentence
    // that follows.
    EXPECT_EQ(AuCrt::readKeyCode(), 'q');
    written.clear();
    SynthDispatcher::synthSpeak(kSentence);
    SpeechState::waitUntilSilent();
    EXPECT_GT(soundMicros(), 1500000u);
    SynthDispatcher::synthShutdown();
}

TEST_P(EspeakVoices_, ABlankTextSaysNothing) {
    ASSERT_TRUE(start(1));
    SynthDispatcher::synthSpeak("   ");
    SpeechState::waitUntilSilent();
    EXPECT_TRUE(platform::headless::soundLog().empty());
    SynthDispatcher::synthShutdown();
}

TEST_P(EspeakVoices_, ShutDownLetsTheSpeechEnd) {
    ASSERT_TRUE(start(1));
    SynthDispatcher::synthSpeak(kSentence);
    const std::uint64_t before = platform::headless::nowMicros();
    SynthDispatcher::synthShutdown();
    // The shutdown bypassed SpeechState, so the flag that start() raised is lowered by hand.
    SpeechState::state().synthActive = false;
    if (GetParam() == 54) {
        // It waited, in steps of 300 ms, until the whole sentence was played.
        EXPECT_GT(soundMicros(), 1500000u);
        // The clock must have advanced by nearly the whole length of the sound; four blocks are
        // allowed for what was written ahead of its playing.
        EXPECT_GE(platform::headless::nowMicros() - before, soundMicros() - 4 * kBlockMicros);
    }
    // Nothing is left playing and a new start speaks again.
    ASSERT_TRUE(start(1));
    written.clear();
    SynthDispatcher::synthSpeak("Outra vez.");
    SpeechState::waitUntilSilent();
    EXPECT_GT(soundMicros(), 300000u);
    SynthDispatcher::synthShutdown();
}

INSTANTIATE_TEST_SUITE_P(Kinds, EspeakVoices_, ::testing::Values(4, 54),
                         [](const auto& info) { return "Kind" + std::to_string(info.param); });

// These tests use TEST_F and so have no parameter: start(), which calls GetParam(), must not be
// used, and they call the clients directly.
class VoiceNumbers : public EspeakVoices_ {};

TEST_F(VoiceNumbers, Kind4CountsEngineModesAndTheLastStandsForAnyBeyond) {
    const auto voices = EspeakVoices::ordered();
    ASSERT_GT(voices.size(), 2u);
    struct Case {
        int voice;
        std::string mode;
    };
    // Numbers count from one, so 2 is voices[1]; 0 also gives the first, and five past the end
    // gives the last.
    for (const Case& c : {Case{0, voices[0].name}, Case{2, voices[1].name},
                          Case{static_cast<int>(voices.size()) + 5, voices.back().name}}) {
        ASSERT_TRUE(Sapi4Client::sapi4Start(c.voice, 0, 0, ""));
        EXPECT_EQ(Sapi4Client::selectedModeName(), c.mode) << c.voice;
        Sapi4Client::sapi4Shutdown();
    }
    EXPECT_EQ(voices[0].language, "pt-br");
    EXPECT_EQ(voices[1].language.rfind("pt", 0), 0u);
}

TEST_F(VoiceNumbers, Kind54TakesTheFirstVoiceAtRateZeroForAnInvalidNumber) {
    struct Case {
        int voice, rate, selected, rateSet;
    };
    const int count = static_cast<int>(EspeakVoices::ordered().size());
    // An invalid number loses its rate too: 0 and count + 1 give voice 1 at rate 0, not 5. The
    // number count itself is still valid and keeps its -3.
    for (const Case c : {Case{0, 5, 1, 0}, Case{2, 5, 2, 5}, Case{count + 1, 5, 1, 0}, Case{count, -3, count, -3}}) {
        ASSERT_TRUE(Sapi5Client::sapi54Start(c.voice, c.rate, 0, ""));
        EXPECT_EQ(Sapi5Client::voiceCount(54), count);
        EXPECT_EQ(Sapi5Client::selectedVoice(54), c.selected) << c.voice;
        EXPECT_EQ(Sapi5Client::rateSet(54), c.rateSet) << c.voice;
        Sapi5Client::sapi54Shutdown();
    }
}

TEST(EspeakMapping, RatesAndPitchesReachEspeakInItsRange) {
    EXPECT_EQ(EspeakVoices::rateFromSteps(0), 175);
    EXPECT_EQ(EspeakVoices::rateFromSteps(-10), 80);
    EXPECT_EQ(EspeakVoices::rateFromSteps(10), 450);
    // Halfway from 175 to 450 is 312.5, cut to 312.
    EXPECT_EQ(EspeakVoices::rateFromSteps(5), 312);
    EXPECT_EQ(EspeakVoices::rateFromSpeed(200), 200);
    EXPECT_EQ(EspeakVoices::rateFromSpeed(900), 450);
    EXPECT_EQ(EspeakVoices::rateFromSpeed(-10), 80);
    EXPECT_EQ(EspeakVoices::rateFromSpeed(40), 80);
    EXPECT_EQ(EspeakVoices::pitchFromPitch(70), 70);
    // As 16 unsigned bits -3 is 65533, yet the result is 0 and not the upper limit 100, so the
    // value has to be read as signed.
    EXPECT_EQ(EspeakVoices::pitchFromPitch(static_cast<std::uint16_t>(-3)), 0);
    EXPECT_EQ(EspeakVoices::pitchFromPitch(300), 100);
}

TEST(EspeakMapping, TextsAreCutAfterSentencesAndNeverMidCharacter) {
    // The space after the mark stays with the piece before it, so the pieces joined give the text
    // back.
    EXPECT_EQ(EspeakVoices::splitText("Um. Dois! Tres"), (std::vector<std::string>{"Um. ", "Dois! ", "Tres"}));
    // A full stop with no space after it, as in a number, is no place to cut.
    EXPECT_EQ(EspeakVoices::splitText("3.5 e 4"), std::vector<std::string>{"3.5 e 4"});
    const std::string accents(30, '\xC3');  // not valid text, but no piece may split a lead byte off
    std::string text;
    for (int i = 0; i < 300; ++i) text += "\xC3\xA1";
    // Each character is two bytes and the limit of 101 is odd, so a cut at exactly the limit would
    // fall inside one. A piece starting with a byte of the form 10xxxxxx would show that.
    for (const std::string& piece : EspeakVoices::splitText(text, 101))
        EXPECT_NE(static_cast<unsigned char>(piece[0]) & 0xC0, 0x80u);
}

TEST(SystemVoicesList, EspeakVoicesForKinds4And54AndKind5UnavailableWithoutADaemon) {
    const auto lines = SystemVoices::voiceLines();
    ASSERT_GT(lines.size(), 4u);
    EXPECT_EQ(lines[0], "4 1 pt-br Portuguese_(Brazil)");
    const std::size_t espeak = EspeakVoices::ordered().size();
    // Kind 4 has one line for each voice, so the index equal to their count is kind 54's first
    // line.
    EXPECT_EQ(lines[espeak], "54 1 pt-br Portuguese_(Brazil)");
    EXPECT_EQ(lines.back().rfind("5 indispon\xC3\xADvel: ", 0), 0u) << lines.back();
    for (const auto& l : lines) EXPECT_EQ(l.find("mb-"), std::string::npos) << l;
}

}  // namespace
