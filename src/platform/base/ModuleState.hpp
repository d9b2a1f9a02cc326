// The one way a module holds its state. Each module keeps everything it
// remembers in one `State` struct of its own (one per process, as the
// program wants: one console, one engine, one client of each kind), reached
// through the module's `state()`:
//
//     namespace { struct State { ... }; State& state() { return platform::moduleState<State>(reset); } }
//     void reset() { platform::renewState<State>(); }
//
// The State is made at its first use and then lives to the end of the
// process (exit handlers still reach it). The module's `reset()` puts it back
// as at program start; `resetModules()` does so for every module whose state
// was made, so that a whole test suite can run in one process.
#pragma once

#include <atomic>

namespace platform {

using ResetFunction = void (*)();

// Called when a module's state is first made; a module is listed once.
void registerReset(ResetFunction reset);
// Every listed module's reset, the most recently listed first: the layers
// above before the ones they use, which they may still call while resetting.
void resetModules();

namespace detail {
void lockStateCreation();
void unlockStateCreation();
}  // namespace detail

template <class State>
std::atomic<State*>& stateSlot() {
    static std::atomic<State*> slot{nullptr};
    return slot;
}

template <class State>
State& moduleState(ResetFunction reset) {
    auto& slot = stateSlot<State>();
    if (State* s = slot.load(std::memory_order_acquire)) return *s;
    // The SDL audio thread may be the first to ask; a State's constructor may
    // make another module's, so the lock is recursive.
    detail::lockStateCreation();
    State* s = slot.load(std::memory_order_relaxed);
    if (!s) {
        s = new State;
        slot.store(s, std::memory_order_release);
        registerReset(reset);
    }
    detail::unlockStateCreation();
    return *s;
}

// For a module's reset: the old State goes and a new one is made at the next
// use, as at program start.
template <class State>
void renewState() {
    delete stateSlot<State>().exchange(nullptr, std::memory_order_acq_rel);
}

}  // namespace platform
