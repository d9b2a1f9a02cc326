#include "SpeechState.hpp"

#include "console/AuCrt.hpp"
#include "platform/base/ModuleState.hpp"
#include "platform/desktop/Platform.hpp"
#include "sound/Settings.hpp"
#include "sound/auwav.hpp"
#include "speech/SynthDispatcher.hpp"

#include <random>

namespace SpeechState {

namespace {

constexpr std::size_t kHeaderBytes = 44;

struct State {
    Shared shared;
    bool initialized = false;
    std::vector<std::uint8_t> click;  // header and 256 samples
    // Header and 512 samples. Never changed by playing: the player copies
    // blocks, and an 8-bit block this short is never compressed.
    std::vector<std::uint8_t> beep;
    // Stopping pumps messages (the player, the synthesizers' stops): a key
    // that arrives meanwhile finds the silence already under way.
    bool stopping = false;
};

// The whole State; the exported state() hands out the part the speaking
// modules share.
State& module() { return platform::moduleState<State>(reset); }

// In unsigned 8-bit sound 128 is silence: 64 samples of noise between 128 and 187 are followed by
// 192 silent ones, about 23 ms in all at 11025 samples a second.
void buildClick() {
    auto& click = module().click;
    click.assign(kHeaderBytes + 256, 128);
    makeWaveHeader(click.data(), 256, 11025, 1, 8);
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<int> level(128, 187);
    for (std::size_t i = 0; i < 64; ++i) click[kHeaderBytes + i] = static_cast<std::uint8_t>(level(random));
}

void buildBeep() {
    static const std::uint8_t step[8] = {128, 112, 96, 80, 64, 80, 96, 112};
    auto& beep = module().beep;
    beep.assign(kHeaderBytes + 512, 0);
    makeWaveHeader(beep.data(), 512, 11025, 1, 8);
    for (std::size_t i = 0; i < 512; ++i) beep[kHeaderBytes + i] = step[i % 8];
    // The repeated steps would end on 112; closing on the silent level avoids a jump.
    beep.back() = 128;
}

// Plays a recording and returns once it has ended or a key stopped it.
void playRecording(const std::string& file) { auwav::wavePlayFile(file); }

// A key is the user's request for silence: everything that sounds stops the
// moment the key is queued, whichever voice speaks and whoever reads the key.
void silenceForKey() { stopSpeech(); }

}  // namespace

Shared& state() { return module().shared; }

void reset() { platform::renewState<State>(); }

void initialize() {
    State& m = module();
    // Given again after a console reset too: the console's table starts empty.
    AuCrt::addKeyListener(&silenceForKey);
    if (m.initialized) return;
    m.initialized = true;
    auwav::initialize();
    buildClick();
    buildBeep();
    Settings::recordStartFolder();
}

std::string messagePath(const std::string& name) {
    const Shared& st = state();
    // A leading underscore selects the letters directory: "_zero" is looked for there, "menu" in
    // the messages folder.
    if (!name.empty() && name[0] == '_') return st.lettersDirectory + name + ".wav";
    return st.messagesFolder + name + ".wav";
}

void spellText(const std::string& text) {
    for (char c : text) {
        if (AuCrt::keyWaiting()) break;
        // Without the cast a char above 127 could be negative: the byte E7 has to name _231.wav.
        playCharSound(static_cast<std::uint8_t>(c));
    }
}

void playCharSound(std::uint8_t code) {
    waitForSynthesizer();
    playRecording(state().lettersDirectory + "_" + std::to_string(code) + ".wav");
}

void playMessage(const std::string& name) {
    waitForSynthesizer();
    playRecording(messagePath(name));
}

bool hasMessageRecording(const std::string& name) { return platform::fileExists(messagePath(name)); }

// Asking has a side effect: with a key waiting, sound is stopped and the answer is false. That is
// how waitUntilSilent ends early on a key.
bool isSpeaking() {
    if (AuCrt::keyWaiting()) {
        stopSpeech();
        return false;
    }
    if (auwav::waveIsPlaying()) return true;
    return state().synthActive && SynthDispatcher::synthIsSpeaking(false);
}

void waitUntilSilent() {
    while (isSpeaking()) platform::waitMessage();
}

void stopSpeech() {
    Shared& st = state();
    st.abort = true;
    if (module().stopping) return;
    module().stopping = true;
    auwav::waveStop();
    if (st.synthActive && (SynthDispatcher::synthIsSpeaking(false) || st.synthKind == SynthDispatcher::kKindZanfo))
        SynthDispatcher::synthStop();
    module().stopping = false;
    // Wakes any loop asleep in waitMessage so that it polls again.
    platform::postMessage(AuCrt::windowHandle(), platform::WM_STOPSPEECH, 0, 0);
}

void waitForSynthesizer() {
    Shared& st = state();
    if (!st.synthHasText) return;
    waitUntilSilent();
    st.synthHasText = false;
}

void playClick() {
    waitForSynthesizer();
    if (module().click.empty()) buildClick();
    const bool compress = auwav::waveCompress();
    auwav::waveCompress() = false;
    auto& click = module().click;
    auwav::wavePlayImage(click.data(), click.size());
    waitUntilSilent();
    // Restored only after the click has ended or been cut, so none of it plays under the saved
    // setting.
    auwav::waveCompress() = compress;
}

// A key still waiting would also make waitUntilSilent cut the beep at once, so the queue is
// emptied before it starts.
void playErrorBeep() {
    waitForSynthesizer();
    // Keys typed ahead belong to the mistake being signalled.
    while (AuCrt::keyWaiting()) AuCrt::readKeyCode();
    if (module().beep.empty()) buildBeep();
    auto& beep = module().beep;
    auwav::wavePlayImage(beep.data(), beep.size());
    waitUntilSilent();
}

void pauseUnlessKey(int milliseconds) {
    // Only whole steps of 50 count: 250 gives five, 120 gives two, 30 none. Once a key waits, the
    // remaining steps take no time.
    for (int i = 0; i < milliseconds / 50; ++i)
        if (!AuCrt::keyWaiting()) AuCrt::pause(50);
}

void makeWaveHeader(std::uint8_t* image, std::uint32_t dataBytes, std::uint32_t sampleRate,
                    std::uint16_t channels, std::uint16_t bitsPerSample) {
    auwav::waveMakeHeader(image, dataBytes, sampleRate, channels, bitsPerSample);
}

void playWaveImage(std::uint8_t* image) {
    waitForSynthesizer();
    auwav::wavePlayImage(image);
    waitUntilSilent();
}

void dialTones(const std::string& text) {
    const bool faster = auwav::waveFaster();
    auwav::waveFaster() = false;
    for (char ch : text) {
        char c = ch;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (c == '#' || c == '*' || (c >= '0' && c <= '9')) {
            // An asterisk cannot stand in a Windows file name, so its tone is dtmf_X.wav.
            playRecording(state().lettersDirectory + "dtmf_" + (c == '*' ? 'X' : c) + ".wav");
            waitUntilSilent();
            AuCrt::pause(100);
        } else if (c == ',') {
            AuCrt::pause(1000);
        }
    }
    auwav::waveFaster() = faster;
}

}  // namespace SpeechState
