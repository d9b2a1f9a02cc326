/*
 * Covers SpeechState, which stands above the recordings player and the synthesizer dispatcher:
 * spelling, messages, beeps, dial tones, pauses and stopping. Recordings are made in the scratch
 * folder with lengths that identify them in the sound log, and a fake synthesizer stays busy for
 * as many polls as a test sets. Much of it turns on keys: a waiting key ends or prevents sound yet
 * stays queued for whoever reads it, while the error beep throws waiting keys away first.
 */
#include "SoundFixture.hpp"
#include "platform/base/ModuleState.hpp"
#include "sound/auwav.hpp"
#include "speech/SpeechState.hpp"
#include "speech/SynthDispatcher.hpp"

using namespace soundtest;

namespace {

// A synthesizer that speaks for a given number of polls, waking the waits
// as the real clients do. Silent and never stopped at each test's start.
struct Fake {
    int speakingPolls = 0;
    int stops = 0;
};
void resetFake() { platform::renewState<Fake>(); }
Fake& fake() { return platform::moduleState<Fake>(resetFake); }

bool fakeStart(std::int32_t, std::int32_t, std::int32_t, const std::string&) { return true; }
void fakeSpeak(const std::string&) {}
bool fakeIsSpeaking(bool) {
    if (fake().speakingPolls <= 0) return false;
    --fake().speakingPolls;
    // Without a message, a wait sleeping on the queue would have no cause to poll again.
    platform::postMessage(AuCrt::windowHandle(), platform::WM_SYNTHWAKE);
    return true;
}
void fakeStop() {
    ++fake().stops;
    fake().speakingPolls = 0;
}
void fakeShutdown() {}
const SynthDispatcher::Client kFake = {fakeStart, fakeSpeak, fakeIsSpeaking, fakeStop, fakeShutdown};

}  // namespace

class Speech : public SoundTest {
protected:
    void SetUp() override {
        // The base goes first because it makes the folder that folder() names below.
        SoundTest::SetUp();
        SpeechState::initialize();
        SpeechState::state().lettersDirectory = folder();
    }
    // A recording whose length tells it apart in the sound log.
    void record(const std::string& name, std::size_t bytes) { write(name, wave(11025, 8, 1, Bytes(bytes, 0x90))); }
    // The fake speaks for the kind, started as the speech start-up would.
    static void useFake(std::int32_t kind) {
        SynthDispatcher::setClient(kind, &kFake);
        // Set the fake's polls after this helper, not before: synthStart waits while the client is
        // busy and would use them up.
        ASSERT_TRUE(SynthDispatcher::synthStart(0, 0, 0, kind, ""));
        // SpeechState keeps its own record of the running synthesizer, apart from the
        // dispatcher's, so the two have to agree.
        SpeechState::state().synthActive = true;
        SpeechState::state().synthKind = kind;
    }
};

TEST_F(Speech, SpellingPlaysEachCharacterRecording) {
    // Files are named by character code: 49 is '1', 46 the point and 51 '3'.
    record("_49.wav", 300);
    record("_46.wav", 400);
    record("_51.wav", 500);
    SpeechState::spellText("1.3");
    EXPECT_EQ(soundLog(), (std::vector<std::string>{"11025 8 1 300", "11025 8 1 400", "11025 8 1 500"}));
}

TEST_F(Speech, AKeyDuringSpellingLeavesTheRestUnplayed) {
    // 3000 bytes last 272 ms, so the key at 100 ms falls inside the first recording.
    record("_49.wav", 3000);
    record("_46.wav", 400);
    record("_51.wav", 500);
    platform::headless::addScript("after 100 text q\n");
    SpeechState::spellText("1.3");
    EXPECT_EQ(soundLog(), (std::vector<std::string>{"11025 8 1 3000"}));
    EXPECT_LT(nowMs(), 272u);  // cut before the first one ended
    ASSERT_TRUE(AuCrt::keyWaiting());
    EXPECT_EQ(AuCrt::readKeyCode(), 'q');
}

TEST_F(Speech, MessagesComeFromTheLettersOrTheMessagesFolder) {
    auto& st = SpeechState::state();
    st.lettersDirectory = "c:\\orafon\\som\\letras\\";
    st.messagesFolder = "d:\\navira\\";
    // A leading underscore selects the letters folder, and other names the messages folder; with
    // that one empty, the bare file name is left.
    EXPECT_EQ(SpeechState::messagePath("_zero"), "c:\\orafon\\som\\letras\\_zero.wav");
    EXPECT_EQ(SpeechState::messagePath("SINAL"), "d:\\navira\\SINAL.wav");
    st.messagesFolder.clear();
    EXPECT_EQ(SpeechState::messagePath("SINAL"), "SINAL.wav");

    st.lettersDirectory = folder();
    st.messagesFolder = folder() + "msg\\";
    std::filesystem::create_directories(dir_ / "msg");
    record("_zero.wav", 300);
    record("msg/SINAL.wav", 400);
    EXPECT_TRUE(SpeechState::hasMessageRecording("_zero"));
    EXPECT_TRUE(SpeechState::hasMessageRecording("SINAL"));
    // The name is found in either letter case, but the underscore counts: zero is sought among the
    // messages, where _zero.wav is not.
    EXPECT_TRUE(SpeechState::hasMessageRecording("sinal"));
    EXPECT_FALSE(SpeechState::hasMessageRecording("zero"));
    EXPECT_FALSE(SpeechState::hasMessageRecording("SAIDA"));
    SpeechState::playMessage("_zero");
    SpeechState::playMessage("SINAL");
    SpeechState::playMessage("SAIDA");  // missing: silent
    SpeechState::playCharSound('A');    // missing: silent
    EXPECT_EQ(soundLog(), (std::vector<std::string>{"11025 8 1 300", "11025 8 1 400"}));
}

TEST_F(Speech, TheErrorBeepDiscardsKeysTypedAhead) {
    // Waiting keys like these would silence a click; the beep has to discard them before it plays.
    typeAhead("abc");
    SpeechState::playErrorBeep();
    EXPECT_FALSE(AuCrt::keyWaiting());
    ASSERT_EQ(soundLog(), (std::vector<std::string>{"11025 8 1 512"}));
    const Bytes beep = platform::headless::soundBlocks()[0];
    // One wave of eight bytes, from the silence level down to 64 and back, about 1378 Hz at 11025.
    const Bytes step = {128, 112, 96, 80, 64, 80, 96, 112};
    // The last byte is left out: the pattern would give 112 at 511 (511 % 8 is 7), but the block
    // ends on 128.
    for (std::size_t i = 0; i < 511; ++i) ASSERT_EQ(beep[i], step[i % 8]) << i;
    EXPECT_EQ(beep[511], 128);
}

// The beep image is kept between calls: compressed or faster playing must
// leave it as it was.
TEST_F(Speech, TheErrorBeepIsTheSameEachTime) {
    SpeechState::playErrorBeep();
    auwav::waveCompress() = auwav::waveFaster() = true;
    SpeechState::playErrorBeep();
    auwav::waveCompress() = auwav::waveFaster() = false;
    SpeechState::playErrorBeep();
    EXPECT_EQ(soundLog(), (std::vector<std::string>{"11025 8 1 512", "16537 8 1 512", "11025 8 1 512"}));
    const auto blocks = platform::headless::soundBlocks();
    ASSERT_EQ(blocks.size(), 3u);
    // Equal bytes show that the switches changed the rate alone and wrote nothing into the kept
    // image.
    EXPECT_EQ(blocks[1], blocks[0]);
    EXPECT_EQ(blocks[2], blocks[0]);
}

TEST_F(Speech, TheClickLeavesKeysAloneAndIsTheSameEachTime) {
    SpeechState::playClick();
    auwav::waveCompress() = true;  // the click is never shortened
    SpeechState::playClick();
    EXPECT_TRUE(auwav::waveCompress());
    auwav::waveCompress() = false;
    auto blocks = platform::headless::soundBlocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0], blocks[1]);
    ASSERT_EQ(blocks[0].size(), 256u);
    bool varied = false;
    for (std::size_t i = 0; i < 64; ++i) {
        EXPECT_GE(blocks[0][i], 128);
        EXPECT_LE(blocks[0][i], 187);
        // A flat run of 128 would pass both bounds, so some change is asked for as well.
        varied |= blocks[0][i] != blocks[0][0];
    }
    EXPECT_TRUE(varied);
    for (std::size_t i = 64; i < 256; ++i) EXPECT_EQ(blocks[0][i], 128);

    typeAhead("z");
    SpeechState::playClick();
    EXPECT_EQ(platform::headless::soundBlocks().size(), 2u);  // a waiting key silences it
    ASSERT_TRUE(AuCrt::keyWaiting());
    EXPECT_EQ(AuCrt::readKeyCode(), 'z');
}

TEST_F(Speech, DialTonesPauseBetweenDigitsAndAtCommas) {
    record("dtmf_1.wav", 2205);  // 200 ms
    record("dtmf_2.wav", 4410);
    record("dtmf_3.wav", 6615);
    record("dtmf_X.wav", 8820);
    auwav::waveFaster() = true;  // tones keep their pitch
    const auto start = nowMs();
    // The 'a' takes no time and plays nothing, and '*' plays dtmf_X. The sum is 3400 ms; tones
    // played faster would fall short of it.
    SpeechState::dialTones("12,3a*");
    // 1, pause, 2, pause, comma, 3, pause, *, pause
    EXPECT_EQ(nowMs() - start, 200u + 100 + 400 + 100 + 1000 + 600 + 100 + 800 + 100);
    // The switch has no effect on the tones, yet must still be on afterwards.
    EXPECT_TRUE(auwav::waveFaster());
    auwav::waveFaster() = false;
    EXPECT_EQ(soundLog(), (std::vector<std::string>{"11025 8 1 2205", "11025 8 1 4410", "11025 8 1 6615",
                                                    "11025 8 1 8820"}));
}

TEST_F(Speech, PausesEndEarlyOnAKey) {
    auto start = nowMs();
    SpeechState::pauseUnlessKey(250);
    EXPECT_EQ(nowMs() - start, 250u);
    SpeechState::pauseUnlessKey(49);
    EXPECT_EQ(nowMs() - start, 250u);
    typeAhead("k");
    start = nowMs();
    SpeechState::pauseUnlessKey(1000);
    EXPECT_EQ(nowMs() - start, 0u);
    EXPECT_TRUE(AuCrt::keyWaiting());
}

TEST_F(Speech, StoppingSetsTheAbortFlagAndWakesTheWaits) {
    auto& st = SpeechState::state();
    Bytes a = wave(11025, 8, 1, Bytes(11025, 0x90));
    SpeechState::playWaveImage(a.data());
    auwav::wavePlayImage(a.data());
    EXPECT_TRUE(auwav::deviceOpen());
    SpeechState::stopSpeech();
    EXPECT_FALSE(auwav::deviceOpen());
    EXPECT_TRUE(st.abort);
    bool woken = false;
    platform::Message m;
    // Empties the whole queue, as other messages may lie ahead of the one sought; |= keeps an
    // earlier match.
    while (platform::peekMessage(m, AuCrt::windowHandle()))
        woken |= m.message == platform::WM_STOPSPEECH && m.wParam == 0 && m.lParam == 0;
    EXPECT_TRUE(woken);
}

TEST_F(Speech, StoppingReachesASpeakingSynthesizerOrTheBuiltInOne) {
    auto& st = SpeechState::state();
    SynthDispatcher::setClient(3, &kFake);
    useFake(5);
    SpeechState::stopSpeech();  // silent SAPI 5: nothing to stop
    EXPECT_EQ(fake().stops, 0);
    fake().speakingPolls = 100;
    // The stop finds it busy, and fakeStop also clears the remaining polls, so the start of kind 3
    // below does not wait.
    SpeechState::stopSpeech();
    EXPECT_EQ(fake().stops, 1);

    ASSERT_TRUE(SynthDispatcher::synthStart(0, 0, 0, 3, ""));
    st.synthKind = 3;
    SpeechState::stopSpeech();  // the built-in one is always told
    EXPECT_EQ(fake().stops, 2);
    // With no synthesizer active even the built-in one is left alone, so the count stays at 2.
    st.synthActive = false;
    SpeechState::stopSpeech();
    EXPECT_EQ(fake().stops, 2);
}

TEST_F(Speech, RecordingsWaitForTheSynthesizerToFinish) {
    auto& st = SpeechState::state();
    useFake(5);
    st.synthHasText = true;
    fake().speakingPolls = 5;
    EXPECT_TRUE(SpeechState::isSpeaking());
    record("_65.wav", 300);
    // The check above took one of the five polls. The recording waits through the other four, and
    // synthHasText is cleared by the end.
    SpeechState::playCharSound('A');
    EXPECT_EQ(fake().speakingPolls, 0);
    EXPECT_FALSE(st.synthHasText);
    EXPECT_EQ(soundLog().size(), 1u);

    fake().speakingPolls = 100;
    typeAhead("s");
    EXPECT_FALSE(SpeechState::isSpeaking());  // a key stops it all
    EXPECT_EQ(fake().stops, 1);
    EXPECT_TRUE(AuCrt::keyWaiting());
}

// A key silences the moment it is queued, whoever reads it and whether or
// not the reader remembers to stop speech: the recording sounding then is
// cut at the key's time, and a speaking synthesizer is told to stop.
TEST_F(Speech, AKeyReachingTheQueueSilencesEverythingWhoeverReadsIt) {
    useFake(54);
    fake().speakingPolls = 1000;
    Bytes sound = wave(11025, 8, 1, Bytes(11025, 0x90));
    auwav::wavePlayImage(sound.data());
    ASSERT_TRUE(platform::soundInFlight());
    const std::uint64_t start = platform::headless::nowMicros();
    platform::headless::addScript("after 100 text x\n");
    // The test asks for no stop itself: everything checked below follows from the key arriving 100
    // ms into a one-second sound.
    EXPECT_EQ(AuCrt::readKeyCode(), 'x');
    EXPECT_EQ(platform::headless::nowMicros() - start, 100000u);
    EXPECT_FALSE(platform::soundInFlight());
    EXPECT_FALSE(auwav::deviceOpen());
    EXPECT_EQ(fake().stops, 1);
    EXPECT_TRUE(SpeechState::state().abort);
}
