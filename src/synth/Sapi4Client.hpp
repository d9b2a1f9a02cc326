// The client of the low-level speech API: the dispatcher's kind 4 and every
// kind other than 3, 5 and 54.
#pragma once

#include "speech/SynthDispatcher.hpp"

#include <cstdint>
#include <string>

namespace Sapi4Client {

bool sapi4Start(std::int32_t voice, std::int32_t speed, std::int32_t pitch, const std::string& outputName);
void sapi4Speak(const std::string& text);
bool sapi4IsSpeaking(bool textOnly);
void sapi4Stop();
void sapi4Shutdown();
const SynthDispatcher::Client& client();

// Why the last start answered false ("" after a start that succeeded).
const std::string& startFailure();
// What the tests look at.
int textsInProgress();
bool audioPlaying();
int selectedVoice();
std::string selectedModeName();  // the engine mode chosen at start

// Releases what a start left (as a shut-down would) and forgets it all.
void reset();

}  // namespace Sapi4Client
