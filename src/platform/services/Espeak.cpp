#include "Espeak.hpp"

#include "platform/host/Host.hpp"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <type_traits>

namespace platform::espeak {

namespace {

// Process-wide on purpose: the library keeps its own globals, can be
// initialised only once and hangs if terminated and initialised again.
struct Library {
    std::mutex lock;  // the library is not reentrant
    // Opened when a voice is first asked for, not linked: linked, espeak-ng
    // and the sound libraries behind it (PulseAudio, ALSA, X11) would be
    // loaded at every start of every program, voice or not.
    decltype(&::espeak_Initialize) Initialize = nullptr;
    decltype(&::espeak_SetSynthCallback) SetSynthCallback = nullptr;
    decltype(&::espeak_ListVoices) ListVoices = nullptr;
    decltype(&::espeak_SetVoiceByName) SetVoiceByName = nullptr;
    decltype(&::espeak_SetParameter) SetParameter = nullptr;
    decltype(&::espeak_Synth) Synth = nullptr;
    int rate = 0;
    std::string why;
    const ChunkSink* sink = nullptr;
    bool stopped = false;
};

int onSynth(short* wav, int count, espeak_EVENT*);

Library& library() {
    static Library* lib = [] {
        auto* l = new Library;  // never destroyed: still usable from exit handlers
        void* so = platform::openLibrary("libespeak-ng.so.1");
        auto bind = [so](auto& fn, const char* name) {
            fn = so ? reinterpret_cast<std::remove_reference_t<decltype(fn)>>(platform::libraryProc(so, name)) : nullptr;
            return fn != nullptr;
        };
        bool bound = bind(l->Initialize, "espeak_Initialize");
        bound = bind(l->SetSynthCallback, "espeak_SetSynthCallback") && bound;
        bound = bind(l->ListVoices, "espeak_ListVoices") && bound;
        bound = bind(l->SetVoiceByName, "espeak_SetVoiceByName") && bound;
        bound = bind(l->SetParameter, "espeak_SetParameter") && bound;
        bound = bind(l->Synth, "espeak_Synth") && bound;
        if (!bound) {
            const char* e = platform::libraryError();
            l->why = std::string("a biblioteca espeak-ng (libespeak-ng.so.1) não pôde ser carregada") +
                     (e ? std::string(": ") + e : std::string());
            return l;
        }
        // Sound buffers of 20 ms: the first sound comes out soon.
        const int rate = l->Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 20, nullptr, 0);
        if (rate <= 0) {
            l->why = "a biblioteca espeak-ng não pôde ser iniciada (dados do espeak-ng ausentes?)";
        } else {
            l->rate = rate;
            l->SetSynthCallback(onSynth);
        }
        return l;
    }();
    return *lib;
}

int onSynth(short* wav, int count, espeak_EVENT*) {
    Library& l = library();
    if (l.stopped) return 1;
    if (wav && count > 0 && l.sink && !(*l.sink)(wav, static_cast<std::size_t>(count))) {
        l.stopped = true;
        return 1;
    }
    return 0;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

bool available(std::string* why) {
    Library& l = library();
    if (why) *why = l.why;
    return l.rate > 0;
}

int sampleRate() { return library().rate; }

std::vector<Voice> voices() {
    std::vector<Voice> out;
    Library& l = library();
    if (l.rate <= 0) return out;
    std::lock_guard<std::mutex> g(l.lock);
    const espeak_VOICE** list = l.ListVoices(nullptr);
    for (; list && *list; ++list) {
        const espeak_VOICE* v = *list;
        if (!v->identifier || !v->name) continue;
        const std::string id = v->identifier;
        // These speak only with MBROLA's voice files.
        if (id.rfind("mb/", 0) == 0 || id.find("/mb-") != std::string::npos) continue;
        Voice voice;
        voice.name = v->name;
        voice.identifier = id;
        // The first pair: one priority byte, then the language text.
        if (v->languages && v->languages[0]) voice.language = lower(v->languages + 1);
        out.push_back(std::move(voice));
    }
    return out;
}

bool synthesize(const std::string& utf8, const Params& params, const ChunkSink& sink) {
    Library& l = library();
    if (l.rate <= 0) return false;
    std::lock_guard<std::mutex> g(l.lock);
    if (!params.voice.empty() && l.SetVoiceByName(params.voice.c_str()) != EE_OK) return false;
    l.SetParameter(espeakRATE, std::clamp(params.rate, espeakRATE_MINIMUM, espeakRATE_MAXIMUM), 0);
    l.SetParameter(espeakPITCH, std::clamp(params.pitch, 0, 100), 0);
    l.sink = &sink;
    l.stopped = false;
    const espeak_ERROR e = l.Synth(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
                                        nullptr, nullptr);
    l.sink = nullptr;
    l.stopped = false;
    return e == EE_OK;
}

}  // namespace platform::espeak
