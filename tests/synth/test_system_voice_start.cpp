// The program's start with a system voice chosen in the settings: it speaks
// through it, or keeps the recorded voice and says why on standard error.
#include "../speaking/SpeakingFixture.hpp"
#include "speaking/SpeechOutput.hpp"
#include "speaking/SpeechStartup.hpp"
#include "speech/SpeechState.hpp"

#include <gtest/gtest.h>

namespace {

class SystemVoiceStart : public fixture::Installation {
protected:
    void SetUp() override {
        Installation::SetUp();
        AuCrt::initialize();
        SpeechStartup::initialize();
    }
    std::string startWith(const std::string& kind) {
        writeIni("[TRADUTOR]\nSAPI=S\n[SERVFALA]\nVOZ=1\nVELOCIDADE=0\nTOM=0\nTIPOSAPI=" + kind + "\n");
        ::testing::internal::CaptureStderr();
        SpeechStartup::startSpeech(3, "");
        return ::testing::internal::GetCapturedStderr();
    }
};

TEST_F(SystemVoiceStart, AKindThatCannotStartKeepsTheRecordedVoiceAndSaysWhyInOneLine) {
    // The tests' Speech Dispatcher address leads nowhere.
    const std::string err = startWith("5");
    EXPECT_FALSE(SpeechState::state().synthActive);
    EXPECT_EQ(err.rfind("Voz do sistema TIPOSAPI=5 indispon\xC3\xADvel: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_EQ(err.back(), '\n');
    SpeechStartup::endSpeech();
}

TEST_F(SystemVoiceStart, Kind4SpeaksThroughTheWavePlayer) {
    const std::string err = startWith("4");
    EXPECT_TRUE(err.empty()) << err;
    ASSERT_TRUE(SpeechState::state().synthActive);
    platform::headless::clearSoundLog();
    SpeechOutput::speakText("Bom dia.");
    SpeechState::waitUntilSilent();
    const auto sizes = blockSizes();
    ASSERT_GT(sizes.size(), 3u);
    EXPECT_EQ(platform::headless::soundLog().front(), "22050 16 1 4096");
    SpeechStartup::endSpeech();
    EXPECT_FALSE(SpeechState::state().synthActive);
}

}  // namespace
