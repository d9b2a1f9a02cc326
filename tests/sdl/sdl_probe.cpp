// Opens a window in yellow on blue and shows (and prints on stdout) every
// key message it receives, with the Shift, Ctrl and Alt state of that moment.
// It ends when the window is closed.
#include "platform/desktop/Platform.hpp"

#include <cstdio>
#include <deque>
#include <string>

using namespace platform;

namespace {

const Rgb kBlue{0, 0, 255}, kYellow{255, 255, 0};
Font g_font = 0;
FontMetrics g_metrics;
std::deque<std::string> g_lines;
bool g_done = false;

// Flushed at once, so that a reader on a pipe sees each key as it is pressed. Twelve lines are
// kept, and the window has room for thirteen.
void show(Window w, const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    g_lines.push_back(line);
    if (g_lines.size() > 12) g_lines.pop_front();
    invalidate(w, nullptr, false);
    updateWindow(w);
}

LParam proc(Window w, std::uint32_t msg, WParam wp, LParam lp) {
    char buf[64];
    auto key = [&](const char* name) {
        std::string mods;
        if (keyDown(VK_SHIFT)) mods += 'S';
        if (keyDown(VK_CONTROL)) mods += 'C';
        if (keyDown(VK_MENU)) mods += 'A';
        std::snprintf(buf, sizeof buf, "%s %X%s%s", name, unsigned(wp), mods.empty() ? "" : " ", mods.c_str());
        show(w, buf);
    };
    switch (msg) {
    case WM_KEYDOWN: key("KEYDOWN"); return 0;
    case WM_KEYUP: key("KEYUP"); return 0;
    // Passed on after it is shown, so that Alt+F4 can still close the window.
    case WM_SYSKEYDOWN: key("SYSKEYDOWN"); return defWindowProc(w, msg, wp, lp);
    case WM_SYSKEYUP: key("SYSKEYUP"); return 0;
    case WM_CHAR:
        std::snprintf(buf, sizeof buf, "CHAR %u", unsigned(wp));
        show(w, buf);
        return 0;
    case WM_PAINT: {
        beginPaint(w);
        Rect c = clientRect(w);
        // The whole area is cleared on each paint, since the lines move up and a shorter one would
        // leave the tail of a longer one behind.
        fillRect(w, c, kBlue);
        int y = 0;
        for (const auto& l : g_lines) {
            drawText(w, g_font, 0, y, l.data(), l.size(), kYellow, kBlue);
            y += g_metrics.height;
        }
        endPaint(w);
        return 0;
    }
    case WM_CLOSE:
        std::printf("CLOSE\n");
        std::fflush(stdout);
        // Destroying the window brings WM_DESTROY, which sets g_done and so ends the loop in main.
        destroyWindow(w);
        return 0;
    case WM_DESTROY: g_done = true; return 0;
    default: return defWindowProc(w, msg, wp, lp);
    }
}

}  // namespace

int main() {
    // The font comes before the window, whose size is counted in its characters: 40 wide and 13
    // lines high.
    g_font = createFont("Lucida Console", 24, 0, 700);
    g_metrics = fontMetrics(g_font);
    // Builds a fresh copy of the lines at each call, so the caller holds nothing that show()
    // changes later.
    setScreenSource([] { return std::vector<std::string>(g_lines.begin(), g_lines.end()); });
    // Put in directly, as show() needs a window. It is therefore not printed, and it scrolls away
    // when the twelfth message arrives.
    g_lines.push_back("sdl-probe: " + fontFace(g_font));
    Window w = createWindow("sdl-probe", 40 * g_metrics.averageWidth, 13 * g_metrics.height, proc);
    showWindow(w, false);
    // g_done is tested in the inner loop too, so no further message is fetched once the window is
    // gone.
    while (!g_done) {
        waitMessage();
        Message m;
        while (!g_done && peekMessage(m)) dispatchMessage(m);
    }
    return 0;
}
