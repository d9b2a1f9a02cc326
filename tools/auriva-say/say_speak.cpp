// The plain form: speak a text exactly as the program would.
#include "SayCommands.hpp"

#include "console/AuCrt.hpp"
#include "platform/desktop/Platform.hpp"
#include "speaking/SpeechOutput.hpp"
#include "speaking/SpeechStartup.hpp"
#include "speech/SpeechState.hpp"

namespace {

// Joins the words with single spaces into one utterance, and returns 1 for an empty text before
// any speech start-up. waitUntilSilent stands between speakText and endSpeech so that the shutdown
// comes after the speech and does not cut it off.
int speak(const std::vector<std::string>& args) {
    std::string text;
    for (const auto& a : args) text += (text.empty() ? "" : " ") + a;
    if (text.empty()) return 1;
    AuCrt::initialize();
    SpeechStartup::initialize();
    SpeechStartup::startSpeech(0, "");
    SpeechOutput::speakText(platform::utf8ToCp1252(text));
    SpeechState::waitUntilSilent();
    SpeechStartup::endSpeech();
    return 0;
}

}  // namespace

std::vector<say::Command> say::speakCommands() {
    return {
        {"", "TEXTO...            fala o texto como o programa falaria", speak},
    };
}
