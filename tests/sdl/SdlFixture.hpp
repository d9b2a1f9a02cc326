// A window whose procedure writes down the messages it gets, in a form the
// tests compare: "KEYDOWN 41 S" is VK 0x41 with Shift held at that moment.
#pragma once

#include "platform/desktop/Platform.hpp"
#include "platform/desktop/sdl/SdlTest.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace sdlfix {

using namespace platform;

// A window procedure is a plain function with nowhere to keep results, so the list is a function's
// static, one for the whole program. It outlives each test, which is why SetUp empties it.
inline std::vector<std::string>& seen() {
    static std::vector<std::string> s;
    return s;
}
// Kept whole and apart from seen(), as the sound tests compare the device handle and the header
// pointer.
inline std::vector<Message>& waveDone() {
    static std::vector<Message> d;
    return d;
}

// The letters come in the fixed order S, C, A after one space: Ctrl with Alt gives " CA", and
// nothing held gives an empty string.
inline std::string mods() {
    std::string m;
    if (keyDown(VK_SHIFT)) m += 'S';
    if (keyDown(VK_CONTROL)) m += 'C';
    if (keyDown(VK_MENU)) m += 'A';
    return m.empty() ? "" : " " + m;
}

inline LParam recordingProc(Window w, std::uint32_t msg, WParam wp, LParam lp) {
    char buf[64];
    auto key = [&](const char* name) {
        std::snprintf(buf, sizeof buf, "%s %X", name, unsigned(wp));
        seen().push_back(buf + mods());
    };
    switch (msg) {
    case WM_KEYDOWN: key("KEYDOWN"); return 0;
    case WM_KEYUP: key("KEYUP"); return 0;
    // The default handling must see this one, because it is what turns Alt+F4 into WM_CLOSE.
    case WM_SYSKEYDOWN: key("SYSKEYDOWN"); return defWindowProc(w, msg, wp, lp);
    case WM_SYSKEYUP: key("SYSKEYUP"); return 0;
    case WM_CHAR:
        std::snprintf(buf, sizeof buf, "CHAR %u", unsigned(wp));
        seen().push_back(buf + mods());
        return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MOUSEMOVE:
        // The position is packed in lp, x in the low 16 bits and y in the next 16: 0x012C0005 is x
        // 5, y 300.
        std::snprintf(buf, sizeof buf, "%s %u %d %d",
                      msg == WM_RBUTTONDOWN ? "RBUTTONDOWN" : msg == WM_RBUTTONUP ? "RBUTTONUP" : "MOUSEMOVE",
                      unsigned(wp), int(lp & 0xFFFF), int((lp >> 16) & 0xFFFF));
        seen().push_back(buf);
        return 0;
    case WM_SETFOCUS: seen().push_back("SETFOCUS"); return 0;
    case WM_KILLFOCUS: seen().push_back("KILLFOCUS"); return 0;
    case WM_CLOSE: seen().push_back("CLOSE"); return 0;
    case MM_WOM_DONE: waveDone().push_back({w, msg, wp, lp}); return 0;
    case WM_PAINT:
        beginPaint(w);
        endPaint(w);
        return 0;
    default: return defWindowProc(w, msg, wp, lp);
    }
}

inline void pump() {
    Message m;
    while (peekMessage(m)) dispatchMessage(m);
}

class SdlWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sdltest::active());
        win = createWindow("teste", 400, 200, recordingProc);
        showWindow(win, false);
        pump();
        // Creating and showing the window may send messages of its own; they are handled and
        // forgotten, so a test compares only what it caused.
        seen().clear();
        waveDone().clear();
    }
    void TearDown() override { destroyWindow(win); }

    Window win = 0;
};

}  // namespace sdlfix
