/*
 * Lets the user edit one line of text in a screen field, with sound or speech for cursor moves,
 * typing and deletions. An Editor built for a single call runs a loop: draw the field, read a key
 * byte, hand it to plain(), or to special() when it follows kExtended, until finish() stores the
 * byte to return. The text lives in a buffer padded with blanks to a fixed length, and the
 * caller's string is written once, when the loop has ended. The other entry points build on
 * editLine, and the echo setting is module state that outlives a call.
 */
#include "LineEditor.hpp"

#include "OpenAddress.hpp"
#include "SpeechOutput.hpp"
#include "SpeechStartup.hpp"
#include "speech/SpeechState.hpp"
#include "console/AuBraille.hpp"
#include "console/AuCrt.hpp"
#include "console/KeyCodes.hpp"
#include "ScreenReviewer.hpp"
#include "platform/base/ModuleState.hpp"
#include "platform/desktop/Platform.hpp"
#include "recvoice/TimeSpeech.hpp"

#include <algorithm>
#include <cstring>
#include <iostream>

namespace LineEditor {

namespace {

using namespace KeyCodes;

// Bytes the editor gives a meaning of its own; they can never be typed.
constexpr Code kSpeakFieldByte = 222;
constexpr Code kIgnoredByte = 223;
// Alt+F1 ends editing with the PC keyboard's code of that key.
constexpr Code kAltF1Result = 104;

struct State {
    bool echoOn = true;
};

State& state() { return platform::moduleState<State>(reset); }

// Bytes from 128 up count as letters, so a word with accented single-byte letters is not cut in
// two at them.
bool isLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 128; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// Lowers a-z by 32, so 'h' (104) becomes 'H' (72). Bytes from 128 up come back unchanged.
unsigned char foldAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// One editing call. Positions are 1-based as the user counts them.
class Editor {
public:
    // Keeps a reference to the caller's string, which must outlive the editor. On a last row 80
    // cells wide, a field at column 1 with width 80 gives 1 + 80 > 80 and so shrinks to 79 cells.
    Editor(std::string& text, int column, int row, int maxLength, int width, bool editable)
        : text_(text), column_(column), row_(row), editable_(editable) {
        // max_ has to be set before width_, because it is the upper limit there. A maxLength of 20
        // with a width of 60 gives a window of 20 cells, and zero or negative values become 1.
        max_ = std::clamp(maxLength, 1, 2048);
        width_ = std::clamp(width, 1, max_);
        // Writing the last cell of the last row would scroll the window.
        if (row_ == AuCrt::viewHeight() && column_ + width_ > AuCrt::viewWidth() && width_ > 1) --width_;
        // Text beyond max_ is dropped here and does not come back to the caller. From now on buf_
        // is exactly max_ bytes long, and each change has to restore that length, since at() and
        // the deletions index by max_.
        buf_ = text.substr(0, max_);
        buf_.resize(max_, ' ');
        saved_ = buf_;
    }

    // One pass handles one key. The field is scrolled and drawn before the wait, so the screen
    // shows the result of the previous key, and speech stops as soon as the next key arrives.
    std::uint8_t run() {
        AuBraille::beginEdit(column_, row_);
        while (!done_) {
            scroll();
            show();
            AuBraille::showEdit(buf_, cursor_);
            std::uint8_t b = AuCrt::readKeyCode();
            SpeechState::stopSpeech();
            shift_ = platform::keyDown(platform::VK_SHIFT);
            bool ordinary = b != kExtended;
            if (!ordinary) {
                std::uint8_t code = AuCrt::readKeyCode();
                if (code == kAltQ || code == kAltW || code == kAltE) {
                    // Alt+Q/W/E: the AltGr character that follows is the key.
                    b = AuCrt::readKeyCode();
                    ordinary = true;
                } else {
                    // With Shift held the anchor is fixed before the key moves the cursor, and the
                    // end is taken afterwards. Shift+Right at position 3 gives anchor 3 and end 4,
                    // which selects one character. Further shifted keys keep the anchor and move
                    // just the end.
                    if (shift_) {
                        if (anchor_ == 0) anchor_ = cursor_;
                    } else if (code != kShiftInsert && code != kCtrlInsert) {
                        clearSelection();
                    }
                    special(code);
                    if (shift_) end_ = cursor_;
                }
            }
            if (ordinary) {
                // Copy and paste still need the selection, and the two reserved bytes are not
                // typing, so these four leave it standing. Other plain bytes drop it before they
                // act.
                if (b != kCtrlC && b != kCtrlV && b != kSpeakFieldByte && b != kIgnoredByte) clearSelection();
                plain(b);
            }
            // Set after the first key of either kind, so an arrow key is enough to keep a proposed
            // text from being replaced by the next character typed.
            firstKey_ = false;
        }
        // Redraws the field from position 1 in the current colour, which undoes any scrolling and
        // selection background before the caller goes on.
        AuCrt::moveCursor(column_, row_);
        AuCrt::writeText(buf_.data(), static_cast<std::uint16_t>(width_));
        AuCrt::moveCursor(column_, row_);
        AuBraille::endEdit();
        text_ = buf_.substr(0, static_cast<std::size_t>(lastNonBlank()));
        return result_;
    }

private:
    // Positions outside 1..max_ read as a blank. The drawing and word loops rely on this when they
    // look one past the end.
    char at(int p) const { return (p >= 1 && p <= max_) ? buf_[p - 1] : ' '; }
    // The selection covers the smaller position up to, but not including, the larger one. Zero in
    // either field means there is none.
    bool hasSelection() const { return anchor_ >= 1 && end_ >= 1; }
    void clearSelection() { anchor_ = end_ = 0; }
    void finish(std::uint8_t result) {
        result_ = result;
        done_ = true;
    }
    // Gives the length of the text without its padding, 0 for a blank field. Blanks the user typed
    // at the end cannot be told from padding and are lost.
    int lastNonBlank() const {
        std::size_t last = buf_.find_last_not_of(' ');
        return last == std::string::npos ? 0 : static_cast<int>(last) + 1;
    }

    // Moves the window as little as possible. The cursor may stand one cell past the window: with
    // width 10 and first_ 1, position 11 still fits, while position 12 makes first_ 2.
    void scroll() {
        if (cursor_ < first_) first_ = cursor_;
        if (cursor_ - first_ > width_) first_ = cursor_ - width_;
    }

    // Writes the window in runs of equally selected cells. With window 1..10, anchor 3 and end 6,
    // it writes 1-2 plain, 3-5 with the selection background and 6-10 plain. Without a selection
    // both limits are 0 and no position matches.
    void show() {
        AuCrt::moveCursor(column_, row_);
        const std::uint8_t attr = AuCrt::currentAttr();
        const int selFrom = hasSelection() ? std::min(anchor_, end_) : 0;
        const int selTo = hasSelection() ? std::max(anchor_, end_) : 0;
        int written = 0;
        int p = first_;
        while (written < width_) {
            const bool selected = p >= selFrom && p < selTo;
            int q = p;
            while (written + (q - p) < width_ && (q >= selFrom && q < selTo) == selected) ++q;
            if (selected) AuCrt::setBackground(8);
            std::string piece;
            for (int k = p; k < q; ++k) piece += at(k);
            AuCrt::writeText(piece.data(), static_cast<std::uint16_t>(piece.size()));
            // The colour goes back after each run, otherwise the following plain run would keep
            // the selection background.
            AuCrt::currentAttr() = attr;
            written += q - p;
            p = q;
        }
        // The loop ends with written equal to width_, so the clearing is skipped for fields of 80
        // cells or more.
        if (written < 80) AuCrt::clearToLineEnd();
        AuCrt::moveCursor(column_ + cursor_ - first_, row_);
    }

    // Handles the code that followed kExtended. The state of Alt is asked here because F1, Right
    // and Ctrl+F9 do something else when it is down.
    void special(std::uint8_t code) {
        const bool alt = platform::keyDown(platform::VK_MENU);
        switch (code) {
        case kF1:
            if (alt) finish(kAltF1Result);
            else sayItem();
            break;
        case kF4:
            echoOn() = !echoOn();
            SpeechState::playMessage(echoOn() ? "_FALACI" : "_FALDLG");
            break;
        case kF8: TimeSpeech::speakCurrentTime(); break;
        case kF12: openWord(); break;
        case kHome: cursor_ = 1; break;
        case kLeft:
            if (cursor_ == 1) {
                SpeechState::playErrorBeep();
            } else {
                // Left moves first and says the character it lands on, while Right says the
                // character it passes and then moves.
                --cursor_;
                SpeechState::playCharSound(static_cast<std::uint8_t>(at(cursor_)));
            }
            break;
        case kRight:
            // The cursor may reach max_ + 1, the place after the last character, and no further.
            if (cursor_ > max_) {
                SpeechState::playErrorBeep();
            } else {
                unsigned char c = static_cast<unsigned char>(at(cursor_));
                bool asciiLetter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
                // The message name ends in the character's number, so Alt+Right on 'A' plays
                // _FON65.
                if (alt && asciiLetter) SpeechState::playMessage("_FON" + std::to_string(c));
                else SpeechState::playCharSound(c);
                ++cursor_;
            }
            break;
        case kEnd: cursor_ = std::max(1, lastNonBlank() + 1); break;
        case kDelete:
            if (hasSelection()) {
                // Works for a selection made in either direction: anchor 5 and end 2 give from 2
                // and count 3. The position stays fixed while deleting, because each deletion
                // pulls the rest one cell left.
                const int from = std::min(anchor_, end_), count = std::abs(anchor_ - end_);
                cursor_ = from;
                SpeechState::playMessage("_DEL");
                for (int k = 0; k < count; ++k) deleteAt(false);
                clearSelection();
            } else {
                deleteAt(true);
            }
            break;
        case kCtrlF1: SpeechOutput::speakText(buf_); break;
        case kCtrlF4: changeSpeed(); break;
        case kCtrlF8: TimeSpeech::speakToday(); break;
        case kCtrlF9:
            if (alt) ScreenReviewer::reviewScreen();
            else finish(kCtrlF9);
            break;
        case kCtrlLeft: prevWord(); break;
        case kCtrlRight: nextWord(); break;
        case kShiftInsert: pasteField(); break;
        case kCtrlInsert: copyField(); break;
        case kBrailleRoute: routeTo(AuBraille::takeRoute()); break;
        default:
            if (code >= kAlt1 && code <= kAlt0) break;  // Alt+digits do nothing
            // A special key without a meaning here ends the edit, and its code goes back to the
            // caller, who can act on it.
            finish(code);
        }
    }

    void plain(std::uint8_t b) {
        switch (b) {
        case kCtrlC: copyField(); break;
        case kCtrlD:
            if (editable_) {
                for (int p = cursor_; p <= max_; ++p) buf_[p - 1] = ' ';
                SpeechState::playMessage("_APFCPO");
            }
            break;
        case kBackspace:
            if (cursor_ == 1) {
                SpeechState::playErrorBeep();
            } else {
                --cursor_;
                deleteAt(true);
            }
            break;
        case kTab: case kCtrlEnter: case kEnter: case kEsc: finish(b); break;
        case kCtrlK: SpeechOutput::speakText(std::to_string(cursor_)); break;
        case kCtrlS:
            if (editable_) {
                // The text from the cursor on moves to the start: "abcdef" with the cursor on 4
                // becomes "def", padded again to max_. A cursor past the end leaves an empty
                // field.
                std::string rest = cursor_ <= max_ ? buf_.substr(cursor_ - 1) : std::string();
                rest.resize(max_, ' ');
                buf_ = rest;
                cursor_ = 1;
                SpeechState::playMessage("_APICPO");
            }
            break;
        case kCtrlU:
            if (editable_) {
                // Goes back to the text as it was when this call began, already cut to max_,
                // however many changes were made since.
                buf_ = saved_;
                cursor_ = 1;
                for (int k = 0; k < 3; ++k) SpeechState::playErrorBeep();
            }
            break;
        case kCtrlV: pasteField(); break;
        case kCtrlY:
            if (editable_) {
                buf_.assign(max_, ' ');
                SpeechState::playMessage("_CPOAPA");
                cursor_ = 1;
            }
            break;
        case kCtrlBackslash: SpeechState::dialTones(buf_); break;
        case kCtrlBackspace: deleteWord(); break;
        case kSpeakFieldByte:
            SpeechState::waitUntilSilent();
            SpeechOutput::speakText(buf_);
            break;
        case kIgnoredByte: break;
        default:
            // Control bytes without a case above are dropped silently, so they cannot get into the
            // text.
            if (b >= kSpace) typeChar(b);
        }
    }

    // Inserts at the cursor and pushes the rest right. In a full field the last character falls
    // off: "abcde" with max_ 5 and X typed at 2 becomes "aXbcd".
    void typeChar(std::uint8_t c) {
        if (firstKey_ && lastNonBlank() >= cursor_) {
            // The first character typed replaces a proposed text.
            SpeechState::playClick();
            SpeechState::playClick();
            if (c >= kSpace && editable_) buf_.assign(max_, ' ');
        }
        if (!editable_) return;
        if (cursor_ > max_) {
            SpeechState::playErrorBeep();
            return;
        }
        buf_.insert(buf_.begin() + (cursor_ - 1), static_cast<char>(c));
        buf_.resize(max_);
        // The field is redrawn before the sound and before the cursor moves on, so the new
        // character is on the screen when it is heard.
        scroll();
        show();
        if (echoOn()) SpeechState::playCharSound(c);
        ++cursor_;
    }

    // Removes the character at the cursor and adds a blank at the end to keep buf_ at max_ bytes.
    // The byte is saved first because it is said after the erasure. Loops over several characters
    // pass false to avoid repeating the message.
    void deleteAt(bool withMessage) {
        if (!editable_ || cursor_ > max_) return;
        const char removed = buf_[cursor_ - 1];
        buf_.erase(cursor_ - 1, 1);
        buf_ += ' ';
        show();
        if (withMessage) SpeechState::playMessage("_DEL");
        SpeechState::playCharSound(static_cast<std::uint8_t>(removed));
    }

    // A routing key of the braille display: the cursor goes to that cell and
    // the character there is said, as a cursor key would.
    void routeTo(int p) {
        // max_ + 1 is accepted, as it is the place after the last character, where at() gives a
        // blank.
        if (p < 1 || p > max_ + 1) {
            SpeechState::playErrorBeep();
            return;
        }
        cursor_ = p;
        SpeechState::playCharSound(static_cast<std::uint8_t>(at(cursor_)));
    }

    // Says the next item from the cursor and leaves the cursor behind it, so repeated F1 reads the
    // field item by item. In "-12 abc" it first says "-12", then "abc".
    void sayItem() {
        int p = cursor_;
        while (p <= max_ && at(p) == ' ') ++p;
        if (p > max_) {
            SpeechState::playErrorBeep();
            return;
        }
        const unsigned char c = foldAscii(static_cast<unsigned char>(at(p)));
        int q = p;
        std::string item;
        if (isDigit(c) || c == '-') {
            ++q;
            while (q <= max_ && isDigit(static_cast<unsigned char>(at(q)))) ++q;
            item = buf_.substr(p - 1, q - p);
            SpeechOutput::speakText(item);
        } else if (isLetter(c)) {
            while (q <= max_ && isLetter(static_cast<unsigned char>(at(q)))) ++q;
            item = buf_.substr(p - 1, q - p);
            // Case is folded for this test, so "html" is spelled just like "HTML". W and Y are not
            // in the list, and a word containing either is spoken whole.
            bool onlyConsonants = true;
            for (unsigned char x : item)
                if (!std::strchr("BCDFGHJKLMNPQRSTVXZ", foldAscii(x)) || x == 0) onlyConsonants = false;
            // A word without vowels is spelled.
            if (onlyConsonants) SpeechState::spellText(item);
            else SpeechOutput::speakText(item);
        } else {
            q = p + 1;
            SpeechState::spellText(std::string(1, static_cast<char>(c)));
        }
        cursor_ = q;
    }

    // A run of digits is a stop of its own: from 1 in "abc12 x" the cursor goes to 4, then to 7.
    // Any other character is passed together with the letters after it.
    void nextWord() {
        int p = cursor_;
        if (at(p) != ' ' && p <= max_) {
            if (isDigit(static_cast<unsigned char>(at(p)))) {
                while (p <= max_ && isDigit(static_cast<unsigned char>(at(p)))) ++p;
            } else {
                ++p;
                while (p <= max_ && isLetter(static_cast<unsigned char>(at(p)))) ++p;
            }
        }
        while (p <= max_ && at(p) == ' ') ++p;
        if (p > max_) {
            // With no further word the cursor goes just behind the text, which may be to the left
            // of where it stood in the padding. deleteWord has to allow for that.
            cursor_ = lastNonBlank() + 1;
            SpeechState::playErrorBeep();
        } else {
            cursor_ = p;
            SpeechState::playClick();
        }
    }

    // Mirrors nextWord: blanks to the left are passed first, then a run of digits, or one
    // character with the letters before it. From 6 in "abc12" it goes to 4, then to 1.
    void prevWord() {
        int p = cursor_;
        while (p > 1 && at(p - 1) == ' ') --p;
        if (p <= 1) {
            cursor_ = 1;
            SpeechState::playErrorBeep();
            return;
        }
        if (isDigit(static_cast<unsigned char>(at(p - 1)))) {
            while (p > 1 && isDigit(static_cast<unsigned char>(at(p - 1)))) --p;
        } else {
            --p;
            while (p > 1 && isLetter(static_cast<unsigned char>(at(p - 1)))) --p;
        }
        cursor_ = p;
        SpeechState::playClick();
    }

    // Finds the start of the word and the start of the next one and deletes what lies between,
    // blanks included. "abc def" with the cursor on 2 gives start 1 and stop 5, so four characters
    // go and "def" remains.
    void deleteWord() {
        if (cursor_ > 1 && at(cursor_ - 1) != ' ') prevWord();
        const int start = cursor_;
        nextWord();
        const int stop = cursor_;
        prevWord();
        cursor_ = start;
        // When only padding follows, stop can be smaller than start. The count is then negative
        // and nothing is deleted.
        for (int k = 0; k < stop - start; ++k) deleteAt(k == 0);
    }

    // A selection is copied exactly as it is, while the whole field is copied without padding and
    // with a line end.
    void copyField() {
        if (hasSelection()) {
            const int from = std::min(anchor_, end_), to = std::max(anchor_, end_);
            AuCrt::copyToClipboard(buf_.substr(from - 1, to - from));
        } else {
            AuCrt::copyToClipboard(buf_.substr(0, static_cast<std::size_t>(lastNonBlank())) + "\r\n");
        }
    }

    // The clipboard text replaces the selection, or is inserted at the cursor when there is none.
    // With "abcdef", anchor 3, end 5 and "XY" in the clipboard, head "ab" and tail "ef" give
    // "abXYef".
    void pasteField() {
        std::string clip(static_cast<std::size_t>(max_) + 1, '\0');
        AuCrt::pasteFromClipboard(clip.data(), clip.size());
        clip.resize(std::strlen(clip.c_str()));
        // A field holds one line, so the text is cut at its first line end, and the one copyField
        // adds is left out again.
        if (auto stop = clip.find_first_of("\r\n"); stop != std::string::npos) clip.resize(stop);
        // Pasting as the first key replaces a proposed text, as typing does.
        if (firstKey_) {
            SpeechState::playClick();
            SpeechState::playClick();
            buf_.assign(max_, ' ');
        }
        int from = cursor_, to = cursor_;
        if (hasSelection()) {
            from = std::min(anchor_, end_);
            to = std::max(anchor_, end_);
        }
        cursor_ = from;
        std::string head = buf_.substr(0, std::min<std::size_t>(from - 1, buf_.size()));
        std::string tail = to - 1 < max_ ? buf_.substr(to - 1) : std::string();
        buf_ = head + clip + tail;
        // What no longer fits is cut from the end and a shorter text is padded, so buf_ is max_
        // bytes again.
        buf_.resize(max_, ' ');
        // The pasted part becomes the selection while the cursor stays at its start.
        anchor_ = from;
        end_ = from + static_cast<int>(clip.size());
        if (shift_) end_ = cursor_;
    }

    void openWord() {
        int p = std::min(cursor_, max_);
        // One step back, so that a cursor standing just behind a word still finds it.
        if (at(p) == ' ' && p > 1) --p;
        int a = p, b = p;
        while (a > 1 && at(a - 1) != ' ') --a;
        while (b <= max_ && at(b) != ' ') ++b;
        std::string word = at(p) == ' ' ? std::string() : buf_.substr(a - 1, b - a);
        const char* strip = "(*-.<=>[_{\"";
        while (!word.empty() && std::strchr(strip, word.front())) word.erase(0, 1);
        while (!word.empty() && std::strchr(strip, word.back())) word.pop_back();
        if (word.empty()) SpeechState::playErrorBeep();
        else OpenAddress::openAddress(word);
    }

    void changeSpeed() {
        SpeechState::playMessage("_VELOC");
        std::uint8_t k = readKeySpoken();
        while (AuCrt::keyWaiting()) k = readKeySpoken();
        if (k == kEsc || k == kEnter) return;
        // The folder is asked for before speech ends, so the restart uses the same messages. The
        // key '4' starts speech with speed 4.
        const std::string folder = SpeechStartup::currentMessagesFolder();
        SpeechStartup::endSpeech();
        SpeechStartup::startSpeech(int(k) - '0', folder);
    }

    std::string& text_;
    std::string buf_, saved_;
    int column_, row_, max_ = 1, width_ = 1;
    bool editable_;
    // cursor_ and first_ are positions in the text, not screen columns. The column on screen is
    // column_ + cursor_ - first_.
    int cursor_ = 1, first_ = 1, anchor_ = 0, end_ = 0;
    bool firstKey_ = true, shift_ = false, done_ = false;
    std::uint8_t result_ = ' ';
};

}  // namespace

void reset() { platform::renewState<State>(); }

bool& echoOn() { return state().echoOn; }

std::uint8_t editLine(std::string& text, int column, int row, int maxLength, int width, bool editable) {
    return Editor(text, column, row, maxLength, width, editable).run();
}

std::uint8_t editToRightEdge(std::string& text, int column, int row, int maxLength, bool editable) {
    // With 80 columns and column 1 this gives 78 cells, which leaves room for the cursor to stand
    // behind the last one. Close to the edge the result can drop below 1, and the editor raises it
    // to 1.
    return editLine(text, column, row, maxLength, AuCrt::viewWidth() - column - 1, editable);
}

// Starts where the screen cursor stands. The string is cleared first, so what it held before is
// not offered as a proposed text.
void readLine(std::string& text) {
    text.clear();
    const int column = AuCrt::cursorColumn(), row = AuCrt::cursorRow();
    if (editToRightEdge(text, column, row, 255, true) == KeyCodes::kEsc) {
        AuCrt::moveCursor(column, row);
        // After Esc the string still holds what was typed, and its length tells how many cells to
        // blank. It is therefore cleared last.
        const std::string blanks(text.size(), ' ');
        AuCrt::writeText(blanks.data(), static_cast<std::uint16_t>(blanks.size()));
        AuCrt::moveCursor(column, row);
        text.clear();
    }
    std::cout << "\r\n" << std::flush;
}

// Waits for the key before it stops speech, so a prompt goes on until the user answers, and the
// key's own sound is not cut off.
std::uint8_t readKeySpoken() {
    const std::uint8_t b = AuCrt::readKeyCode();
    SpeechState::stopSpeech();
    SpeechState::playCharSound(b);
    return b;
}

}  // namespace LineEditor
