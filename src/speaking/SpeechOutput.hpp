// Speaking a whole text: through the external synthesizer when one is
// active, else with the recorded voice, class by class of characters.
#pragma once

#include <string>

namespace SpeechOutput {

// Returns when the recorded voice has finished or a key stopped it; with an
// external synthesizer, as soon as the text is handed over.
void speakText(const std::string& text);
void speakPunctuation(const std::string& rest);
// Writes the text on the console (no line end), then speaks it.
void writeAndSpeak(const std::string& text);
// writeAndSpeak, then ends the line.
void writeLineAndSpeak(const std::string& text);

}  // namespace SpeechOutput
