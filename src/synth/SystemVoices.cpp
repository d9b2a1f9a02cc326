/*
 * Connects the voice implementations to the program and reports on them. install() fills two
 * tables, the registry that pairs class ids with factory functions and the dispatcher's clients by
 * kind. startFailure passes the question to the client that serves the kind. voiceLines uses
 * neither table: it asks espeak-ng once for two kinds and Speech Dispatcher for the third.
 */
#include "SystemVoices.hpp"

#include "AudioDest.hpp"
#include "EspeakEngine.hpp"
#include "EspeakSpeaker.hpp"
#include "Sapi4Client.hpp"
#include "Sapi5Client.hpp"
#include "SpeechVoices.hpp"
#include "platform/com/ComSapi.hpp"
#include "platform/services/Espeak.hpp"
#include "speech/SynthDispatcher.hpp"

namespace SystemVoices {

using namespace platform::com;
using namespace SynthDispatcher;

void install() {
    registerClass(CLSID_MMAudioDest, AudioDest::create);
    registerClass(CLSID_TTSEnumerator, EspeakEngine::createEnumerator);
    registerClass(CLSID_SpVoice, SpeechVoices::createSpeechdVoice);
    registerClass(CLSID_SpVoiceRuntime, SpeechVoices::createEspeakVoice);
    setClient(kKindSapi4, &Sapi4Client::client());
    setClient(kKindSapi5, &Sapi5Client::client5());
    setClient(kKindSapi54, &Sapi5Client::client54());
}

// A number that is none of the named kinds falls through to the SAPI 4 client and gets that
// client's reason.
std::string startFailure(int kind) {
    if (kind == kKindSapi5 || kind == kKindSapi54) return Sapi5Client::startFailure(kind);
    if (kind == kKindZanfo) return {};
    return Sapi4Client::startFailure();
}

std::vector<std::string> voiceLines() {
    std::vector<std::string> lines;
    std::string why;
    // An empty field would shift the name into the language's place, so "-" stands in for it.
    auto language = [](const std::string& l) { return l.empty() ? std::string("-") : l; };
    if (platform::espeak::available(&why)) {
        const auto voices = EspeakVoices::ordered();
        // available() succeeded and left no reason, so one is set here for the loop below.
        if (voices.empty()) why = "o espeak-ng não tem nenhuma voz";
        // Both kinds print the same ordered list, so a number means the same voice in each.
        for (int kind : {kKindSapi4, kKindSapi54}) {
            if (voices.empty()) lines.push_back(std::to_string(kind) + " indisponível: " + why);
            for (std::size_t i = 0; i < voices.size(); ++i)
            {
                // Blanks in the name as espeak-ng's own list writes them.
                std::string name = voices[i].name;
                for (char& c : name)
                    if (c == ' ') c = '_';
                lines.push_back(std::to_string(kind) + " " + std::to_string(i + 1) + " " +
                                language(voices[i].language) + " " + name);
            }
        }
    } else {
        lines.push_back(std::to_string(kKindSapi4) + " indisponível: " + why);
        lines.push_back(std::to_string(kKindSapi54) + " indisponível: " + why);
    }
    std::vector<SpeechVoices::VoiceEntry> daemonVoices;
    if (!SpeechVoices::speechdVoices(daemonVoices, why)) {
        lines.push_back(std::to_string(kKindSapi5) + " indisponível: " + why);
    } else if (daemonVoices.empty()) {
        lines.push_back(std::to_string(kKindSapi5) + " indisponível: nenhuma voz instalada");
    } else {
        // Index 0 is printed as number 1. These names keep their blanks, so the name runs to the
        // end of the line.
        for (std::size_t i = 0; i < daemonVoices.size(); ++i)
            lines.push_back(std::to_string(kKindSapi5) + " " + std::to_string(i + 1) + " " +
                            language(daemonVoices[i].language) + " " + daemonVoices[i].name);
    }
    return lines;
}

}  // namespace SystemVoices
