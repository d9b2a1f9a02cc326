// The system voices as the program sees them: the classes registered with
// the COM-like layer, the clients handed to the dispatcher, the voices each
// kind offers, and why a kind could not start.
#pragma once

#include <string>
#include <vector>

namespace SystemVoices {

// Registers the audio destination, the engine enumerator and the two voice
// classes, and hands the clients of kinds 4 (and the other SAPI 4 kinds),
// 5 and 54 to the dispatcher. Idempotent.
void install();

// Why the last start of the kind answered false ("" when it did not fail).
std::string startFailure(int kind);

// The lines of `auriva-say --voices` for kinds 4, 54 and 5, in that order:
// "KIND NUMBER LANGUAGE NAME", or "KIND indisponível: REASON". UTF-8.
// Touches neither the window nor the sound device.
std::vector<std::string> voiceLines();

}  // namespace SystemVoices
