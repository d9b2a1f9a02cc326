/*
 * Runs one client of the automation speech API for two kinds of voice, as templates over the kind
 * with a separate state for each. A start creates the voice, picks one from its token list, sets
 * the rate and borrows the event that the voice signals when it has nothing left to say. Speaking
 * is asynchronous, and that event is then the one source for whether speech goes on, both for the
 * dispatcher's question and for the wait at shutdown. The plain functions at the end bind the
 * templates to the dispatcher's tables.
 */
#include "Sapi5Client.hpp"

#include "SpeechVoices.hpp"
#include "console/AuCrt.hpp"
#include "platform/com/ComSapi.hpp"
#include "platform/base/ModuleState.hpp"
#include "platform/desktop/Platform.hpp"

namespace Sapi5Client {

using namespace platform::com;
using SynthDispatcher::kKindSapi5;
using SynthDispatcher::kKindSapi54;

namespace {

// The voice is an owned reference and the completion handle is on loan from it. The three numbers
// are written by a start that succeeds.
struct Client {
    ISpeechVoice* voice = nullptr;
    Handle completion = 0;
    int count = 0, selected = 0, rate = 0;
    std::string failure;
};

// One state per kind: the module pattern keys states by type.
template <int Kind>
struct State : Client {};

template <int Kind>
void resetKind();

template <int Kind>
Client& state() {
    return platform::moduleState<State<Kind>>(resetKind<Kind>);
}

template <int Kind>
const CLSID& classOf() {
    return Kind == kKindSapi5 ? CLSID_SpVoice : CLSID_SpVoiceRuntime;
}

// The voice's own module knows best why it could not be created; the general sentence is used when
// it left no reason.
template <int Kind>
std::string creationFailure() {
    const std::string& why = Kind == kKindSapi5 ? SpeechVoices::speechdFailure() : SpeechVoices::espeakFailure();
    if (!why.empty()) return why;
    return Kind == kKindSapi5 ? "o Speech Dispatcher não respondeu" : "o espeak-ng não pôde ser iniciado";
}

// The voice closes the completion event when it is destroyed, so the handle is forgotten here, not
// closed. The count, the voice number and the rate stay readable after the release.
template <int Kind>
void releaseVoice() {
    Client& c = state<Kind>();
    if (c.voice) c.voice->Release();
    c.voice = nullptr;
    c.completion = 0;
}

template <int Kind>
bool start(std::int32_t v, std::int32_t r) {
    Client& c = state<Kind>();
    if (FAILED(CoCreateInstance(classOf<Kind>(), nullptr, CLSCTX_ALL, IID_ISpeechVoice,
                                reinterpret_cast<void**>(&c.voice))) ||
        !c.voice) {
        c.voice = nullptr;
        c.failure = creationFailure<Kind>();
        return false;
    }
    c.voice->put_EventInterests(SVEAllEvents);
    Ptr<ISpeechObjectTokens> tokens;
    std::int32_t n = 0;
    if (FAILED(c.voice->GetVoices(L"", L"", tokens.out())) || !tokens || FAILED(tokens->get_Count(&n)) || n == 0) {
        releaseVoice<Kind>();
        c.failure = "nenhuma voz instalada";
        return false;
    }
    // An invalid voice number resets the rate too.
    if (v < 1 || v > n) {
        // With 12 voices, number 13 at rate 5 becomes voice 1 at rate 0.
        v = 1;
        r = 0;
    }
    Ptr<ISpeechObjectToken> token;
    // Voice numbers count from 1, the token list from 0.
    if (SUCCEEDED(tokens->Item(v - 1, token.out()))) c.voice->putref_Voice(token.get());
    // Stays 0 when the voice refuses the rate, as it does outside -10..10: asking for 15 records
    // 0.
    c.rate = 0;
    if (SUCCEEDED(c.voice->put_Rate(r))) c.rate = r;
    c.voice->get_SpeakCompleteEvent(&c.completion);
    c.count = n;
    c.selected = v;
    c.failure.clear();
    return true;
}

template <int Kind>
void speak(const std::string& text) {
    Client& c = state<Kind>();
    if (!c.voice) return;
    // An empty text goes as one blank, which the voices take as nothing to say.
    const BSTR wide = wideFromCp1252(text.empty() ? std::string(" ") : text);
    std::int32_t stream = 0;
    // Returns without waiting for the speech to end. The second flag keeps markup in the text from
    // being interpreted.
    if (FAILED(c.voice->Speak(wide, SVSFlagsAsync | SVSFIsNotXML, &stream))) platform::beep();
}

template <int Kind>
bool isSpeaking() {
    Client& c = state<Kind>();
    if (!c.voice) return false;
    // Holds the caller for up to 20 ms. Any result but a signalled event counts as still speaking.
    if (waitForSingleObject(c.completion, 20) == WAIT_OBJECT_0) return false;
    // Wakes a loop asleep until the next window message, so that it asks again.
    platform::postMessage(AuCrt::windowHandle(), platform::WM_SYNTHWAKE, 0, 0);
    return true;
}

template <int Kind>
void stop() {
    Client& c = state<Kind>();
    if (!c.voice) return;
    std::int32_t stream = 0;
    // The call is synchronous but does not wait for speech: the old texts are purged and the blank
    // is never spoken.
    c.voice->Speak(L" ", SVSFPurgeBeforeSpeak, &stream);
    AuCrt::pause(50);
}

// Lets the texts already queued be heard to their end before the voice goes. Without a voice,
// isSpeaking answers false and the loop is skipped.
template <int Kind>
void shutdown() {
    while (isSpeaking<Kind>()) AuCrt::pause(300);
    releaseVoice<Kind>();
}

// Unlike shutdown, this releases the voice without waiting for it to finish.
template <int Kind>
void resetKind() {
    if (platform::stateSlot<State<Kind>>().load()) releaseVoice<Kind>();
    platform::renewState<State<Kind>>();
}

}  // namespace

bool sapi5Start(std::int32_t v, std::int32_t r, std::int32_t, const std::string&) { return start<kKindSapi5>(v, r); }
void sapi5Speak(const std::string& text) { speak<kKindSapi5>(text); }
bool sapi5IsSpeaking(bool) { return isSpeaking<kKindSapi5>(); }
void sapi5Stop() { stop<kKindSapi5>(); }
void sapi5Shutdown() { shutdown<kKindSapi5>(); }

bool sapi54Start(std::int32_t v, std::int32_t r, std::int32_t, const std::string&) { return start<kKindSapi54>(v, r); }
void sapi54Speak(const std::string& text) { speak<kKindSapi54>(text); }
bool sapi54IsSpeaking(bool) { return isSpeaking<kKindSapi54>(); }
void sapi54Stop() { stop<kKindSapi54>(); }
void sapi54Shutdown() { shutdown<kKindSapi54>(); }

const SynthDispatcher::Client& client5() {
    static constexpr SynthDispatcher::Client kClient = {sapi5Start, sapi5Speak, sapi5IsSpeaking, sapi5Stop,
                                                        sapi5Shutdown};
    return kClient;
}

const SynthDispatcher::Client& client54() {
    static constexpr SynthDispatcher::Client kClient = {sapi54Start, sapi54Speak, sapi54IsSpeaking, sapi54Stop,
                                                        sapi54Shutdown};
    return kClient;
}

namespace {
// Any kind other than 5 reads the state of kind 54.
Client& stateOf(int kind) { return kind == kKindSapi5 ? state<kKindSapi5>() : state<kKindSapi54>(); }
}  // namespace

const std::string& startFailure(int kind) { return stateOf(kind).failure; }
int voiceCount(int kind) { return stateOf(kind).count; }
int selectedVoice(int kind) { return stateOf(kind).selected; }
int rateSet(int kind) { return stateOf(kind).rate; }

}  // namespace Sapi5Client
