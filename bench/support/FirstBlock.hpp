// Speech onset as the user hears it: from the call that starts speaking to
// the first block reaching the (headless) wave device.
#pragma once

#include "platform/desktop/headless/Headless.hpp"

#include <benchmark/benchmark.h>

#include <chrono>

// Manual time of each iteration; `speak` starts the speech, `after` (outside
// the measured time) may silence it again.
template <class Speak, class After>
void timeFirstBlock(benchmark::State& state, Speak speak, After after) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point first;
    bool seen = false;
    platform::headless::setWriteObserver([&](std::uint32_t) {
        if (!seen) first = Clock::now();
        seen = true;
    });
    for (auto _ : state) {
        seen = false;
        const auto t0 = Clock::now();
        speak();
        if (!seen) first = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(first - t0).count());
        after();
    }
    platform::headless::setWriteObserver(nullptr);
}
