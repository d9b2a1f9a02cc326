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
// Tests put a fake client in place of the one of a kind (3, 5, 54, or any
// other value for the SAPI 4 slot); a null client restores the real one.
void setClientForTests(std::int32_t kind, const Client* client);

}  // namespace SynthDispatcher
