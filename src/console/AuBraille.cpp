#include "AuBraille.hpp"

#include "AuCrt.hpp"
#include "KeyCodes.hpp"
#include "platform/services/Braille.hpp"
#include "platform/base/ModuleState.hpp"
#include "platform/desktop/Platform.hpp"

#include <algorithm>
#include <deque>

namespace AuBraille {

namespace {

struct State {
    bool started = false;
    std::string lastLine;
    bool editing = false, reviewing = false;
    std::string prompt, line;
    int cursor = 1;
    int reviewRow = 1, reviewColumn = 1;
    // The first character shown when the user has panned; -1: the window
    // that follows the cursor. Any change of content takes the panning back.
    int panStart = -1;
    std::deque<int> routes;
};

State& state() { return platform::moduleState<State>(reset); }

std::string trimRight(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// The whole text of what is shown, and how a display of `width` cells
// goes over it.
struct View {
    std::string text;
    int cursor = -1;  // in text; -1 none
    int start = 0;    // the window that follows the cursor
    int end = 0;      // panning right stops here
    int promptSize = 0;
};

View currentView(int width) {
    auto& s = state();
    View v;
    if (s.reviewing) {
        v.text = trimRight(AuCrt::rowText(s.reviewRow));
        v.cursor = s.reviewColumn - 1;
        v.start = (v.cursor / width) * width;
        v.end = std::max<int>(static_cast<int>(v.text.size()), s.reviewColumn);
    } else if (s.editing) {
        // The prompt goes first when the two do not fit; then the line is
        // shown in windows at multiples of the width from its start.
        const int lineSize = std::max<int>(static_cast<int>(s.line.size()), s.cursor);
        v.promptSize = static_cast<int>(s.prompt.size());
        v.text = s.prompt + s.line;
        v.cursor = v.promptSize + s.cursor - 1;
        v.start = v.promptSize + lineSize <= width ? 0 : v.promptSize + ((s.cursor - 1) / width) * width;
        v.end = v.promptSize + lineSize;
    } else {
        v.text = s.lastLine;
        v.end = static_cast<int>(v.text.size());
    }
    return v;
}

int shownStart(const View& v) { return state().panStart >= 0 ? state().panStart : v.start; }

void refresh() {
    const int width = platform::braille::width();
    if (width <= 0) return;
    const View v = currentView(width);
    const int start = shownStart(v);
    std::string cells = start < static_cast<int>(v.text.size()) ? v.text.substr(static_cast<std::size_t>(start), width) : "";
    const int cursor = v.cursor >= start && v.cursor < start + width ? v.cursor - start : -1;
    platform::braille::show(cells, cursor);
}

// New content: the window follows the cursor again.
void changed() {
    state().panStart = -1;
    refresh();
}

void pan(bool right) {
    const int width = platform::braille::width();
    if (width <= 0) return;
    const View v = currentView(width);
    const int start = shownStart(v);
    int next;
    if (right) {
        if (start + width >= v.end) return;
        // The windows of the line lie at multiples of the width from its
        // start; from the prompt, the next one to the right.
        if (start < v.promptSize) {
            next = v.promptSize;
            while (next - width > start) next -= width;
        } else {
            next = start + width - (start - v.promptSize) % width;
        }
    } else {
        if (start == 0) return;
        next = std::max(0, start - width);
    }
    state().panStart = next;
    refresh();
}

void route(int cell) {
    auto& s = state();
    if (!s.editing && !s.reviewing) return;
    const int width = platform::braille::width();
    if (width <= 0) return;
    const View v = currentView(width);
    const int at = shownStart(v) + cell;
    int target;
    if (s.reviewing) target = std::min(at + 1, AuCrt::screenColumns + 1);
    else target = at < v.promptSize ? 0 : at - v.promptSize + 1;
    const std::uint8_t bytes[] = {KeyCodes::kExtended, KeyCodes::kBrailleRoute};
    if (AuCrt::queueKeys(bytes, 2)) s.routes.push_back(target);
}

void queueChar(std::uint8_t c) { AuCrt::queueKeys(&c, 1); }

void onKey(const platform::braille::Key& k) {
    using Key = platform::braille::Key;
    switch (k.kind) {
    case Key::Route: route(k.value); break;
    case Key::Dots:
        // Dot 7 alone rubs out and dot 8 alone ends the line, as on the
        // keyboards of most displays; otherwise the six dots count.
        if (k.value == 0x40) queueChar(KeyCodes::kBackspace);
        else if (k.value == 0x80) queueChar(KeyCodes::kEnter);
        else queueChar(AuCrt::brailleCharacter(k.value & 0x3F));
        break;
    case Key::Chord:
        // With the space bar, as on the six keys: space alone, or a control character.
        if ((k.value & 0x3F) == 0) queueChar(' ');
        else queueChar(static_cast<std::uint8_t>(AuCrt::brailleCharacter(k.value & 0x3F) & 0x1F));
        break;
    case Key::PanLeft: pan(false); break;
    case Key::PanRight: pan(true); break;
    case Key::Char:
        if (k.value > 0) queueChar(static_cast<std::uint8_t>(k.value));
        break;
    case Key::Special: AuCrt::queueSpecialKey(k.value); break;
    }
}

}  // namespace

void start() {
    auto& s = state();
    if (s.started) return;
    const std::string v = platform::getProfileString("BRAILLE", "LINHA", "S", "AURIVA.INI", 80);
    if (!v.empty() && (v[0] == 'N' || v[0] == 'n')) return;
    s.started = true;
    platform::braille::start();
    refresh();
}

void stop() {
    auto& s = state();
    if (!s.started) return;
    s.started = false;
    platform::braille::stop();
}

void poll() {
    if (!state().started) return;
    platform::braille::Key k;
    while (platform::braille::readKey(k)) onKey(k);
    if (platform::braille::contentWanted()) changed();
}

void lineWritten(const std::string& row) {
    auto& s = state();
    std::string text = trimRight(row);
    if (text == s.lastLine) return;
    s.lastLine = std::move(text);
    if (!s.editing && !s.reviewing) changed();
}

const std::string& lastLine() { return state().lastLine; }

void beginEdit(int column, int row) {
    auto& s = state();
    const auto& view = AuCrt::viewWindow();
    const std::string text = AuCrt::rowText(view.top + row);
    const std::size_t left = static_cast<std::size_t>(std::clamp(view.left + column - 1, 0, AuCrt::screenColumns));
    s.prompt = trimRight(text.substr(0, left));
    if (s.prompt.empty()) s.prompt = s.lastLine;
    if (!s.prompt.empty()) s.prompt += ' ';
    s.editing = true;
    s.line.clear();
    s.cursor = 1;
    s.routes.clear();
    changed();
}

void showEdit(const std::string& line, int cursor) {
    auto& s = state();
    std::string text = trimRight(line);
    if (s.editing && text == s.line && cursor == s.cursor) return;
    s.line = std::move(text);
    s.cursor = std::max(1, cursor);
    if (!s.reviewing) changed();
}

void endEdit() {
    auto& s = state();
    s.editing = false;
    s.routes.clear();
    changed();
}

void beginReview() {
    auto& s = state();
    s.reviewing = true;
    s.reviewRow = s.reviewColumn = 0;
    s.routes.clear();
}

void showReview(int row, int column) {
    auto& s = state();
    if (row == s.reviewRow && column == s.reviewColumn) {
        refresh();
        return;
    }
    s.reviewRow = row;
    s.reviewColumn = column;
    changed();
}

void endReview() {
    auto& s = state();
    s.reviewing = false;
    s.routes.clear();
    changed();
}

int takeRoute() {
    auto& s = state();
    if (s.routes.empty()) return 0;
    const int target = s.routes.front();
    s.routes.pop_front();
    return target;
}

void reset() { platform::renewState<State>(); }

}  // namespace AuBraille
