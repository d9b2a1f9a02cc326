// Kind 5 heard from the daemon's side, with the tests' own SSIP server: the
// exact UTF-8 text it is asked to say, the cancel a key leads to, and the
// voice and rate the settings choose.
#include "../speaking/SpeakingFixture.hpp"
#include "AccentedText.hpp"
#include "FakeSsip.hpp"
#include "FreshStart.hpp"
#include "platform/com/Com.hpp"
#include "speaking/SpeechOutput.hpp"
#include "speaking/SpeechStartup.hpp"
#include "speech/SpeechState.hpp"
#include "synth/Sapi5Client.hpp"
#include "synth/SystemVoices.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = fakessip::Record::Kind;

// Listed out of order: the program puts Brazilian Portuguese first, then
// the other Portuguese voices, then the rest.
std::vector<fakessip::Voice> voices() { return {{"english", "en", "none"}, {"lisboa", "pt-PT", "none"}, {"brasil", "pt-BR", "none"}}; }

// The last voice and rate set before the first text, as "voice rate".
std::string voiceAndRateOfFirstText(const std::vector<fakessip::Record>& records) {
    std::string voice = "?", rate = "?";
    for (const auto& r : records) {
        if (r.kind == Kind::Speak) break;
        if (r.kind != Kind::Set) continue;
        const std::string v = "SET SELF SYNTHESIS_VOICE ", s = "SET SELF RATE ";
        if (r.text.rfind(v, 0) == 0) voice = r.text.substr(v.size());
        if (r.text.rfind(s, 0) == 0) rate = r.text.substr(s.size());
    }
    return voice + " " + rate;
}

TEST(Kind5Client, AWindows1252TextReachesTheDaemonAsItsExactUtf8) {
    fakessip::Server server(voices());
    ASSERT_EQ(server.failure(), "");
    testsupport::setEnv("SPEECHD_ADDRESS", server.address());
    AuCrt::ensureWindow();
    platform::com::CoInitialize(nullptr);
    SystemVoices::install();
    ASSERT_TRUE(Sapi5Client::sapi5Start(1, 0, 0, "")) << Sapi5Client::startFailure(5);
    Sapi5Client::sapi5Speak(accented::windows1252());
    ASSERT_TRUE(server.waitForSpeaks(1));
    EXPECT_EQ(server.spoken(), std::vector<std::string>{accented::utf8()});
    // Stopping cancels in the daemon, and the voice is silent at once.
    Sapi5Client::sapi5Stop();
    EXPECT_EQ(server.cancels(), 1u);
    EXPECT_FALSE(Sapi5Client::sapi5IsSpeaking(false));
    Sapi5Client::sapi5Shutdown();
    EXPECT_TRUE(server.unknown().empty());
}

// Speech started as the program starts it, with kind 5 in the settings.
class Kind5Program : public fixture::Installation {
protected:
    void SetUp() override {
        Installation::SetUp();
        ASSERT_EQ(server.failure(), "");
        testsupport::setEnv("SPEECHD_ADDRESS", server.address());
        AuCrt::initialize();
        SpeechStartup::initialize();
    }
    void start(const std::string& voice, const std::string& rate) {
        writeIni("[TRADUTOR]\nSAPI=S\n[SERVFALA]\nVOZ=" + voice + "\nVELOCIDADE=" + rate + "\nTOM=0\nTIPOSAPI=5\n");
        SpeechStartup::startSpeech(3, "");
        ASSERT_TRUE(SpeechState::state().synthActive) << SystemVoices::startFailure(5);
    }
    fakessip::Server server{voices()};
};

TEST_F(Kind5Program, TheTextSpokenReachesTheDaemonIntactAndAKeyCancelsIt) {
    start("1", "0");
    SpeechOutput::speakText(accented::windows1252());
    ASSERT_TRUE(server.waitForSpeaks(1));
    EXPECT_EQ(server.spoken(), std::vector<std::string>{accented::utf8()});
    ASSERT_EQ(server.speaking().size(), 1u);
    EXPECT_EQ(server.cancels(), 0u);
    // The daemon is still speaking when a key comes: waiting for silence
    // hears the key, and the daemon is told to cancel. (The key is due at
    // once: while a system voice speaks, the wait for silence keeps waking
    // itself, so the headless clock stands still and no later key would come.)
    platform::headless::addScript("after 0 text q\n");
    SpeechState::waitUntilSilent();
    ASSERT_TRUE(AuCrt::keyWaiting());
    EXPECT_EQ(server.cancels(), 1u);
    EXPECT_TRUE(server.speaking().empty());
    EXPECT_EQ(AuCrt::readKeyCode(), 'q');

    // And stopping by itself, with the next text still being said.
    SpeechOutput::speakText("Outra frase");
    ASSERT_TRUE(server.waitForSpeaks(2));
    EXPECT_EQ(server.spoken().back(), "Outra frase");
    SpeechState::stopSpeech();
    EXPECT_EQ(server.cancels(), 2u);
    EXPECT_TRUE(server.speaking().empty());
    const auto records = server.records();
    EXPECT_EQ(records.back().kind, Kind::Cancel);
    SpeechStartup::endSpeech();
    EXPECT_TRUE(server.unknown().empty());
}

TEST_F(Kind5Program, TheVoiceAndRateSetAreTheOnesTheSettingsAsk) {
    struct Case {
        const char *voice, *rate, *set;
    };
    // The daemon's rate is ten times the settings' -10..10; a rate above 10
    // is 0, and an invalid voice number gives the first voice at rate 0.
    for (const Case& c : {Case{"1", "0", "brasil 0"}, Case{"2", "3", "lisboa 30"}, Case{"3", "-10", "english -100"},
                          Case{"2", "15", "lisboa 0"}, Case{"9", "5", "brasil 0"}}) {
        fakessip::Server own(voices());
        own.endEachAtOnce(true);
        testsupport::setEnv("SPEECHD_ADDRESS", own.address());
        start(c.voice, c.rate);
        SpeechOutput::speakText("ok");
        ASSERT_TRUE(own.waitForSpeaks(1)) << c.voice;
        EXPECT_EQ(voiceAndRateOfFirstText(own.records()), c.set) << "VOZ=" << c.voice << " VELOCIDADE=" << c.rate;
        SpeechStartup::endSpeech();
    }
}

}  // namespace
