// The automation voices (ISpeechVoice): over espeak-ng in process, playing
// through the wave player (the speech runtime's class), and over Speech
// Dispatcher (the speech API's class).
#pragma once

#include "platform/com/ComSapi.hpp"

#include <string>
#include <vector>

namespace SpeechVoices {

// The class behind CLSID_SpVoiceRuntime; fails when espeak-ng cannot start.
platform::com::HRESULT createEspeakVoice(const platform::com::IID& iid, void** out);
// The class behind CLSID_SpVoice; fails when no daemon answers.
platform::com::HRESULT createSpeechdVoice(const platform::com::IID& iid, void** out);

// Why the last creation of each failed ("" when it did not).
const std::string& espeakFailure();
const std::string& speechdFailure();

struct VoiceEntry {
    std::string language, name;
};
// Speech Dispatcher's voices in the order the voice lists them (Brazilian
// Portuguese first, then the other Portuguese, then the rest); false with
// the reason when no daemon answers.
bool speechdVoices(std::vector<VoiceEntry>& out, std::string& why);

// How long a stopping Speak waits for the daemon to confirm the cancel.
constexpr unsigned kCancelWaitMs = 500;

void reset();

}  // namespace SpeechVoices
