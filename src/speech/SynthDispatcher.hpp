// The one entry to whichever external synthesizer the settings name.
#pragma once

#include <cstdint>
#include <string>

namespace SynthDispatcher {

// The kinds TIPOSAPI (section SERVFALA) names, each the slot of one client.
inline constexpr std::int32_t kKindZanfo = 3;    // the built-in Portuguese TTS
inline constexpr std::int32_t kKindSapi4 = 4;    // espeak-ng in process; also every kind not named here
inline constexpr std::int32_t kKindSapi5 = 5;    // Speech Dispatcher
inline constexpr std::int32_t kKindSapi54 = 54;  // espeak-ng in process, through the automation API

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
// (any kind not named above goes to the SAPI 4 slot); a kind with no client,
// or a null one, starts nowhere and the recorded voice speaks alone.
void setClient(std::int32_t kind, const Client* client);
// Forgets the kind chosen and the clients handed over, as at program start.
void reset();

}  // namespace SynthDispatcher
