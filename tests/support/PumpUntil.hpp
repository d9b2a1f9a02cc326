// Pumps as a program waiting for input does: dispatches every message until
// one of that number has been handled.
#pragma once

#include "platform/desktop/Platform.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace testsupport {

inline void pumpUntil(std::uint32_t message) {
    for (int guard = 0; guard < 1000; ++guard) {
        platform::Message m;
        while (platform::peekMessage(m)) {
            platform::dispatchMessage(m);
            if (m.message == message) return;
        }
        platform::waitMessage();
    }
    FAIL() << "message " << message << " never came";
}

}  // namespace testsupport
