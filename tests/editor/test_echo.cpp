// The echo of every character from 128 to 255 typed into the line editor is
// that character's own recording, with the recorded voice alone and with
// each system voice speaking the rest.
#include "EditorFixture.hpp"
#include "FakeSsip.hpp"
#include "FreshStart.hpp"

#include "speaking/LineEditor.hpp"
#include "speaking/SpeechStartup.hpp"
#include "speech/SpeechState.hpp"
#include "synth/SystemVoices.hpp"

#include <memory>
#include <string>
#include <vector>

namespace {

// The key script's text is UTF-8: the character each Windows-1252 byte
// stands for. Null for the five bytes Windows-1252 leaves undefined.
const char* const kHigh[32] = {"€", nullptr, "‚", "ƒ", "„", "…", "†", "‡", "ˆ", "‰", "Š",     "‹", "Œ", nullptr, "Ž", nullptr,
                               nullptr, "‘", "’", "“", "”", "•", "–", "—", "˜", "™", "š", "›", "œ", nullptr, "ž", "Ÿ"};

std::string typed(int code) {
    if (code < 0xA0) return kHigh[code - 0x80] ? kHigh[code - 0x80] : "";
    if (code < 0xC0) return std::string{'\xC2', static_cast<char>(code)};
    return std::string{'\xC3', static_cast<char>(code - 0x40)};
}

// The voice kind that speaks everything but the echo ("" for the recorded voice alone).
class Echo : public fixture::Console, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        Console::SetUp();
        if (GetParam().empty()) return;
        SpeechStartup::endSpeech();
        std::string more;
        if (GetParam() == "5") {
            daemon = std::make_unique<fakessip::Server>();
            ASSERT_EQ(daemon->failure(), "");
            daemon->endEachAtOnce(true);
            testsupport::setEnv("SPEECHD_ADDRESS", daemon->address());
        }
        if (GetParam() == "3") more = "[ZANFOTTS]\nMBROLA_DB=nv1\nDIR=c:\\orafon\\zanfotts\\\nBASE=portug\n";
        writeIni("[TRADUTOR]\nSAPI=S\n[SERVFALA]\nVOZ=1\nVELOCIDADE=0\nTOM=0\nTIPOSAPI=" + GetParam() + "\n" + more);
        SpeechStartup::startSpeech(3, "");
        ASSERT_TRUE(SpeechState::state().synthActive) << SystemVoices::startFailure(std::stoi(GetParam()));
    }
    void TearDown() override { SpeechStartup::endSpeech(); }
    std::unique_ptr<fakessip::Server> daemon;
};

TEST_P(Echo, EveryCharacterFrom128To255PlaysItsOwnRecording) {
    for (int code = 128; code < 256; ++code) {
        // No key types the five bytes Windows-1252 leaves undefined; 222 and
        // 223 are the editor's own (222 speaks the field, 223 does nothing),
        // so they never stand in a field.
        if (typed(code).empty() || code == 222 || code == 223) continue;
        std::string text;
        keys("text " + typed(code) + "\nkey Enter\n");
        platform::headless::clearSoundLog();
        EXPECT_EQ(LineEditor::editLine(text, 1, 3, 40, 40, true), 13) << code;
        EXPECT_EQ(text, std::string(1, static_cast<char>(code))) << code;
        EXPECT_EQ(blockSizes(), std::vector<std::size_t>{fixture::charLength(code)}) << "the echo of " << code;
    }
}

INSTANTIATE_TEST_SUITE_P(Voices, Echo, ::testing::Values("", "3", "4", "54", "5"), [](const auto& info) {
    return info.param.empty() ? std::string("RecordedVoice") : "Kind" + info.param;
});

}  // namespace
