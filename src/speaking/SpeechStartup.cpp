/*
 * Turns the ini values into voice, timing and synthesizer settings, starts the recorded voice and,
 * where switched on, an external synthesizer beside it. startSpeech runs initialize, settles the
 * speed, loads that speed's values, starts the recorded voice and last tries the synthesizer,
 * whose failure leaves the recorded voice to speak. Speed, folder as given and voice name stay in
 * this module's State; pauses, folders and synthesizer flags go to the SpeechState shared with the
 * speaking modules. endSpeech undoes the start but not the initialization.
 */
#include "SpeechStartup.hpp"

#include "LineEditor.hpp"
#include "sound/Settings.hpp"
#include "speech/SpeechState.hpp"
#include "console/AuCrt.hpp"
#include "sound/auwav.hpp"
#include "platform/base/ModuleState.hpp"
#include "platform/desktop/Platform.hpp"
#include "recvoice/DiphoneVoice.hpp"
#include "speech/SynthDispatcher.hpp"
#include "platform/com/Com.hpp"
#include "synth/SystemVoices.hpp"
#include "tts/ZanfoBridge.hpp"

#include <cstdio>
#include <iostream>

namespace SpeechStartup {

namespace {

struct State {
    int speed = 3;
    std::string messagesFolder;  // as given, for a restart at another speed
    std::string voiceName;
    bool initialized = false;
};

State& state() { return platform::moduleState<State>(reset); }

// Leading blanks, an optional minus sign, then digits.
bool parseInt(const std::string& s, long& value, bool& complete) {
    // " -12x" gives value -12, incomplete, and true; "abc" and an empty text give 0, incomplete,
    // and false. A blank after the digits also makes the number incomplete.
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    std::size_t digitsStart = i;
    // The bound is tested before each digit, so v ends at 999999999 at most and fits a 32-bit
    // long: "1234567890123" stops at 123456789 and the other digits are only skipped.
    long v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && v < 100000000) v = v * 10 + (s[i++] - '0');
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;  // absurdly long: keep the bound
    value = negative ? -v : v;
    complete = i > digitsStart && i == s.size();
    return i > digitsStart;
}

// Where a default is listed, only a complete number counts.
int intWithDefault(const std::string& s, int fallback) {
    // parseInt sets both on every path, so they need no start value. "250x" gives the fallback,
    // not 250.
    long v;
    bool complete;
    parseInt(s, v, complete);
    return complete ? static_cast<int>(v) : fallback;
}

// Without a default, the digits read before the first that does not fit.
int intWithoutDefault(const std::string& s) {
    // "12x" gives 12; a text with no digits in front, or an empty one, gives 0.
    long v;
    bool complete;
    return parseInt(s, v, complete) ? static_cast<int>(v) : 0;
}

// The first character alone decides: "N" or "nunca" is off, an unset value is off, and anything
// else, even "0", is on.
bool switchOn(const std::string& s) { return !s.empty() && s[0] != 'N' && s[0] != 'n'; }

std::string withBackslash(std::string folder) {
    // An empty folder stays empty, since a lone backslash would turn a relative name into one at
    // the root of the drive.
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    return folder;
}

// The recorded voice goes on alone; the user who asked for another voice is
// told which and why, on standard error, so the window stays as it was.
void reportUnavailable(int kind) {
    std::string why = SystemVoices::startFailure(kind);
    if (why.empty())
        why = kind == SynthDispatcher::kKindZanfo ? "o sintetizador embutido não pôde ser iniciado" : "motivo desconhecido";
    std::fprintf(stderr, "Voz do sistema TIPOSAPI=%d indisponível: %s; fala com a voz gravada.\n", kind, why.c_str());
    std::fflush(stderr);
}

}  // namespace

void reset() { platform::renewState<State>(); }

void initialize() {
    // Every startSpeech comes through here. Running the rest again would mark a working
    // synthesizer as inactive and empty the shared messages folder.
    if (state().initialized) return;
    state().initialized = true;
    LineEditor::echoOn() = true;
    auto& st = SpeechState::state();
    st.synthKind = SynthDispatcher::kKindSapi4;
    st.synthActive = false;
    st.messagesFolder.clear();
    SpeechState::initialize();  // the click, the start folder
    // The system voices are COM classes, as the clients expect.
    platform::com::CoInitialize(nullptr);
    // The dispatcher lies below the voices: they are handed to it here.
    SynthDispatcher::setClient(SynthDispatcher::kKindZanfo, &ZanfoBridge::client());
    SystemVoices::install();
}

int configuredSpeed() {
    const int speed = intWithoutDefault(Settings::readIniValue("TRADUTOR", "VELOCIDADE"));
    // An unset value parses to 0 and so becomes 3, as does 7; "2x" still counts as 2.
    return speed < 1 || speed > 5 ? 3 : speed;
}

std::string voiceNameForSpeed(int speed) {
    // Speed 2 reads DIFONES2. An unset name stays empty, as substr from 0 accepts an empty string.
    return Settings::readIniValue("SINTETIZADOR", "DIFONES" + std::to_string(speed)).substr(0, 8);
}

SynthSettings synthSettings() {
    SynthSettings s;
    s.on = switchOn(Settings::readIniValue("TRADUTOR", "SAPI"));
    s.voice = intWithoutDefault(Settings::readIniValue("SERVFALA", "VOZ"));
    s.rate = intWithoutDefault(Settings::readIniValue("SERVFALA", "VELOCIDADE"));
    s.pitch = intWithoutDefault(Settings::readIniValue("SERVFALA", "TOM"));
    s.kind = intWithoutDefault(Settings::readIniValue("SERVFALA", "TIPOSAPI"));
    // Rates above 10 are kept for kind 4 alone: 150 with kind 5 becomes 0, while 10 or a negative
    // rate passes unchanged.
    if (s.kind != SynthDispatcher::kKindSapi4 && s.rate > 10) s.rate = 0;
    return s;
}

void loadSpeedSettings(int speed) {
    const std::string n = std::to_string(speed);
    // Each key carries the speed as its last digit: at speed 2, CORTEFON is read as CORTEFON2.
    auto key = [&](const char* name) { return Settings::readIniValue("SINTETIZADOR", name + n); };
    state().voiceName = voiceNameForSpeed(speed);
    DiphoneVoice::setVoiceName(state().voiceName);
    // Here leading digits are enough, so "30x" gives 30; the two values below fall back to 0
    // unless the whole text is a number.
    const int cut = intWithoutDefault(key("CORTEFON"));
    const int minimum = intWithDefault(key("SOBRAFON"), 0);
    const int wordPause = intWithDefault(key("INTERPAL"), 0);
    DiphoneVoice::setVoiceTiming(cut, minimum, wordPause);
    auwav::waveCompress() = switchOn(key("CORTAFALA"));
    auwav::waveFaster() = switchOn(key("RAPIDINHO"));
    auto& st = SpeechState::state();
    // The fallbacks equal the start values in SpeechState::Shared, so an unset key brings back the
    // default even after another speed had set its own pause.
    st.fullStopPause = intWithDefault(key("PAUSAPONTO"), 250);
    st.commaPause = intWithDefault(key("PAUSAVIRG"), 150);
    st.colonPause = intWithDefault(key("PAUSADOISPONTOS"), 200);
}

void startSpeech(int speed, const std::string& messagesFolder) {
    initialize();
    if (speed <= 0) speed = configuredSpeed();
    // configuredSpeed already answers 1 to 5, so this catches only a caller's number: 9 becomes 3,
    // while 0 was replaced by the configured speed above.
    if (speed < 1 || speed > 5) speed = 3;
    state().speed = speed;
    // startRecordedVoice takes no arguments, so the voice name and timing have to be handed over
    // before it.
    loadSpeedSettings(speed);
    if (int code = DiphoneVoice::startRecordedVoice(); code != 0) {
        std::cout << "Erro de inicializa\xE7\xE3o: " << code << "\r\n";
        std::cout << "Banco de dados de voz: " << state().voiceName << "\r\n" << std::flush;
        DiphoneVoice::stopRecordedVoice();
        std::string line;
        std::getline(std::cin, line);
        AuCrt::closeConsole(1);
    }
    auto& st = SpeechState::state();
    state().messagesFolder = messagesFolder;
    // messagePath joins folder and name directly, so the shared copy needs the backslash; the copy
    // above stays as given.
    st.messagesFolder = withBackslash(messagesFolder);
    st.lettersDirectory = withBackslash(
        platform::getProfileString("TRADUTOR", "DIRLETRAS", "c:\\orafon\\som\\letras\\", "AURIVA.INI"));
    st.synthActive = false;
    if (const SynthSettings s = synthSettings(); s.on) {
        st.synthActive = SynthDispatcher::synthStart(s.voice, s.rate, s.pitch, s.kind, "");
        // Stored even when the start failed; the dispatcher keeps the requested kind in that case
        // too.
        st.synthKind = s.kind;
        if (!st.synthActive) reportUnavailable(s.kind);
    }
}

void endSpeech() {
    // Lets what is being said finish unless a key cuts it short; only then are the voices taken
    // down.
    SpeechState::waitUntilSilent();
    SpeechState::stopSpeech();
    auto& st = SpeechState::state();
    if (st.synthActive) {
        SynthDispatcher::synthShutdown();
        // Cleared so that isSpeaking and stopSpeech no longer turn to a client that has been shut
        // down.
        st.synthActive = false;
    }
    DiphoneVoice::stopRecordedVoice();
}

int currentSpeed() { return state().speed; }
// The reference shows the module's own string, so its text changes with the next startSpeech.
const std::string& currentMessagesFolder() { return state().messagesFolder; }

}  // namespace SpeechStartup
