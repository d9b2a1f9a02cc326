// The state every speaking module shares, and the small sound operations:
// character and message recordings, spelling, click, error beep, telephone
// tones, sound images, waiting for silence and stopping.
#pragma once

#include "speech/SynthDispatcher.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace SpeechState {

// What the speaking modules read and set.
struct Shared {
    bool synthActive = false;
    std::int32_t synthKind = SynthDispatcher::kKindSapi4;
    bool synthHasText = false;
    bool abort = false;
    std::string messagesFolder;    // ends in a backslash, or empty
    std::string lettersDirectory;  // ends in a backslash
    int fullStopPause = 250, commaPause = 150, colonPause = 200;
};
Shared& state();

// Program start: builds the click (once), records the start folder.
void initialize();
// Forgets the shared values and the sounds built, as at program start.
void reset();

void spellText(const std::string& text);
void playCharSound(std::uint8_t code);
void playMessage(const std::string& name);
bool hasMessageRecording(const std::string& name);
bool isSpeaking();
void waitUntilSilent();
void stopSpeech();
void waitForSynthesizer();
void playClick();
void playErrorBeep();
void pauseUnlessKey(int milliseconds);
void makeWaveHeader(std::uint8_t* image, std::uint32_t dataBytes, std::uint32_t sampleRate,
                    std::uint16_t channels, std::uint16_t bitsPerSample);
void playWaveImage(std::uint8_t* image);
void dialTones(const std::string& text);

// The file playMessage(name) plays (exposed for the editor and tests).
std::string messagePath(const std::string& name);

}  // namespace SpeechState
