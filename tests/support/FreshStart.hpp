// Each test starts from a program as it was at start, whatever the tests
// before it in the same process did: every module reset, and the environment
// variables as the suite's main left them.
#pragma once

#include "platform/base/ModuleState.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>

extern char** environ;

namespace testsupport {

// For a test: set freely, it is given back at the end.
inline void setEnv(const std::string& name, const std::string& value) { ::setenv(name.c_str(), value.c_str(), 1); }

class FreshStart : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        saved_ = current();
        platform::resetModules();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        for (const auto& [name, value] : current())
            if (!saved_.count(name)) ::unsetenv(name.c_str());
        for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    }

    static std::map<std::string, std::string> current() {
        std::map<std::string, std::string> vars;
        for (char** e = environ; e && *e; ++e) {
            const std::string entry = *e;
            const auto eq = entry.find('=');
            if (eq != std::string::npos && eq > 0) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        return vars;
    }

    std::map<std::string, std::string> saved_;
};

}  // namespace testsupport
