// Environment variables a test changes, given back as they were when it ends,
// so that the tests after it in the same process do not see them.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace platformtest {

class SavedEnvironment {
public:
    explicit SavedEnvironment(std::vector<std::string> names) : names_(std::move(names)) {
        for (const auto& name : names_) {
            const char* value = std::getenv(name.c_str());
            values_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~SavedEnvironment() {
        for (std::size_t i = 0; i < names_.size(); ++i) {
            if (values_[i]) ::setenv(names_[i].c_str(), values_[i]->c_str(), 1);
            else ::unsetenv(names_[i].c_str());
        }
    }
    SavedEnvironment(const SavedEnvironment&) = delete;
    SavedEnvironment& operator=(const SavedEnvironment&) = delete;

private:
    std::vector<std::string> names_;
    std::vector<std::optional<std::string>> values_;
};

}  // namespace platformtest
