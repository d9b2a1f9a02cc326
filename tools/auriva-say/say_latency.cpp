// The latency meter: how long each voice takes from a text to its first
// sound, and from a key to silence, measured as the user meets them.
#include "SayCommands.hpp"

#include "console/AuCrt.hpp"
#include "platform/base/ModuleState.hpp"
#include "platform/desktop/Platform.hpp"
#include "speaking/SpeechOutput.hpp"
#include "speaking/SpeechStartup.hpp"
#include "speech/SpeechState.hpp"
#include "speech/SynthDispatcher.hpp"

#include <cstdint>
#include <cstdio>
#include <string>

namespace say {
void resetLatency();
}

namespace {

// Windows-1252: "Teste de latência da fala."
const std::string kPhrase = "Teste de lat\xEAncia da fala.";
// Longest wait for a voice's first sound before it counts as silent.
constexpr std::uint64_t kGiveUpMs = 10000;

struct State {
    bool armed = false;  // a key is posted at the next block
    bool heard = false;
    std::uint64_t firstSoundAt = 0;
};
State& state() { return platform::moduleState<State>(say::resetLatency); }

// Longest wait, after the first block, for the device to sound it.
constexpr std::uint64_t kAudibleMs = 500;

// The first block reached the device: once it is heard, the key a user
// would press to silence the voice.
void onBlock() {
    State& s = state();
    if (!s.armed) return;
    s.armed = false;
    const std::uint64_t written = platform::tickMs();
    while (!platform::soundAudible() && platform::tickMs() - written < kAudibleMs) platform::sleepMs(1);
    s.heard = true;
    s.firstSoundAt = platform::tickMs();
    platform::postMessage(AuCrt::windowHandle(), platform::WM_CHAR, ' ', 1);
}

struct Figures {
    bool heard = false;
    std::uint64_t toSound = 0, toSilence = 0;
};

// The key posted is the meter's own: it goes, with anything typed meanwhile.
void dropKeys() {
    while (AuCrt::keyWaiting()) AuCrt::readKeyCode();
}

Figures measure() {
    State& s = state();
    dropKeys();
    s = State{};
    s.armed = true;
    platform::setWaveWriteObserver(&onBlock);
    const std::uint64_t start = platform::tickMs();
    // The recorded voice speaks here, and stops here at the key; a
    // synthesizer is handed the text and speaks on its own.
    SpeechOutput::speakText(kPhrase);
    auto& shared = SpeechState::state();
    while (!s.heard && shared.synthActive && platform::tickMs() - start < kGiveUpMs) {
        // A synthesizer with a sound output of its own writes no block here:
        // its speaking is the nearest sign of its sound.
        if (SynthDispatcher::synthIsSpeaking(false) && !s.heard) {
            s.armed = false;
            s.heard = true;
            s.firstSoundAt = platform::tickMs();
            platform::postMessage(AuCrt::windowHandle(), platform::WM_CHAR, ' ', 1);
            break;
        }
        platform::waitMessage();
        AuCrt::pumpAllMessages();
    }
    while (SpeechState::isSpeaking() || platform::soundInFlight()) platform::waitMessage();
    const std::uint64_t silent = platform::tickMs();
    platform::setWaveWriteObserver(nullptr);
    dropKeys();
    Figures f;
    f.heard = s.heard;
    f.toSound = s.heard ? s.firstSoundAt - start : 0;
    f.toSilence = s.heard ? silent - s.firstSoundAt : 0;
    s = State{};
    return f;
}

// "NOME: texto até o som N ms, tecla até o silêncio M ms", Windows-1252.
std::string line(const std::string& name, const Figures& f) {
    if (!f.heard) return name + ": nenhum som";
    return name + ": texto at\xE9 o som " + std::to_string(f.toSound) + " ms, tecla at\xE9 o sil\xEAncio " +
           std::to_string(f.toSilence) + " ms";
}

int latency(const std::vector<std::string>& args) {
    if (!args.empty()) {
        std::fprintf(stderr, "auriva-say: --latency n\xC3\xA3o leva argumentos\n");
        return 1;
    }
    AuCrt::initialize();
    SpeechStartup::initialize();
    SpeechStartup::startSpeech(0, "");
    auto& shared = SpeechState::state();
    std::vector<std::string> lines;
    // The recorded voice first, with the synthesizer set aside for it.
    const bool synth = shared.synthActive;
    shared.synthActive = false;
    lines.push_back(line("voz gravada", measure()));
    shared.synthActive = synth;
    if (synth) {
        const SpeechStartup::SynthSettings s = SpeechStartup::synthSettings();
        lines.push_back(
            line("tipo " + std::to_string(s.kind) + " voz " + std::to_string(s.voice), measure()));
    }
    for (const std::string& l : lines) {
        std::printf("%s\n", platform::cp1252ToUtf8(l).c_str());
        std::fflush(stdout);
        SpeechOutput::writeLineAndSpeak(l);
        SpeechState::waitUntilSilent();
    }
    SpeechStartup::endSpeech();
    return 0;
}

}  // namespace

void say::resetLatency() { platform::renewState<State>(); }

std::vector<say::Command> say::latencyCommands() {
    return {
        {"--latency",
         "--latency           mede, em cada voz, o tempo at\xC3\xA9 o som e de uma tecla at\xC3\xA9 o sil\xC3\xAAncio",
         latency},
    };
}
