// The one entry to whichever external synthesizer the settings name.
#pragma once

#include <cstdint>
#include <string>

namespace SynthDispatcher {

bool synthStart(std::int32_t voice, std::int32_t rate, std::int32_t pitch, std::int32_t kind,
                const std::string& outputName);
void synthSpeak(const std::string& text);
bool synthIsSpeaking(bool textOnly);
void synthStop();
void synthShutdown();
std::int32_t synthKind();

// A client: the five operations of the synthesizer contract.
struct Client {
    bool (*start)(std::int32_t voice, std::int32_t rate, std::int32_t pitch, const std::string& outputName);
    void (*speak)(const std::string& text);
    bool (*isSpeaking)(bool textOnly);
    void (*stop)();
    void (*shutdown)();
};
// The voices above this layer hand over their clients at start-up, by kind
// (3, 5, 54, or any other value for the SAPI 4 slot); a kind with no client,
// or a null one, starts nowhere and the recorded voice speaks alone.
void setClient(std::int32_t kind, const Client* client);
// Forgets the kind chosen and the clients handed over, as at program start.
void reset();

}  // namespace SynthDispatcher
