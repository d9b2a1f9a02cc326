#include "SynthDispatcher.hpp"

#include "console/AuCrt.hpp"
#include "platform/base/ModuleState.hpp"

namespace SynthDispatcher {

namespace {

// Until a client is built, its start answers false and the program speaks
// with the recorded voice alone.
bool unavailableStart(std::int32_t, std::int32_t, std::int32_t, const std::string&) { return false; }
void ignoreSpeak(const std::string&) {}
bool notSpeaking(bool) { return false; }
void ignore() {}

// A slot no client was handed to.
const Client kUnavailableClient = {unavailableStart, ignoreSpeak, notSpeaking, ignore, ignore};

enum Slot { Zanfo, Sapi5, Sapi54, Sapi4, SlotCount };

struct State {
    std::int32_t kind = kKindSapi4;
    const Client* clients[SlotCount] = {};
};

State& state() { return platform::moduleState<State>(reset); }

Slot slotOf(std::int32_t kind) {
    switch (kind) {
    case kKindZanfo: return Zanfo;
    case kKindSapi5: return Sapi5;
    case kKindSapi54: return Sapi54;
    default: return Sapi4;
    }
}

const Client& client() {
    const Slot s = slotOf(state().kind);
    if (const Client* c = state().clients[s]) return *c;
    return kUnavailableClient;
}

}  // namespace

bool synthStart(std::int32_t voice, std::int32_t rate, std::int32_t pitch, std::int32_t kind,
                const std::string& outputName) {
    state().kind = kind;
    const bool ready = client().start(voice, rate, pitch, outputName);
    // A client that greets the user on start-up finishes before the program goes on.
    if (ready)
        while (synthIsSpeaking(true)) AuCrt::pause(50);
    return ready;
}

void synthSpeak(const std::string& text) { client().speak(text); }

bool synthIsSpeaking(bool textOnly) {
    AuCrt::pumpAllMessages();
    return client().isSpeaking(textOnly);
}

void synthStop() { client().stop(); }

void synthShutdown() { client().shutdown(); }

std::int32_t synthKind() { return state().kind; }

void setClient(std::int32_t kind, const Client* client) { state().clients[slotOf(kind)] = client; }

void reset() { platform::renewState<State>(); }

}  // namespace SynthDispatcher
