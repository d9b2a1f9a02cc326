// State shared by the console's source files: one console per process.
#pragma once

#include "AuCrt.hpp"

#include <array>
#include <cstdint>
#include <ios>
#include <memory>
#include <streambuf>
#include <vector>

namespace AuCrt::detail {

struct State {
    State() {
        chars.fill(' ');
        attrs.fill(attr);
    }

    // Screen buffer. The arrays outlive the window so that whatever reads the
    // screen after it is gone (the exit dump, a late reviewer) sees the last
    // contents instead of freed memory.
    std::array<char, screenColumns * screenRows> chars{};
    std::array<std::uint8_t, screenColumns * screenRows> attrs{};
    ViewWindow view;
    std::int32_t cursorCol = 0, cursorRow = 0;
    std::uint8_t attr = 0x0F;

    std::int32_t cellWidth = 8, cellHeight = 16, textShift = 0, baseline = 12;
    int outerWidth = 0, outerHeight = 0;  // the size the window was created with

    bool created = false, everCreated = false, focused = false, readWaiting = false, painting = false;
    bool initialized = false, ending = false;
    platform::Window window = 0;
    platform::Font font = 0;  // 0: the stock fixed font
    std::string title;        // at most 79 bytes, as the 80-byte title buffer holds

    Settings settings;

    // Keys.
    std::array<std::uint8_t, 64> keys{};
    int keyCount = 0;
    bool breakEnabled = true;
    int brailleMode = 0;
    std::uint8_t chordBits = 0, heldBits = 0;
    bool capitalNext = false, capitalsLock = false, numberMode = false;
    std::vector<std::uint8_t> tone;  // the looping tone's image; empty: none
    WaveDoneHook waveDone = nullptr;
    // Told when a key reaches the queue; filled from above at start-up.
    std::array<KeyListener, 4> keyListeners{};
    bool tellingListeners = false;

    // Magnifier.
    bool magnifying = false;
    platform::Snapshot snapshot = 0;

    // The standard streams while they are bound to the window, and what they had before.
    std::unique_ptr<std::streambuf> input, output;
    std::streambuf* hostInput = nullptr;
    std::streambuf* hostOutput = nullptr;
    std::ios::fmtflags hostOutputFlags{};
    bool screenSourceSet = false;
};

// Made at the first use; AuCrt::reset() makes it new.
State& state();
// Gives the standard streams back what they had before initialize().
void unbindStreams();

// Window procedure and the parts of it that live in other files.
platform::LParam windowProc(platform::Window, std::uint32_t msg, platform::WParam, platform::LParam);
void readSettings();
void registerScreenSource();
void onMinMaxInfo(platform::MinMaxInfo*);
void onCreate();
void onDestroy();
void onPaint();
void paintRun(int from, int to, int row);
void magnifierDown(int x, int y);
void magnifierMove(int x, int y);
void magnifierUp();

// Plain signed decimal conversion: the value of the digits read before the
// first character that does not fit; ok is false when there was one.
long parseInteger(const std::string& text, bool& ok);

}  // namespace AuCrt::detail
