// auriva-say is one program with many commands; each subsystem lists its
// commands in a file of its own in this folder.
#pragma once

#include <string>
#include <vector>

namespace say {

// Arguments after the option, UTF-8 as given. Returns the exit code.
using Run = int (*)(const std::vector<std::string>& args);

struct Command {
    const char* option;  // "--words"; "" for the plain form (speak a text)
    const char* usage;
    Run run;
};

std::vector<Command> recvoiceCommands();
std::vector<Command> speakCommands();
std::vector<Command> ttsCommands();
std::vector<Command> ttsEngineCommands();
std::vector<Command> configCommands();
std::vector<Command> latencyCommands();
std::vector<Command> voicesCommands();

}  // namespace say
