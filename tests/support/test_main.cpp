// The entry of every test suite: the headless backend, the build tree's data
// folder and a home of the tests' own, unless the run says otherwise.
#include "EndedEarly.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    ::setenv("AURIVA_PLATFORM", "headless", 0);
    ::setenv("AURIVA_HOME", AURIVA_TEST_DATA_DIR, 0);
    ::setenv("HOME", AURIVA_TEST_HOME, 1);
    // The user's own settings folder is HOME's, unless a test names another.
    ::unsetenv("XDG_CONFIG_HOME");
    // No test reaches a BRLTTY of the machine: nothing listens on this host;
    // the braille tests start BRLTTYs of their own on hosts of their own.
    ::setenv("BRLAPI_HOST", ":1999", 1);
    // No test reaches the user's speech daemon: the tests that need one start
    // their own and point here at it.
    ::setenv("SPEECHD_ADDRESS", "unix_socket:" AURIVA_TEST_HOME "/no-speechd.sock", 1);
    return testsupport::runAllTests(argc, argv);
}
