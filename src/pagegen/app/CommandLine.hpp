// navira's options, handled before any window opens so that --help and
// --version work without a display.
#pragma once

#include <optional>

namespace CommandLine {

// Looks at argv[1]: an option is handled here, giving the exit code the
// program ends with; "--" ends the options (argc and argv then skip it).
// nullopt when the page generator is to run.
std::optional<int> handle(int& argc, char**& argv);

}  // namespace CommandLine
