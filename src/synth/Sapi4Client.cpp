/*
 * Speaks texts through a low-level engine that reports back by callbacks. A start builds the chain
 * of audio destination, enumerator and engine, and registers a sink that hears when sound begins
 * and stops; each text is then handed over with a second sink that hears when the text begins and
 * ends. The callbacks and the client's functions meet in one module state, whose count and flag
 * tell whether speech is going on. A start that fails takes down what it had built and leaves its
 * reason there.
 */
#include "Sapi4Client.hpp"

#include "console/AuCrt.hpp"
#include "platform/com/ComSapi.hpp"
#include "platform/base/ModuleState.hpp"
#include "sound/auwav.hpp"

namespace Sapi4Client {

using namespace platform::com;

namespace {

// Each interface pointer is a reference owned here until releaseAll gives it back. The sinks write
// the text count and the playing flag; sapi4Stop clears both.
struct State {
    IAudioMultiMediaDevice* audio = nullptr;
    ITTSEnumA* enumerator = nullptr;
    TTSMODEINFOA mode;
    ITTSCentralA* engine = nullptr;
    ITTSNotifySinkA* notifySink = nullptr;
    DWORD notifyKey = 0;
    ITTSBufNotifySink* bufSink = nullptr;
    int textsInProgress = 0;
    bool audioPlaying = false;
    int selectedVoice = 0;
    std::string failure;
};

State& state() { return platform::moduleState<State>(reset); }

class TTSNotifySink final : public ITTSNotifySinkA, private RefCount {
public:
    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (!out) return E_POINTER;
        if (!(iid == IID_IUnknown || iid == IID_ITTSNotifySinkA)) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<ITTSNotifySinkA*>(this);
        addRef();
        return S_OK;
    }
    ULONG AddRef() override { return addRef(); }
    ULONG Release() override { return release(); }
    HRESULT AttribChanged(DWORD) override { return S_OK; }
    HRESULT AudioStart(QWORD) override {
        state().audioPlaying = true;
        return S_OK;
    }
    HRESULT AudioStop(QWORD) override {
        state().audioPlaying = false;
        return S_OK;
    }
    HRESULT Visual(QWORD, char, char, DWORD, const void*) override { return S_OK; }
};

class TTSBufNotifySink final : public ITTSBufNotifySink, private RefCount {
public:
    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (!out) return E_POINTER;
        if (!(iid == IID_IUnknown || iid == IID_ITTSBufNotifySink)) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<ITTSBufNotifySink*>(this);
        addRef();
        return S_OK;
    }
    ULONG AddRef() override { return addRef(); }
    ULONG Release() override { return release(); }
    HRESULT TextDataDone(QWORD, DWORD) override {
        // sapi4Stop sets the count to zero, so an end reported after it must not take the count
        // below zero.
        if (state().textsInProgress > 0) --state().textsInProgress;
        return S_OK;
    }
    HRESULT TextDataStarted(QWORD) override {
        // The count rises when the engine reports a text begun, not when the text is handed over.
        ++state().textsInProgress;
        return S_OK;
    }
    HRESULT BookMark(QWORD, DWORD) override { return S_OK; }
    HRESULT WordPosition(QWORD, DWORD) override { return S_OK; }
};

template <class T>
void release(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

// The engine goes last, because the registered sink must first be taken off it with the key that
// Register gave. The pointers end null, so a second call does nothing; the count, the flag and the
// failure text stay as they were.
void releaseAll() {
    State& s = state();
    release(s.audio);
    release(s.enumerator);
    release(s.bufSink);
    if (s.notifySink) {
        if (s.engine) s.engine->UnRegister(s.notifyKey);
        release(s.notifySink);
    }
    release(s.engine);
}

bool fail(const std::string& why) {
    releaseAll();
    state().failure = why;
    return false;
}

bool isBlankOrControl(unsigned char c) { return c <= 0x20; }

}  // namespace

bool sapi4Start(std::int32_t voice, std::int32_t speed, std::int32_t pitch, const std::string&) {
    State& s = state();
    if (voice == 0) voice = 1;
    // Our engines never change the process's current folder, so there is
    // nothing to restore afterwards.
    if (FAILED(CoCreateInstance(CLSID_MMAudioDest, nullptr, CLSCTX_ALL, IID_IAudioMultiMediaDevice,
                                reinterpret_cast<void**>(&s.audio))))
        return fail("o destino de áudio não pôde ser criado");
    if (FAILED(CoCreateInstance(CLSID_TTSEnumerator, nullptr, CLSCTX_ALL, IID_ITTSEnumA,
                                reinterpret_cast<void**>(&s.enumerator))))
        return fail("o espeak-ng não pôde ser iniciado");
    s.enumerator->Reset();
    bool got = false;
    // Keeps the last mode fetched, so a number past the end gives the last voice: with 5 voices, 9
    // makes four fetches that bring nothing and stays on the fifth. A negative number never enters
    // the loop and fails as an empty list does.
    for (std::int32_t i = 0; i < voice; ++i) {
        TTSMODEINFOA record;
        DWORD fetched = 0;
        const HRESULT hr = s.enumerator->Next(1, &record, &fetched);
        if (FAILED(hr)) return fail("a lista de vozes do espeak-ng falhou");
        if (fetched == 1) {
            s.mode = record;
            got = true;
        }
    }
    if (!got) return fail("o espeak-ng não tem nenhuma voz");
    if (FAILED(s.enumerator->Select(s.mode.modeId, &s.engine, s.audio)) || !s.engine)
        return fail("a voz escolhida não pôde ser aberta");
    s.bufSink = new TTSBufNotifySink;
    s.notifySink = new TTSNotifySink;
    s.engine->Register(s.notifySink, IID_ITTSNotifySinkA, &s.notifyKey);
    s.selectedVoice = voice;
    ITTSAttributesA* attributes = nullptr;
    if (SUCCEEDED(s.engine->QueryInterface(IID_ITTSAttributesA, reinterpret_cast<void**>(&attributes)))) {
        // Zero leaves the engine's own setting alone. The cast keeps the bits of a negative value:
        // -5 goes out as 4294967291, which is -5 again when read as a signed speed.
        if (speed != 0) attributes->SpeedSet(static_cast<DWORD>(speed));
        if (pitch != 0) attributes->PitchSet(static_cast<WORD>(pitch));
        attributes->Release();
    }
    s.failure.clear();
    return true;
}

void sapi4Speak(const std::string& text) {
    std::size_t a = 0, b = text.size();
    while (a < b && isBlankOrControl(static_cast<unsigned char>(text[a]))) ++a;
    while (b > a && isBlankOrControl(static_cast<unsigned char>(text[b - 1]))) --b;
    if (a == b) return;
    std::string t = text.substr(a, b - a);
    // A lone digit gets a full stop: a 7 followed by a line end is trimmed to one character and
    // sent as two.
    if (t.size() == 1 && t[0] >= '0' && t[0] <= '9') t += '.';
    State& s = state();
    if (!s.engine) return;
    // The user has already asked for silence.
    if (auwav::waveInterruptOnKey() && AuCrt::keyWaiting()) return;
    if (s.textsInProgress > 0) AuCrt::pause(20);
    // The engine may be gone by the end of the pause, so it is looked up afresh.
    if (!state().engine) return;
    // The size counts the closing zero: a text of 2 characters is sent as 3.
    SDATA data{t.c_str(), static_cast<DWORD>(t.size() + 1)};
    if (FAILED(state().engine->TextData(CHARSET_TEXT, 0, data, state().bufSink, IID_ITTSBufNotifySink)))
        sapi4Stop();
}

bool sapi4IsSpeaking(bool textOnly) {
    const State& s = state();
    // With textOnly, sound still playing after its text has ended does not count as speech.
    if (textOnly) return s.textsInProgress > 0;
    return s.textsInProgress > 0 || s.audioPlaying;
}

// The pauses and the engine's reset are for sound that is playing. The flag and the count are
// cleared by hand, because texts dropped by a reset need not report their end.
void sapi4Stop() {
    if (state().audioPlaying && state().engine) {
        AuCrt::pause(50);
        if (state().engine) state().engine->AudioReset();
        AuCrt::pause(150);
    }
    state().audioPlaying = false;
    state().textsInProgress = 0;
}

void sapi4Shutdown() { releaseAll(); }

const SynthDispatcher::Client& client() {
    static constexpr SynthDispatcher::Client kClient = {sapi4Start, sapi4Speak, sapi4IsSpeaking, sapi4Stop,
                                                        sapi4Shutdown};
    return kClient;
}

const std::string& startFailure() { return state().failure; }
int textsInProgress() { return state().textsInProgress; }
bool audioPlaying() { return state().audioPlaying; }
int selectedVoice() { return state().selectedVoice; }
std::string selectedModeName() { return state().mode.modeName; }

void reset() {
    // Looks at the slot first, so that a state is not created just to be released.
    if (platform::stateSlot<State>().load()) releaseAll();
    platform::renewState<State>();
}

}  // namespace Sapi4Client
