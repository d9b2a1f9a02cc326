// The clients of the automation speech API: kind 5 (the speech API's voice,
// here Speech Dispatcher) and kind 54 (the speech runtime's voice, here
// espeak-ng in process). The same client twice, each with its own objects.
#pragma once

#include "speech/SynthDispatcher.hpp"

#include <cstdint>
#include <string>

namespace Sapi5Client {

bool sapi5Start(std::int32_t voice, std::int32_t rate, std::int32_t pitch, const std::string& outputName);
void sapi5Speak(const std::string& text);
bool sapi5IsSpeaking(bool textOnly);
void sapi5Stop();
void sapi5Shutdown();

bool sapi54Start(std::int32_t voice, std::int32_t rate, std::int32_t pitch, const std::string& outputName);
void sapi54Speak(const std::string& text);
bool sapi54IsSpeaking(bool textOnly);
void sapi54Stop();
void sapi54Shutdown();

const SynthDispatcher::Client& client5();
const SynthDispatcher::Client& client54();

// For kind 5 or 54: why the last start answered false, and what a start chose.
const std::string& startFailure(int kind);
int voiceCount(int kind);
int selectedVoice(int kind);
int rateSet(int kind);  // the rate the voice accepted

}  // namespace Sapi5Client
