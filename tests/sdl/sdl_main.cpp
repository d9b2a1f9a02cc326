// The SDL backend on SDL's dummy drivers: no display or sound card needed.
#include "EndedEarly.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("AURIVA_PLATFORM", "sdl", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("AURIVA_HOME", AURIVA_TEST_DATA_DIR, 0);
    setenv("HOME", AURIVA_TEST_HOME, 1);
    return testsupport::runAllTests(argc, argv);
}
