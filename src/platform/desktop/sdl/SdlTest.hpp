// What tests and benchmarks of the SDL backend may look at in-process.
#pragma once

#include "platform/desktop/Platform.hpp"

#include <cstdint>
#include <string>

namespace platform::sdltest {

bool active();  // the SDL backend is the one in use
// The SDL window id behind a window, for events pushed by a test.
std::uint32_t sdlWindowId(Window);
// A pixel of the window's drawing surface (what present() shows).
Rgb pixel(Window, int x, int y);
std::string fontFile(Font);
// Samples per device buffer and the rate of an open wave-out device.
std::pair<int, int> deviceBuffer(WaveOut);

}  // namespace platform::sdltest
