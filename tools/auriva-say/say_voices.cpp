// --voices: the system voices the program can use, and what VOZ selects.
#include "SayCommands.hpp"

#include "synth/SystemVoices.hpp"

#include <cstdio>

namespace {

// Needs neither a window nor a sound device: it only asks the libraries.
int voices(const std::vector<std::string>&) {
    for (const std::string& line : SystemVoices::voiceLines()) std::printf("%s\n", line.c_str());
    return 0;
}

}  // namespace

std::vector<say::Command> say::voicesCommands() {
    return {
        {"--voices", "--voices            lista as vozes do sistema: TIPO NÚMERO LÍNGUA NOME", voices},
    };
}
