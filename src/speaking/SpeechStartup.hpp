// Bringing speech up from the per-speed settings and taking it down.
#pragma once

#include <string>

namespace SpeechStartup {

// Back to program start: not initialized, speed 3, no folder, no voice name.
// Speech itself is taken down by the modules that run it.
void reset();

// Start values of the speaking console (echo on, kind 4, click built, start
// folder recorded). Idempotent; programs call it after AuCrt::initialize.
void initialize();

// speed 1..5, or 0 or less for the configured one. On a failure of the
// recorded voice it shows the error, waits for Enter and ends the program.
void startSpeech(int speed, const std::string& messagesFolder);
void endSpeech();
void loadSpeedSettings(int speed);

// What a start reads from the settings, for tools that use the voices
// without starting speech. The speed is 1..5 (3 when unset or out of range);
// the voice name is at most 8 characters.
int configuredSpeed();
std::string voiceNameForSpeed(int speed);
struct SynthSettings {
    bool on = false;  // TRADUTOR SAPI
    int voice = 0, rate = 0, pitch = 0, kind = 0;
};
// The rate is already 0 where it is out of the kind's range.
SynthSettings synthSettings();

// The speed and messages folder of the last start (the editor's speed change
// restarts with the same folder).
int currentSpeed();
const std::string& currentMessagesFolder();

}  // namespace SpeechStartup
