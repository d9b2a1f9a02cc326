// The page generator's messages: every prompt, notice and error has a short
// key; showing one writes its text and says it, from a recording made for
// that key when one is installed, else through the synthesizer.
#pragma once

#include <string>

namespace inMsg {

// The catalogue text of a key (Windows-1252); an unknown key gives
// "--> Mensagem inválida: " followed by the key.
std::string messageText(const std::string& key);

// Writes the text, then lineBreaks line ends, then plays the recording of
// the key or speaks the text.
void showMessage(const std::string& key, int lineBreaks);

}  // namespace inMsg
