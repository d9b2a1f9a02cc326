// The built-in voice as the synthesizer dispatcher sees it.
#pragma once

#include "speech/SynthDispatcher.hpp"

#include <cstdint>
#include <string>

namespace ZanfoBridge {

// Reads section ZANFOTTS of the settings once; ZanfoStart does it when
// nobody did before. Call it at program start to read them then.
void initialize();

// The engine's pitch and duration factors for a pitch and a speed as the
// synthesizer's settings give them (0 and 0: 1 and 0.8).
double pitchFactorOf(double pitch);
double durationFactorOf(double speed);

bool ZanfoStart(std::int32_t voice, std::int32_t speed, std::int32_t pitch, const std::string& outputFile);
void ZanfoSpeak(const std::string& text);
bool ZanfoIsBusy();
void ZanfoStop();
void ZanfoClose();
// The five operations above as the dispatcher's kind 3.
const SynthDispatcher::Client& client();

// What the settings gave, as the tests see it.
const std::string& databaseSetting();
// DIR with its final backslash, and the base name.
const std::string& dataFolderSetting();
const std::string& baseSetting();

// Forgets the settings read, so that the next start reads them again.
void reset();

}  // namespace ZanfoBridge
