// The programs under test end the process when their window closes. Inside a
// test that would pass with half its checks never made: an exit before the
// tests are through fails instead.
#pragma once

#include "FreshStart.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace testsupport {

inline void failIfEndedEarly() {
    // Death tests' children end as they please.
    if (::getpid() != mainProcess()) return;
    std::fprintf(stderr, "FAILED: the process ended in the middle of a test\n");
    std::fflush(stderr);
    std::_Exit(1);
}

// Runs every test; any exit before they are through is a failure.
inline int runAllTests(int argc, char** argv) {
    bool deathTestChild = false;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0) deathTestChild = true;
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStart);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestFolders);
    if (!deathTestChild) {
        mainProcess() = ::getpid();
        std::atexit(failIfEndedEarly);
    }
    const int result = RUN_ALL_TESTS();
    mainProcess() = 0;
    return result;
}

}  // namespace testsupport
