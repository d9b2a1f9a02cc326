/*
 * Holds the process-wide list of module resets and the lock under which states are created and
 * listed.
 */
#include "ModuleState.hpp"

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// Recursive also because moduleState() calls registerReset() with this lock already held.
std::recursive_mutex& creationLock() {
    static std::recursive_mutex* lock = new std::recursive_mutex;  // outlives exit handlers
    return *lock;
}

std::vector<ResetFunction>& resets() {
    static std::vector<ResetFunction>* list = new std::vector<ResetFunction>;
    return *list;
}

}  // namespace

namespace detail {
void lockStateCreation() { creationLock().lock(); }
void unlockStateCreation() { creationLock().unlock(); }
}  // namespace detail

void registerReset(ResetFunction reset) {
    std::lock_guard<std::recursive_mutex> g(creationLock());
    auto& list = resets();
    if (std::find(list.begin(), list.end(), reset) == list.end()) list.push_back(reset);
}

void resetModules() {
    std::vector<ResetFunction> list;
    {
        std::lock_guard<std::recursive_mutex> g(creationLock());
        // The resets run on a copy, outside the lock, so one that makes a state cannot disturb the
        // loop.
        list = resets();
    }
    for (auto it = list.rbegin(); it != list.rend(); ++it) (*it)();
}

}  // namespace platform
