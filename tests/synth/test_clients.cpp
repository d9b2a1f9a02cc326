// The clients against engines of our own: what they hand the engine and
// what they answer, for the cases the low-level and automation APIs leave
// to the client.
#include "FakeEngines.hpp"
#include "console/AuCrt.hpp"
#include "platform/desktop/Platform.hpp"
#include "platform/desktop/headless/Headless.hpp"
#include "synth/AudioDest.hpp"
#include "synth/Sapi4Client.hpp"
#include "synth/Sapi5Client.hpp"

#include <gtest/gtest.h>

using namespace platform::com;

namespace {

// Drives the speech clients against the fake engines and checks both what reaches the engine and
// what the client answers. The fixture makes the console window, initialises COM and registers the
// fakes under the real class ids, so a client's start creates them unawares. A test then sets the
// fake's state, starts the client, speaks, plays the engine's events through the sinks or the
// completion event, and shuts down. The automation tests run once for each of the two client
// kinds. The last test leaves the fixture out and checks the COM layer itself.
class Clients : public ::testing::Test {
protected:
    void SetUp() override {
        AuCrt::ensureWindow();
        CoInitialize(nullptr);
        registerClass(CLSID_MMAudioDest, AudioDest::create);
        registerClass(CLSID_TTSEnumerator, fake::makeEnumerator);
        // Both class ids lead to the same fake, so a client finds it under either one; a test that
        // wants no voice at all must unregister both.
        registerClass(CLSID_SpVoice, fake::makeVoice);
        registerClass(CLSID_SpVoiceRuntime, fake::makeVoice);
    }
    // The key is only posted to the console window's queue, not dispatched, so it is still waiting
    // when the client looks.
    static void typeKey() { platform::postMessage(AuCrt::windowHandle(), platform::WM_CHAR, 'x', 1); }
};

TEST_F(Clients, Sapi4VoiceNumberCountsModesInEnumerationOrder) {
    struct Case {
        int voice, modes, selected;
    };
    // Numbers count from 1. A 0 gives the first mode, and a 9 with only 3 modes gives the last
    // one.
    for (const Case c : {Case{0, 3, 1}, Case{1, 3, 1}, Case{2, 3, 2}, Case{9, 3, 3}}) {
        fake::sapi4().modes = c.modes;
        ASSERT_TRUE(Sapi4Client::sapi4Start(c.voice, 0, 0, "")) << c.voice;
        EXPECT_EQ(fake::sapi4().selectedMode, c.selected) << c.voice;
        Sapi4Client::sapi4Shutdown();
    }
}

TEST_F(Clients, Sapi4StartFailsWithoutModesOrComponents) {
    fake::sapi4().modes = 0;
    EXPECT_FALSE(Sapi4Client::sapi4Start(1, 0, 0, ""));
    EXPECT_FALSE(Sapi4Client::startFailure().empty());
    fake::sapi4().modes = 3;
    fake::sapi4().nextFails = true;
    EXPECT_FALSE(Sapi4Client::sapi4Start(2, 0, 0, ""));
    // Cleared again so that the next start can fail only for the missing class.
    fake::sapi4().nextFails = false;
    unregisterClass(CLSID_TTSEnumerator);
    EXPECT_FALSE(Sapi4Client::sapi4Start(1, 0, 0, ""));
    EXPECT_FALSE(Sapi4Client::startFailure().empty());
}

TEST_F(Clients, Sapi4SpeedAndPitchAreSetOnlyWhenNotZero) {
    ASSERT_TRUE(Sapi4Client::sapi4Start(1, 0, 0, ""));
    EXPECT_TRUE(fake::sapi4().speeds.empty());
    EXPECT_TRUE(fake::sapi4().pitches.empty());
    Sapi4Client::sapi4Shutdown();
    // Pitch is handed over as a WORD, so -3 arrives as 65536 - 3 = 65533.
    ASSERT_TRUE(Sapi4Client::sapi4Start(1, 180, -3, ""));
    EXPECT_EQ(fake::sapi4().speeds, std::vector<DWORD>{180});
    EXPECT_EQ(fake::sapi4().pitches, std::vector<WORD>{65533});  // as an unsigned 16-bit value
    Sapi4Client::sapi4Shutdown();
}

TEST_F(Clients, Sapi4SpeakTrimsAddsAFullStopToOneDigitAndSkipsBlanks) {
    ASSERT_TRUE(Sapi4Client::sapi4Start(1, 0, 0, ""));
    // Trimmed to the single digit 7, which gets a full stop: with the final zero that makes 3
    // bytes. The two digits of 42 further down get none.
    Sapi4Client::sapi4Speak(" \t7 \r\n");
    Sapi4Client::sapi4Speak("   ");
    Sapi4Client::sapi4Speak("");
    Sapi4Client::sapi4Speak(" 42 ");
    // The control character at the end is trimmed like a blank, leaving 7 letters and blanks plus
    // the final zero, 8 bytes.
    Sapi4Client::sapi4Speak("  bom dia\x01");
    // The length handed over counts the final zero.
    EXPECT_EQ(fake::sapi4().texts, (std::vector<std::string>{std::string("7.\0", 3), std::string("42\0", 3),
                                                             std::string("bom dia\0", 8)}));
    Sapi4Client::sapi4Shutdown();
}

TEST_F(Clients, Sapi4SpeakSendsNothingWhileAKeyWaitsAndLeavesTheKey) {
    ASSERT_TRUE(Sapi4Client::sapi4Start(1, 0, 0, ""));
    typeKey();
    Sapi4Client::sapi4Speak("texto");
    EXPECT_TRUE(fake::sapi4().texts.empty());
    EXPECT_TRUE(AuCrt::keyWaiting());
    // Reading the key afterwards shows that the client only looked at the queue and took nothing
    // from it.
    EXPECT_EQ(AuCrt::readKeyCode(), 'x');
    Sapi4Client::sapi4Shutdown();
}

TEST_F(Clients, Sapi4BusyFollowsTheTwoSinks) {
    ASSERT_TRUE(Sapi4Client::sapi4Start(1, 0, 0, ""));
    Sapi4Client::sapi4Speak("um texto");
    // Until the engine reports the start, nothing is in progress.
    EXPECT_FALSE(Sapi4Client::sapi4IsSpeaking(false));
    ASSERT_TRUE(fake::sapi4().buffer && fake::sapi4().notify);
    // The test plays the engine here: the buffer sink reports texts begun and done, the notify
    // sink reports sound starting and stopping. Asked with true, the client answers for the texts
    // alone; with false it also counts sound that is still playing.
    fake::sapi4().buffer->TextDataStarted(0);
    fake::sapi4().notify->AudioStart(0);
    EXPECT_TRUE(Sapi4Client::sapi4IsSpeaking(true));
    fake::sapi4().buffer->TextDataDone(0, 0);
    EXPECT_FALSE(Sapi4Client::sapi4IsSpeaking(true));
    EXPECT_TRUE(Sapi4Client::sapi4IsSpeaking(false));  // the sound still plays
    fake::sapi4().notify->AudioStop(0);
    EXPECT_FALSE(Sapi4Client::sapi4IsSpeaking(false));
    // Never below 0.
    fake::sapi4().buffer->TextDataDone(0, 0);
    // Had the extra TextDataDone taken the count to -1, this start would only bring it back to 0
    // and the client would seem idle.
    fake::sapi4().buffer->TextDataStarted(0);
    EXPECT_TRUE(Sapi4Client::sapi4IsSpeaking(true));
    Sapi4Client::sapi4Shutdown();
}

TEST_F(Clients, Sapi4StopResetsTheEngineOnlyWhileAudioPlays) {
    ASSERT_TRUE(Sapi4Client::sapi4Start(1, 0, 0, ""));
    Sapi4Client::sapi4Speak("um");
    // A text has begun but no AudioStart came, so the stop must leave the engine alone and still
    // forget the text.
    fake::sapi4().buffer->TextDataStarted(0);
    Sapi4Client::sapi4Stop();
    EXPECT_EQ(fake::sapi4().audioResets, 0);
    EXPECT_FALSE(Sapi4Client::sapi4IsSpeaking(false));
    EXPECT_EQ(Sapi4Client::textsInProgress(), 0);
    fake::sapi4().buffer->TextDataStarted(0);
    fake::sapi4().notify->AudioStart(0);
    // Time is read from the headless platform's clock in microseconds, so the two waits of 50 and
    // 150 ms make at least 200000.
    const auto before = platform::headless::nowMicros();
    Sapi4Client::sapi4Stop();
    EXPECT_EQ(fake::sapi4().audioResets, 1);
    EXPECT_GE(platform::headless::nowMicros() - before, 200000u);  // 50 ms, the reset, 150 ms
    // The fake's AudioReset calls no sink, so the client has to drop its busy state by itself,
    // without waiting for an AudioStop.
    EXPECT_FALSE(Sapi4Client::sapi4IsSpeaking(false));
    Sapi4Client::sapi4Shutdown();
}

TEST_F(Clients, Sapi4FailingTextDataStopsTheEngine) {
    ASSERT_TRUE(Sapi4Client::sapi4Start(1, 0, 0, ""));
    Sapi4Client::sapi4Speak("um");
    fake::sapi4().buffer->TextDataStarted(0);
    // Sound must be playing here, as the client resets the engine only then; without this line the
    // count of resets would stay 0.
    fake::sapi4().notify->AudioStart(0);
    fake::sapi4().textDataFails = true;
    Sapi4Client::sapi4Speak("dois");
    EXPECT_EQ(fake::sapi4().audioResets, 1);
    EXPECT_FALSE(Sapi4Client::sapi4IsSpeaking(false));
    Sapi4Client::sapi4Shutdown();
}

// Lets one set of tests run against both automation clients: parameter 5 goes to the sapi5
// functions, any other value to the sapi54 ones. The wrappers fix the arguments that these tests
// do not vary.
class Sapi5Clients : public Clients, public ::testing::WithParamInterface<int> {
protected:
    int kind() const { return GetParam(); }
    bool start(int v, int r) { return kind() == 5 ? Sapi5Client::sapi5Start(v, r, 0, "") : Sapi5Client::sapi54Start(v, r, 0, ""); }
    void speak(const std::string& t) { kind() == 5 ? Sapi5Client::sapi5Speak(t) : Sapi5Client::sapi54Speak(t); }
    bool busy() { return kind() == 5 ? Sapi5Client::sapi5IsSpeaking(false) : Sapi5Client::sapi54IsSpeaking(false); }
    void stop() { kind() == 5 ? Sapi5Client::sapi5Stop() : Sapi5Client::sapi54Stop(); }
    void shutdown() { kind() == 5 ? Sapi5Client::sapi5Shutdown() : Sapi5Client::sapi54Shutdown(); }
};

TEST_P(Sapi5Clients, VoiceNumberAndRate) {
    struct Case {
        int voice, rate, chosen, rateKept;
    };
    // An invalid voice number is the first voice, and resets the rate.
    for (const Case c : {Case{0, 5, 1, 0}, Case{3, 5, 3, 5}, Case{4, 5, 1, 0}, Case{2, -10, 2, -10}}) {
        // The kept rate lives in the shared state, not in the voice object. Without a fresh state
        // the 5 of the second case could still be there in the third, which expects 0.
        fake::resetVoice();
        ASSERT_TRUE(start(c.voice, c.rate)) << c.voice;
        EXPECT_EQ(fake::voice().interests, SVEAllEvents);
        EXPECT_EQ(fake::voice().chosen, c.chosen) << c.voice;
        EXPECT_EQ(fake::voice().rate, c.rateKept) << c.voice;
        shutdown();
        EXPECT_TRUE(fake::voice().released);
    }
}

TEST_P(Sapi5Clients, ARejectedRateLeavesTheDefault) {
    // The fake takes rates from -10 to 10. The client offers 15 as it is, without clamping, and
    // the refusal does not make the start fail.
    ASSERT_TRUE(start(1, 15));
    EXPECT_EQ(fake::voice().rates, std::vector<std::int32_t>{15});
    EXPECT_EQ(fake::voice().rate, 0);
    shutdown();
}

TEST_P(Sapi5Clients, NoVoiceOrNoClassMeansNoStart) {
    fake::voice().voices = 0;
    EXPECT_FALSE(start(1, 0));
    // With no voices to choose from the object has already been created, so the failed start must
    // also release it.
    EXPECT_TRUE(fake::voice().released);
    unregisterClass(CLSID_SpVoice);
    unregisterClass(CLSID_SpVoiceRuntime);
    // Clears the created flag left by the first attempt, so that the check below speaks of the
    // second alone.
    fake::resetVoice();
    EXPECT_FALSE(start(1, 0));
    EXPECT_FALSE(fake::voice().created);
    EXPECT_FALSE(Sapi5Client::startFailure(kind()).empty());
}

TEST_P(Sapi5Clients, SpeakIsAsynchronousNotXmlAndAnEmptyTextIsOneBlank) {
    ASSERT_TRUE(start(1, 0));
    speak("ol\xE1");
    speak("");
    ASSERT_EQ(fake::voice().spoken.size(), 2u);
    // The flags are 1 for asynchronous plus 16 for not XML, 17 together. The byte E1 of the
    // program's Windows-1252 text arrives as the wide character U+00E1.
    EXPECT_EQ(fake::voice().spoken[0], std::make_pair(std::wstring(L"ol\u00E1"), std::int32_t{17}));
    EXPECT_EQ(fake::voice().spoken[1], std::make_pair(std::wstring(L" "), std::int32_t{17}));
    setEvent(fake::voice().done);  // the voice has said it all
    shutdown();
}

TEST_P(Sapi5Clients, AFailingSpeakBeeps) {
    ASSERT_TRUE(start(1, 0));
    // Emptied after the start, so the log compared below holds only what the failing call sounded.
    platform::headless::clearSoundLog();
    fake::voice().speakFails = true;
    speak("texto");
    EXPECT_EQ(platform::headless::soundLog(), std::vector<std::string>{"beep"});
    shutdown();
}

TEST_P(Sapi5Clients, BusyWhileTheCompletionEventIsClearAndWakesTheWaits) {
    ASSERT_TRUE(start(1, 0));
    EXPECT_FALSE(busy());
    speak("texto");
    EXPECT_TRUE(busy());
    platform::Message m;
    bool woken = false;
    // Empties the window's queue instead of stopping at the first message, since others may stand
    // before the wake-up.
    while (platform::peekMessage(m, AuCrt::windowHandle()))
        if (m.message == platform::WM_SYNTHWAKE) woken = true;
    EXPECT_TRUE(woken);
    setEvent(fake::voice().done);
    EXPECT_FALSE(busy());
    shutdown();
}

TEST_P(Sapi5Clients, StopSpeaksOneBlankPurgingAndSynchronously) {
    ASSERT_TRUE(start(1, 0));
    speak("um texto longo");
    stop();
    ASSERT_EQ(fake::voice().spoken.size(), 2u);
    // Flag 2 is the purge alone; without the 1 the call is synchronous. The fake signals
    // completion on a purge, which is why the client is no longer busy.
    EXPECT_EQ(fake::voice().spoken[1], std::make_pair(std::wstring(L" "), std::int32_t{2}));
    EXPECT_FALSE(busy());
    shutdown();
}

INSTANTIATE_TEST_SUITE_P(Kinds, Sapi5Clients, ::testing::Values(5, 54));

TEST(Com, UnknownClassesAndInterfacesAreErrorsNotCrashes) {
    // Starts as a non-null value so that the check for nullptr proves the failing call cleared it.
    void* out = reinterpret_cast<void*>(1);
    // Needs COM not to be initialised yet, so this test uses no fixture and relies on no
    // CoInitialize being left over from an earlier test.
    EXPECT_EQ(CoCreateInstance(CLSID_SpVoice, nullptr, CLSCTX_ALL, IID_ISpeechVoice, &out), CO_E_NOTINITIALIZED);
    EXPECT_EQ(out, nullptr);
    CoInitialize(nullptr);
    const CLSID unknown = guidFromString("{12345678-1234-1234-1234-123456789ABC}");
    EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_ALL, IID_IUnknown, &out), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(guidToString(unknown), "{12345678-1234-1234-1234-123456789ABC}");
    // Text that is no GUID gives the all-zero one instead of an error.
    EXPECT_EQ(guidFromString("{not a guid}"), GUID{});
    registerClass(CLSID_MMAudioDest, AudioDest::create);
    // The class is registered and can be made but lacks this interface, so the error differs from
    // that of the unknown class above.
    EXPECT_EQ(CoCreateInstance(CLSID_MMAudioDest, nullptr, CLSCTX_ALL, IID_ISpeechVoice, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    Ptr<IAudioMultiMediaDevice> device;
    ASSERT_EQ(CoCreateInstance(CLSID_MMAudioDest, nullptr, CLSCTX_ALL, IID_IAudioMultiMediaDevice, device.outVoid()),
              S_OK);
    Ptr<IAudioDest> dest;
    EXPECT_EQ(device->QueryInterface(IID_IAudioDest, dest.outVoid()), S_OK);
    EXPECT_EQ(device->QueryInterface(IID_ITTSEnumA, dest.outVoid()), E_NOINTERFACE);
    CoUninitialize();
    // The class is still registered; the one CoUninitialize matching the one CoInitialize is
    // enough to make creation fail again.
    EXPECT_EQ(CoCreateInstance(CLSID_MMAudioDest, nullptr, CLSCTX_ALL, IID_IUnknown, &out), CO_E_NOTINITIALIZED);
}

}  // namespace
