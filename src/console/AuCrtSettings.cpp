// The window's own settings (colours, scrolling, braille, zoom, font,
// placement) and the right-button magnifier.
#include "AuCrtInternal.hpp"

#include <algorithm>
#include <climits>

namespace AuCrt {

using detail::state;

namespace detail {

long parseInteger(const std::string& text, bool& ok) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    std::size_t digitsStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        long long next = value * 10 + (text[i] - '0');
        if (next > INT_MAX) break;
        value = next;
        ++i;
    }
    ok = i == text.size() && i > digitsStart;
    return static_cast<long>(negative ? -value : value);
}

namespace {

constexpr const char* kFile = "AURIVA.INI";

// A read gives a value when it returns at least one character; a missing key
// gives its default, which counts as a value.
bool read(const char* section, const char* key, const char* fallback, std::string& out, std::size_t size = 80) {
    out = platform::getProfileString(section, key, fallback, kFile, size);
    return !out.empty();
}

bool firstIsS(const std::string& v) { return !v.empty() && (v[0] == 'S' || v[0] == 's'); }

std::string trimSpaces(const std::string& s) {
    std::size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

void readColourMap(std::uint8_t map[16]) {
    std::string rest;
    if (!read("VIDEO", "TABCORES", "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", rest)) return;
    rest += ",";
    for (int slot = 0; slot < 16; ++slot) {
        std::size_t comma = rest.find(',');
        if (comma == std::string::npos) return;
        // The comma is found before the blanks go, so a blank before a
        // number brings the comma into the number and ends the table there.
        rest = trimSpaces(rest);
        bool ok;
        long v = parseInteger(rest.substr(0, comma), ok);
        map[slot] = static_cast<std::uint8_t>(v & 0xFF);
        if (!ok) return;
        rest.erase(0, std::min(rest.size(), comma + 1));
    }
}

}  // namespace

void readSettings() {
    auto& c = state();
    Settings& s = c.settings;
    s.coloursFixed = false;
    s.blitScroll = false;
    s.startMaximized = false;
    long background = 0, foreground = 7;
    platform::Rect work = platform::workArea();
    double workWidth = work.right - work.left, workHeight = work.bottom - work.top;

    readColourMap(s.colourMap);
    std::string v;
    bool ok;
    if (read("VIDEO", "CORESFIXAS", "N", v) && firstIsS(v)) s.coloursFixed = true;
    if (read("VIDEO", "LENTO", "N", v) && firstIsS(v)) s.blitScroll = true;
    if (read("VIDEO", "CORFUNDO", "0", v)) background = parseInteger(v, ok);
    if (read("VIDEO", "CORLETRA", "15", v)) foreground = parseInteger(v, ok);
    c.attr = static_cast<std::uint8_t>(((static_cast<unsigned long>(background) << 4) | static_cast<unsigned long>(foreground)) & 0xFF);

    c.brailleMode = 0;
    if (read("BRAILLE", "MODO", "0", v)) c.brailleMode = static_cast<unsigned char>(v[0]) & 3;
    s.magnifyFactor = 2;
    // Only the first character of the zoom arrives.
    if (read("VIDEO", "AMPLIF", "2", v, 2)) s.magnifyFactor = static_cast<unsigned char>(v[0]) & 7;

    s.fontFace = "Lucida Console";
    if (read("VIDEO", "FONTE", "Lucida Console", v)) s.fontFace = v;
    if (read("VIDEO", "LARGURALETRA", "", v)) s.fontWidth = static_cast<int>(parseInteger(v, ok));
    else s.fontWidth = static_cast<int>(workWidth / 1024.0 * 13.0);
    if (read("VIDEO", "ALTURALETRA", "", v)) s.fontHeight = static_cast<int>(parseInteger(v, ok));
    else s.fontHeight = static_cast<int>(workHeight / 734.0 * 28.0);
    // No screen shows a cell beyond this: a larger size (any int may be
    // written) would overflow the window's size, 80 or 25 cells of it.
    constexpr int kLargestCell = 32767;
    s.fontWidth = std::clamp(s.fontWidth, -kLargestCell, kLargestCell);
    s.fontHeight = std::clamp(s.fontHeight, -kLargestCell, kLargestCell);
    s.fontWeight = read("VIDEO", "PESOLETRA", "700", v) ? static_cast<int>(parseInteger(v, ok)) : 0;
    if (read("VIDEO", "CANTOTELA", "SIM", v)) s.startMaximized = !firstIsS(v);

    c.font = platform::createFont(s.fontFace, s.fontHeight, s.fontWidth, s.fontWeight);
}

// ---------------------------------------------------------------- magnifier

namespace {

void magnify(int x, int y) {
    auto& c = state();
    // A zoom of 0 ("0" or "8" in the settings) would divide by zero; it
    // shows the window unzoomed.
    int k = c.settings.magnifyFactor > 0 ? c.settings.magnifyFactor : 1;
    int sw = c.outerWidth, sh = c.outerHeight;
    int sx = std::max(0, x - x / k), sy = std::max(0, y - y / k);
    platform::Rect source{sx, sy, sx + sw / k, sy + sh / k};
    platform::Rect dest{0, 0, sw, sh};
    platform::stretchSnapshot(c.window, c.snapshot, source, dest);
}

}  // namespace

void magnifierDown(int x, int y) {
    auto& c = state();
    if (c.magnifying) return;
    c.magnifying = true;
    c.snapshot = platform::takeSnapshot(c.window, c.outerWidth, c.outerHeight);
    magnify(x, y);
}

void magnifierMove(int x, int y) {
    if (state().magnifying) magnify(x, y);
}

void magnifierUp() {
    auto& c = state();
    c.magnifying = false;
    if (c.snapshot) platform::freeSnapshot(c.snapshot);
    c.snapshot = 0;
    platform::invalidate(c.window, nullptr, true);
}

}  // namespace detail

const Settings& settings() { return state().settings; }

}  // namespace AuCrt
