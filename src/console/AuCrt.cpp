// The console window's screen: buffer, cursor, writing and scrolling,
// painting, caret, size limits, creation and destruction.
#include "AuBraille.hpp"
#include "AuCrtInternal.hpp"

#include "platform/base/ModuleState.hpp"

#include <algorithm>
#include <cstring>

namespace AuCrt {

namespace detail {

// Lives to the end of the process unless reset: exit handlers and the
// screen dump run after static objects are gone.
State& state() { return platform::moduleState<State>(AuCrt::reset); }

namespace {

// Looked up with the value colourMap gives for a nibble, not with the nibble itself, so the
// settings can redirect a colour without touching stored attributes.
const platform::Rgb kPalette[16] = {
    {0, 0, 0},       {0, 0, 255},     {0, 255, 0},     {0, 255, 255},
    {255, 0, 0},     {142, 0, 142},   {68, 34, 34},    {192, 192, 192},
    {128, 128, 128}, {128, 128, 255}, {128, 255, 128}, {128, 255, 255},
    {255, 128, 128}, {255, 128, 255}, {255, 255, 0},   {255, 255, 255},
};

// Takes 0-based absolute cells and checks no range; callers working in view coordinates add
// view.left and view.top first. Column 5 of row 2 is 2 * 80 + 5 = 165.
std::size_t cellIndex(int absColumn, int absRow) {
    return static_cast<std::size_t>(absRow) * screenColumns + static_cast<std::size_t>(absColumn);
}

// The span of the cursor's row that a write has changed.
struct Span {
    // View-relative columns, with to exclusive; the span is empty when both are equal.
    int from, to;
};

// The pending span is painted first, because it belongs to the row the cursor is about to leave.
// Only the row moves here: both callers set the column to 0 themselves.
void newLine(Span& span) {
    auto& c = state();
    paintRun(span.from, span.to, c.cursorRow);
    span.from = span.to = 0;
    ++c.cursorRow;
    if (c.cursorRow != viewHeight()) return;
    // The cursor stays on the view's last row and the text moves up under it instead.
    --c.cursorRow;
    const ViewWindow& v = c.view;
    int width = viewWidth();
    // Going from top to bottom, each row is copied up before the next pass overwrites it. Only the
    // view's columns move, so cells beside the view keep their contents.
    for (int row = v.top + 1; row <= v.bottom; ++row) {
        std::memmove(&c.chars[cellIndex(v.left, row - 1)], &c.chars[cellIndex(v.left, row)], width);
        std::memmove(&c.attrs[cellIndex(v.left, row - 1)], &c.attrs[cellIndex(v.left, row)], width);
    }
    std::memset(&c.chars[cellIndex(v.left, v.bottom)], ' ', width);
    // The fresh row takes the current attribute, so its background matches what is written next.
    std::memset(&c.attrs[cellIndex(v.left, v.bottom)], c.attr, width);

    // Copying pixels is only safe when nothing covers the window; near the
    // bottom of the screen the taskbar may, so repaint instead.
    bool blit = c.settings.blitScroll && platform::isActiveWindow(c.window) &&
                platform::windowRect(c.window).bottom < platform::systemMetric(platform::Metric::ScreenHeight) - 32;
    if (blit) {
        int x = v.left * c.cellWidth, w = width * c.cellWidth;
        // The right and bottom edges are exclusive, hence the + 1. With a full view and cells 16
        // pixels high, pixel rows 16 to 400 move to 0 and the strip from 384 to 400 is then
        // filled.
        platform::Rect source{x, (v.top + 1) * c.cellHeight, x + w, (v.bottom + 1) * c.cellHeight};
        platform::copyPixels(c.window, source, x, v.top * c.cellHeight);
        platform::Rect bottomRow{x, v.bottom * c.cellHeight, x + w, (v.bottom + 1) * c.cellHeight};
        platform::fillRect(c.window, bottomRow, cellColour(c.attr >> 4));
    } else {
        platform::invalidate(c.window, nullptr, false);
    }
    platform::updateWindow(c.window);
}

}  // namespace

// Takes view-relative columns, with to exclusive, and draws from the buffer, so the cells must be
// stored before the call. Neighbouring cells with the same attribute share one drawText call:
// attributes 07 07 1F take two calls.
void paintRun(int from, int to, int row) {
    auto& c = state();
    if (to <= from) return;
    int x = from + c.view.left, end = to + c.view.left, y = row + c.view.top;
    // Out-of-buffer spans can come from a view or cursor at its limits.
    x = std::max(x, 0);
    end = std::min(end, screenColumns);
    if (y < 0 || y >= screenRows) return;
    while (x < end) {
        std::uint8_t a = c.attrs[cellIndex(x, y)];
        int runEnd = x + 1;
        while (runEnd < end && c.attrs[cellIndex(runEnd, y)] == a) ++runEnd;
        // The low nibble is the text colour and the high nibble the background: 1F draws colour 15
        // on colour 1.
        platform::drawText(c.window, c.font, x * c.cellWidth + c.textShift, y * c.cellHeight, &c.chars[cellIndex(x, y)],
                           static_cast<std::size_t>(runEnd - x), cellColour(a & 15), cellColour(a >> 4));
        x = runEnd;
    }
}

// The cell size is measured even when info is null; painting, scrolling and the caret all work
// from the values stored here.
void onMinMaxInfo(platform::MinMaxInfo* info) {
    auto& c = state();
    platform::FontMetrics m = platform::fontMetrics(c.font);
    c.cellWidth = m.averageWidth;
    c.cellHeight = m.height + m.externalLeading;
    c.baseline = m.ascent;
    if (!info) return;
    int frameW = platform::systemMetric(platform::Metric::FrameWidth);
    int frameH = platform::systemMetric(platform::Metric::FrameHeight);
    int caption = platform::systemMetric(platform::Metric::CaptionHeight);
    // The text area is limited to the screen before the frame is added, so a window at its limit
    // can be larger than the screen by its borders.
    int w = std::min(screenColumns * c.cellWidth, platform::systemMetric(platform::Metric::ScreenWidth)) + 2 * frameW;
    int h = std::min(caption + screenRows * c.cellHeight, platform::systemMetric(platform::Metric::ScreenHeight)) +
            2 * frameH;
    info->maxSize = {w, h};
    info->maxTrackSize = {w, h};
    info->minTrackSize = {2 * frameW + 16 * c.cellWidth, 2 * frameH + 4 * c.cellHeight + caption};
}

// everCreated is not cleared in onDestroy, which is how ensureWindow knows not to make a second
// window. The buffer is filled with the attribute current at this moment.
void onCreate() {
    auto& c = state();
    c.created = true;
    c.everCreated = true;
    c.chars.fill(' ');
    c.attrs.fill(c.attr);
    c.view = ViewWindow{};
}

// The character and attribute buffers are left alone, so rowText and charAt still give the last
// contents afterwards.
void onDestroy() {
    auto& c = state();
    c.cursorCol = c.cursorRow = 0;
    platform::postQuitMessage(0);
    c.created = false;
}

void onPaint() {
    auto& c = state();
    c.painting = true;
    platform::Rect r = platform::beginPaint(c.window);
    // At least 1, because the cell size may still be zero and is divided by below.
    int cw = std::max(1, c.cellWidth), ch = std::max(1, c.cellHeight);
    int x1 = std::max(0, r.left / cw);
    // The left edge rounds down and the right edge up, so partly covered cells are redrawn whole.
    // With cells 8 wide, pixels 13 to 30 give columns 1 up to, but not including, 4.
    int x2 = std::min(screenColumns, (r.right + cw - 1) / cw);
    int y1 = std::max(0, r.top / ch);
    int y2 = std::min(screenRows, (r.bottom + ch - 1) / ch);
    // paintRun adds the view's offset back, so subtracting it here lets cells outside the view be
    // painted too.
    for (int y = y1; y < y2; ++y) paintRun(x1 - c.view.left, x2 - c.view.left, y - c.view.top);
    platform::endPaint(c.window);
    c.painting = false;
}

}  // namespace detail

using detail::state;

// The streams are unbound while the old state still exists; only then is it replaced.
void reset() {
    detail::unbindStreams();
    platform::renewState<detail::State>();
}

void ensureWindow() {
    auto& c = state();
    // The window is made once per run; after it is gone the buffer stays
    // readable but nothing brings a second window up during the exit.
    if (c.created || c.everCreated) return;
    detail::registerScreenSource();
    detail::readSettings();
    platform::FontMetrics m = platform::fontMetrics(c.font);
    c.textShift = m.overhang;
    int frameW = platform::systemMetric(platform::Metric::FrameWidth);
    int frameH = platform::systemMetric(platform::Metric::FrameHeight);
    int caption = platform::systemMetric(platform::Metric::CaptionHeight);
    c.outerWidth = 2 * frameW + screenColumns * m.averageWidth;
    c.outerHeight = 2 * frameH + screenRows * (m.height + m.externalLeading) + caption;
    c.window = platform::createWindow(c.title, c.outerWidth, c.outerHeight, detail::windowProc);
    platform::showWindow(c.window, c.settings.startMaximized);
    platform::updateWindow(c.window);
    // Comes after the window exists, and before setBrailleMode, whose announcement can then reach
    // the display as well.
    AuBraille::start();
    // A mode read from the settings is announced (and 3 becomes 1).
    setBrailleMode(c.brailleMode);
}

// Characters go into the buffer at once, but are painted only when the row is left or the text
// ends. After the last column the cursor rests one past the edge, and only the next printable
// character wraps, so 80 characters fill a full-width row without scrolling.
void writeText(const char* bytes, std::uint16_t count) {
    ensureWindow();
    auto& c = state();
    detail::Span span{c.cursorCol, c.cursorCol};
    int width = viewWidth();
    // The braille display's last line: the row each printed character went to.
    bool wrote = false;
    // Must run before newLine, while cursorRow still names the row written on. rowText counts rows
    // from 1, hence the + 1.
    auto lineDone = [&] {
        if (wrote) AuBraille::lineWritten(rowText(c.view.top + c.cursorRow + 1));
        wrote = false;
    };
    bool beeped = false;
    for (std::uint16_t i = 0; i < count; ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        switch (b) {
        case 7:
            platform::beep();
            beeped = true;
            break;
        // Erases the cell it steps back onto and stops at column 0, without going up to the
        // previous row.
        case 8:
            if (c.cursorCol > 0) {
                --c.cursorCol;
                std::size_t at = detail::cellIndex(c.view.left + c.cursorCol, c.view.top + c.cursorRow);
                c.chars[at] = ' ';
                c.attrs[at] = c.attr;
                // span.to needs no change: it is never left of where the cursor was.
                span.from = std::min(span.from, c.cursorCol);
                wrote = true;
            }
            break;
        // Also returns to column 0, so a lone line feed starts a fresh row just as CR LF does.
        case 10:
            lineDone();
            detail::newLine(span);
            c.cursorCol = 0;
            break;
        case 13:
            c.cursorCol = 0;
            break;
        default:
            if (b < 32) break;
            if (c.cursorCol == width) {
                c.cursorCol = 0;
                lineDone();
                detail::newLine(span);
            }
            std::size_t at = detail::cellIndex(c.view.left + c.cursorCol, c.view.top + c.cursorRow);
            c.chars[at] = static_cast<char>(b);
            c.attrs[at] = c.attr;
            span.from = std::min(span.from, c.cursorCol);
            ++c.cursorCol;
            span.to = std::max(span.to, c.cursorCol);
            wrote = true;
            break;
        }
    }
    detail::paintRun(span.from, span.to, c.cursorRow);
    lineDone();
    // Left until the text is painted, because the notice goes through writeText itself. It holds
    // no bell byte, so this does not repeat.
    if (beeped) showSoundFailure();
}

void showSoundFailure() {
    if (!platform::takeSoundFailureNotice()) return;
    const std::string line = "Sem som: o dispositivo de \xE1udio n\xE3o p\xF4" "de ser aberto.\r\n";
    // A cursor past column 1 means the row is in use, so the notice starts on a new one.
    writeText(cursorColumn() > 1 ? "\r\n" + line : line);
}

void writeText(const std::string& text) {
    std::size_t at = 0;
    // The body runs once even for empty text, which still brings the window up. 70000 bytes go as
    // 65535 and then 4465.
    do {
        std::size_t n = std::min<std::size_t>(text.size() - at, 65535);
        writeText(text.data() + at, static_cast<std::uint16_t>(n));
        at += n;
    } while (at < text.size());
}

void writeChar(char byte) { writeText(&byte, 1); }

void moveCursor(int column, int row) {
    auto& c = state();
    // Out-of-range positions land on the nearest edge: column 0, row 30 in a full view becomes the
    // first column of the last row.
    c.cursorCol = std::clamp(column - 1, 0, viewWidth() - 1);
    c.cursorRow = std::clamp(row - 1, 0, viewHeight() - 1);
}

// Can be one more than the view's width, 81 in a full view, when a row has just been filled and
// the wrap is still pending.
int cursorColumn() { return state().cursorCol + 1; }
int cursorRow() { return state().cursorRow + 1; }

void clearScreen() {
    ensureWindow();
    auto& c = state();
    const ViewWindow& v = c.view;
    for (int row = v.top; row <= v.bottom; ++row) {
        std::memset(&c.chars[detail::cellIndex(v.left, row)], ' ', viewWidth());
        std::memset(&c.attrs[detail::cellIndex(v.left, row)], c.attr, viewWidth());
    }
    c.cursorCol = c.cursorRow = 0;
    platform::invalidate(c.window, nullptr, false);
    platform::updateWindow(c.window);
}

void clearToLineEnd() {
    ensureWindow();
    auto& c = state();
    // Zero when the cursor rests past the last column; then nothing is erased.
    int n = viewWidth() - c.cursorCol;
    if (n > 0) {
        std::size_t at = detail::cellIndex(c.view.left + c.cursorCol, c.view.top + c.cursorRow);
        std::memset(&c.chars[at], ' ', n);
        std::memset(&c.attrs[at], c.attr, n);
    }
    // Runs beyond the view's right edge; paintRun cuts it at the screen's, and cells outside the
    // view are redrawn unchanged.
    detail::paintRun(c.cursorCol, screenColumns, c.cursorRow);
}

void setBackground(int colour) {
    ensureWindow();
    auto& c = state();
    if (c.settings.coloursFixed) return;
    // Affects later writes only. Background 1 over attribute 07 gives 17, and the text colour is
    // kept.
    c.attr = static_cast<std::uint8_t>(((colour & 15) << 4) | (c.attr & 15));
}

char charAt(int column, int row) { return state().chars[detail::cellIndex(column - 1, row - 1)]; }
std::uint8_t attrAt(int column, int row) { return state().attrs[detail::cellIndex(column - 1, row - 1)]; }

std::string rowText(int row) {
    // Callers get 80 characters either way, so they can cut the row by column without testing its
    // length.
    if (row < 1 || row > screenRows) return std::string(screenColumns, ' ');
    return std::string(&state().chars[detail::cellIndex(0, row - 1)], screenColumns);
}

void caretOn() {
    auto& c = state();
    platform::createCaret(c.window, c.cellWidth, 2);
    // The caret is a bar one cell wide placed at the font's baseline, so it underlines the
    // cursor's cell.
    platform::setCaretPos(c.window, (c.view.left + c.cursorCol) * c.cellWidth,
                          (c.view.top + c.cursorRow) * c.cellHeight + c.baseline);
    platform::showCaret(c.window);
}

void caretOff() { platform::destroyCaret(state().window); }

platform::Window windowHandle() { return state().window; }
const ViewWindow& viewWindow() { return state().view; }
int viewWidth() {
    const ViewWindow& v = state().view;
    return v.right - v.left + 1;
}
int viewHeight() {
    const ViewWindow& v = state().view;
    return v.bottom - v.top + 1;
}
// Returned by reference: assigning to it changes the attribute of later writes, without the
// coloursFixed test setBackground makes.
std::uint8_t& currentAttr() { return state().attr; }
bool windowCreated() { return state().created; }

void setTitle(const std::string& text) {
    auto& c = state();
    c.title = text.substr(0, 79);
    if (c.created) platform::setWindowTitle(c.window, c.title);
}

std::string title() { return state().title; }

platform::Rgb cellColour(int nibble) {
    unsigned index = state().settings.colourMap[nibble & 15];
    // A map entry is a full byte and may exceed the palette; 16 and above draw black.
    return index < 16 ? detail::kPalette[index] : platform::Rgb{0, 0, 0};
}

}  // namespace AuCrt
