// Kind 5 with a real Speech Dispatcher of the suite's own: it speaks, its
// is-speaking turns false at the end, stop silences it, shut-down waits.
#include "SpeechdDaemon.hpp"
#include "FreshStart.hpp"
#include "console/AuCrt.hpp"
#include "platform/com/Com.hpp"
#include "platform/desktop/headless/Headless.hpp"
#include "synth/Sapi5Client.hpp"
#include "synth/SystemVoices.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// Long enough to be still going when asked about: the test daemon's sound
// goes nowhere, so its speech lasts only as long as its synthesis.
const char* kLongText =
    "Era uma vez um gato que morava numa casa grande, perto do rio. Todos os dias ele descia a rua, "
    "olhava os barcos passarem e voltava para casa antes de escurecer.";

class Kind5 : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        daemon_ = new speechdtest::Daemon;
        why_.clear();
        if (!daemon_->start(why_) && why_.empty()) why_ = "unknown";
    }
    static void TearDownTestSuite() {
        daemon_->stop();
        delete daemon_;
        daemon_ = nullptr;
    }
    void SetUp() override {
        // Never skipped: a daemon that cannot start is a failure.
        ASSERT_TRUE(why_.empty()) << "the test daemon could not start: " << why_;
        testsupport::setEnv("SPEECHD_ADDRESS", daemon_->address());
        AuCrt::ensureWindow();
        platform::com::CoInitialize(nullptr);
        SystemVoices::install();
    }
    // Real time, bounded: the daemon speaks in real time.
    static bool speakingFor(int maxMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
        while (Sapi5Client::sapi5IsSpeaking(false))
            if (std::chrono::steady_clock::now() > end) return true;
        return false;
    }
    static speechdtest::Daemon* daemon_;
    static std::string why_;
};
speechdtest::Daemon* Kind5::daemon_ = nullptr;
std::string Kind5::why_;

// Listing the daemon's voices takes it seconds (thousands of variants), so
// each test covers several cases.
TEST_F(Kind5, SpeaksIsSpeakingTurnsFalseAtTheEndAndBlanksAreNotSent) {
    ASSERT_TRUE(Sapi5Client::sapi5Start(1, 0, 0, "")) << Sapi5Client::startFailure(5);
    EXPECT_GT(Sapi5Client::voiceCount(5), 0);
    EXPECT_FALSE(Sapi5Client::sapi5IsSpeaking(false));
    Sapi5Client::sapi5Speak("");
    Sapi5Client::sapi5Speak("   ");
    EXPECT_FALSE(Sapi5Client::sapi5IsSpeaking(false));
    Sapi5Client::sapi5Speak(kLongText);
    EXPECT_TRUE(Sapi5Client::sapi5IsSpeaking(false));
    EXPECT_FALSE(speakingFor(10000));
    Sapi5Client::sapi5Shutdown();
}

TEST_F(Kind5, StopSilencesItAndSpeakingAgainWorks) {
    ASSERT_TRUE(Sapi5Client::sapi5Start(1, 0, 0, ""));
    Sapi5Client::sapi5Speak(kLongText);
    Sapi5Client::sapi5Speak(kLongText);
    EXPECT_TRUE(Sapi5Client::sapi5IsSpeaking(false));
    Sapi5Client::sapi5Stop();
    EXPECT_FALSE(Sapi5Client::sapi5IsSpeaking(false));
    Sapi5Client::sapi5Speak(kLongText);
    EXPECT_TRUE(Sapi5Client::sapi5IsSpeaking(false));
    EXPECT_FALSE(speakingFor(10000));
    Sapi5Client::sapi5Shutdown();
}

TEST_F(Kind5, ShutDownWaitsForTheEndInStepsOf300Ms) {
    ASSERT_TRUE(Sapi5Client::sapi5Start(1, 0, 0, ""));
    Sapi5Client::sapi5Speak(kLongText);
    const auto before = platform::headless::nowMicros();
    Sapi5Client::sapi5Shutdown();
    // At least one step was taken (the virtual clock counts the pauses),
    // and the voice is gone only after the daemon said the text was done.
    EXPECT_GE(platform::headless::nowMicros() - before, 300000u);
    EXPECT_FALSE(Sapi5Client::sapi5IsSpeaking(false));
    // Listed Brazilian Portuguese first.
    bool first = false;
    for (const auto& l : SystemVoices::voiceLines())
        if (l.rfind("5 1 ", 0) == 0) first = l.rfind("5 1 pt-br ", 0) == 0;
    EXPECT_TRUE(first);
}

// A daemon that dies while it speaks sends no end: shut-down must not wait for it.
TEST(Kind5DaemonGone, ShutDownReturnsWhenTheDaemonDiesWhileSpeaking) {
    speechdtest::Daemon own;
    std::string why;
    ASSERT_TRUE(own.start(why)) << "the test daemon could not start: " << why;
    testsupport::setEnv("SPEECHD_ADDRESS", own.address());
    AuCrt::ensureWindow();
    platform::com::CoInitialize(nullptr);
    SystemVoices::install();
    ASSERT_TRUE(Sapi5Client::sapi5Start(1, 0, 0, "")) << Sapi5Client::startFailure(5);
    Sapi5Client::sapi5Speak(kLongText);
    Sapi5Client::sapi5Speak(kLongText);
    EXPECT_TRUE(Sapi5Client::sapi5IsSpeaking(false));
    own.stop();
    Sapi5Client::sapi5Shutdown();
    EXPECT_FALSE(Sapi5Client::sapi5IsSpeaking(false));
}

TEST(Kind5NoDaemon, StartAnswersFalseWithTheReason) {
    AuCrt::ensureWindow();
    platform::com::CoInitialize(nullptr);
    SystemVoices::install();
    EXPECT_FALSE(Sapi5Client::sapi5Start(1, 0, 0, ""));
    EXPECT_FALSE(Sapi5Client::startFailure(5).empty());
}

}  // namespace
