// A spoken file: what the built-in voice would say, written as a WAV file.
#include "SayCommands.hpp"

#include "console/AuCrt.hpp"
#include "platform/Platform.hpp"
#include "speaking/SpeechStartup.hpp"
#include "tts/TtsEngine.hpp"
#include "tts/ZanfoBridge.hpp"

#include <cstdio>

namespace {

int writeWav(const std::vector<std::string>& args) {
    if (args.size() < 2) return 2;
    std::string text;
    for (std::size_t i = 1; i < args.size(); ++i) text += (text.empty() ? "" : " ") + args[i];
    // The settings as the speech start-up reads them.
    const SpeechStartup::SynthSettings synth = SpeechStartup::synthSettings();
    if (!synth.on || synth.kind != 3) {
        std::fprintf(stderr,
                     "auriva-say: as configura\xC3\xA7\xC3\xB5" "es n\xC3\xA3o escolhem o sintetizador embutido "
                     "(TRADUTOR SAPI=S e SERVFALA TIPOSAPI=3)\n");
        return 1;
    }
    AuCrt::initialize();
    if (!ZanfoBridge::ZanfoStart(synth.voice, synth.rate, synth.pitch, platform::utf8ToCp1252(args[0]))) {
        const std::string why = TtsEngine::TtsLastError();
        std::fprintf(stderr, "auriva-say: o sintetizador embutido n\xC3\xA3o come\xC3\xA7ou%s%s\n",
                     why.empty() ? "" : ": ", platform::cp1252ToUtf8(why).c_str());
        TtsEngine::TtsClose();
        return 1;
    }
    const bool spoken = TtsEngine::TtsSpeak(platform::utf8ToCp1252(text));
    ZanfoBridge::ZanfoClose();
    if (!spoken) {
        std::fprintf(stderr, "auriva-say: houve erro ao sintetizar ou gravar %s\n", args[0].c_str());
        return 1;
    }
    return 0;
}

}  // namespace

std::vector<say::Command> say::ttsEngineCommands() {
    return {
        {"--wav", "--wav ARQUIVO TEXTO...  grava num arquivo WAV o que o sintetizador embutido diria", writeWav},
    };
}
