// A scratch folder of the running test's own under the temporary directory.
// It goes when the test passes; a failed test's is kept, and named next to
// the failure, for a look at what the program wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace testsupport {

// The process the tests run in; a death test's child shares its parent's folder.
inline pid_t& mainProcess() {
    static pid_t pid = 0;
    return pid;
}

// Short, as some settings are read at 79 characters: the process and the
// test's place in the run tell the tests apart, even tests run in parallel.
inline std::filesystem::path testFolderBase() {
    const pid_t pid = mainProcess() != 0 ? mainProcess() : ::getpid();
    std::string name = "auriva-" + std::to_string(pid);
    const auto* unit = ::testing::UnitTest::GetInstance();
    const auto* suite = unit->current_test_suite();
    const auto* test = unit->current_test_info();
    if (!suite || !test) return std::filesystem::temp_directory_path() / (name + "-suite");
    for (int i = 0; i < unit->total_test_suite_count(); ++i)
        if (unit->GetTestSuite(i) == suite) name += "-" + std::to_string(i);
    for (int j = 0; j < suite->total_test_count(); ++j)
        if (suite->GetTestInfo(j) == test) name += "-" + std::to_string(j);
    return std::filesystem::temp_directory_path() / name;
}

// The folder (with `name` inside it, if given), made on first use.
inline std::filesystem::path testFolder(const std::string& name = {}) {
    std::filesystem::path dir = testFolderBase();
    if (!name.empty()) dir /= name;
    std::filesystem::create_directories(dir);
    return dir;
}

// Removes each test's folder at its end unless it failed; a folder made
// outside any test (a suite's set-up) goes with its suite.
class TestFolders : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { removeIt(); }
    void OnTestEnd(const ::testing::TestInfo& test) override {
        if (!test.result()->Failed()) {
            removeIt();
            return;
        }
        std::error_code error;
        const auto dir = testFolderBase();
        if (std::filesystem::exists(dir, error))
            std::printf("The files of %s.%s are kept in %s\n", test.test_suite_name(), test.name(), dir.c_str());
    }
    void OnTestSuiteEnd(const ::testing::TestSuite&) override { removeIt(); }

    static void removeIt() {
        std::error_code ignored;
        std::filesystem::remove_all(testFolderBase(), ignored);
    }
};

}  // namespace testsupport
