/*
 * Lets the user walk over the text on the screen with the keyboard and hear it, without changing
 * it. reviewScreen places the review position at the screen cursor and runs a loop: each key moves
 * the position or starts a reading, then correct() brings the position back into range before the
 * next key. Most reading goes through readRange, which speaks whole rows when the synthesizer is
 * active and otherwise goes word by word through readWordAt. Position and search text are module
 * state, so the helpers change them directly. The screen cursor returns to its old place at the
 * end.
 */
#include "ScreenReviewer.hpp"

#include "SpeechOutput.hpp"
#include "console/AuBraille.hpp"
#include "console/AuCrt.hpp"
#include "console/KeyCodes.hpp"
#include "platform/base/ModuleState.hpp"
#include "speech/SpeechState.hpp"

#include <algorithm>
#include <cstring>

namespace ScreenReviewer {

namespace {

using AuCrt::screenColumns;
using namespace KeyCodes;

// Review position: row 1..screenRows, column 1..81 (81 just after the row).
struct Review {
    int row = 1, column = 1;
};

// reviewScreen sets pos anew at each entry, so what carries over to a later review is the search
// text.
struct State {
    Review pos;
    std::string searchText;  // kept from one review to the next
};

State& state() { return platform::moduleState<State>(reset); }
Review& pos() { return state().pos; }

// Takes the row first, while AuCrt::charAt takes the column first. Outside the screen it gives a
// blank, which lets callers ask for column 81 or 0.
unsigned char cell(int row, int column) {
    if (row < 1 || row > AuCrt::screenRows || column < 1 || column > screenColumns) return ' ';
    return static_cast<unsigned char>(AuCrt::charAt(column, row));
}

// Gives 0 outside the screen, with the same swap of arguments as in cell().
std::uint8_t attrOf(int row, int column) {
    if (row < 1 || row > AuCrt::screenRows || column < 1 || column > screenColumns) return 0;
    return AuCrt::attrAt(column, row);
}

bool isWordChar(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    constexpr const char* accented = "\xE0\xE1\xE2\xE3\xE7\xE9\xEA\xED\xF1\xF3\xF4\xF5\xFA"
                                     "\xC0\xC1\xC2\xC3\xC7\xC9\xCA\xCD\xD1\xD3\xD4\xD5\xDA";
    // strchr also finds the closing zero of its list, so byte 0 has to be ruled out first.
    return c != 0 && std::strchr(accented, c) != nullptr;
}

// Only capitals count here: HTML is spelled, while Html is read as a word.
bool isConsonant(unsigned char c) { return c != 0 && std::strchr("BCDFGHJKLMNPQRSTVWXYZ", c) != nullptr; }

bool isDelimiter(unsigned char c) { return c == '!' || c == ':' || c == '?' || c == '|' || (c >= 176 && c <= 223); }

void beepClickBeep() {
    SpeechState::playErrorBeep();
    SpeechState::playClick();
    SpeechState::playErrorBeep();
}

// Puts the column just after the last character that is not blank: 1 on a blank row, 81 on a full
// one.
void goToLineEnd() {
    int last = 0;
    for (int c = 1; c <= screenColumns; ++c)
        if (cell(pos().row, c) != ' ') last = c;
    pos().column = last + 1;
}

// Reads one word from the review position and leaves the column on the first cell behind it.
// Callers loop on this, so each path has to move the column forward.
void readWordAt() {
    int& col = pos().column;
    const int row = pos().row;
    while (col < screenColumns && cell(row, col) == ' ') ++col;
    if (col >= screenColumns) {
        // Column 80 is not read: the review goes past the row's end, or the
        // caller's loop would find the same cell again for ever.
        col = screenColumns + 1;
        return;
    }
    std::string word;
    // The first character is taken whatever it is, and word characters follow. "(abc)" is
    // therefore read as "(abc", and the ")" comes with the next call.
    do {
        AuCrt::moveCursor(col, row);
        word += static_cast<char>(cell(row, col));
        ++col;
    } while (col <= screenColumns && isWordChar(cell(row, col)));
    if (word.size() == 1) {
        // A run of one repeated character is said three times at most.
        const unsigned char c = static_cast<unsigned char>(word[0]);
        // For "-----" the count is 5: the word stops growing at "---", the column passes all five,
        // and three clicks tell that there were more than three.
        int count = 1;
        while (col <= screenColumns && cell(row, col) == c) {
            if (word.size() < 3) word += static_cast<char>(c);
            ++count;
            ++col;
        }
        SpeechOutput::speakText(word);
        if (count > 3)
            for (int k = 0; k < 3; ++k) SpeechState::playClick();
        return;
    }
    bool consonantsOnly = true;
    for (unsigned char c : word)
        if (!isConsonant(c)) consonantsOnly = false;
    if (consonantsOnly) SpeechState::spellText(word);
    else SpeechOutput::speakText(word);
}

// Reads from firstColumn of the first row to lastColumn of the last one, with rows between them
// read whole. With keep the review position returns to where it was, otherwise it follows the
// reading.
void readRange(int firstRow, int firstColumn, int lastRow, bool keep, int lastColumn) {
    // An empty range on one row is an error. Reading the part before the position from column 1
    // gives lastColumn 0 and ends here.
    if (firstRow == lastRow && lastColumn < firstColumn) {
        SpeechState::playErrorBeep();
        return;
    }
    const Review remembered = pos();
    pos().column = firstColumn;
    for (int r = firstRow; r <= lastRow; ++r) {
        pos().row = r;
        // Only the last row ends at lastColumn. That may be 0 after a longer range, and then the
        // row has nothing to read.
        const int end = r == lastRow ? lastColumn : screenColumns;
        if (SpeechState::state().synthActive) {
            std::string text;
            if (pos().column <= end) {
                const std::string line = AuCrt::rowText(r);
                const auto from = static_cast<std::size_t>(pos().column - 1);
                text = line.substr(std::min(from, line.size()), static_cast<std::size_t>(end - pos().column + 1));
                text.resize(static_cast<std::size_t>(end - pos().column + 1), ' ');  // column 81 reads as a blank
            }
            SpeechOutput::speakText(text);
        } else {
            // A waiting key stops the reading between two words. The key is not taken here, so the
            // review loop still gets it as the next command.
            while (pos().column <= end && !AuCrt::keyWaiting()) {
                readWordAt();
                while (pos().column <= end && cell(r, pos().column) == ' ') ++pos().column;
            }
        }
        // Checked after each row too, as the synthesizer branch hands over a whole row at once. An
        // interrupted row gets no click.
        if (AuCrt::keyWaiting()) break;
        pos().column = 1;
        SpeechState::playClick();
    }
    SpeechState::isSpeaking();
    // A range that runs to the row's end leaves the position behind the last character of the row
    // reached. This has to come before the next line, which overrides it when keep is set.
    if (lastColumn >= screenColumns) goToLineEnd();
    if (keep) pos() = remembered;
}

void readRow() { readRange(pos().row, 1, pos().row, true, screenColumns); }

// A field is the stretch around the position with one attribute and no delimiter. On a delimiter
// at column 10 both loops stop at once, giving start 11 and end 9, and readRange answers such an
// empty range with the error sound.
void fieldBounds(int& start, int& end) {
    const std::uint8_t a = attrOf(pos().row, pos().column);
    int l = pos().column;
    while (l >= 1 && attrOf(pos().row, l) == a && !isDelimiter(cell(pos().row, l))) --l;
    start = l + 1;
    int r = pos().column;
    while (r <= screenColumns && attrOf(pos().row, r) == a && !isDelimiter(cell(pos().row, r))) ++r;
    end = r - 1;
}

void nextField() {
    int start, end;
    fieldBounds(start, end);
    // Skips the one cell that ended the field: a field in 5..12 leads to 14. From a delimiter at
    // 10, end is 9 and the column becomes 11.
    pos().column = end + 2;
    if (pos().column > screenColumns) goToLineEnd();
    else SpeechState::playClick();
}

// Words are separated by blanks alone here, so "a-b" is one word, unlike in readWordAt.
void previousWord() {
    int& col = pos().column;
    --col;
    while (col >= 1 && cell(pos().row, col) == ' ') --col;
    if (col < 1) {
        SpeechState::playErrorBeep();
        col = 1;
        return;
    }
    --col;
    while (col >= 1 && cell(pos().row, col) != ' ') --col;
    // A word starting in column 1 gives the error sound as a sign that the row begins here, though
    // the move succeeds. The step forward below brings the column from 0 back to 1.
    if (col < 1) SpeechState::playErrorBeep();
    else SpeechState::playClick();
    ++col;
}

// Leaves the rest of the current word, then the blanks. Without another word on the row it goes
// behind the last character and does not continue on the next row.
void nextWord() {
    int& col = pos().column;
    while (col < 81 && cell(pos().row, col) != ' ') ++col;
    while (col < 81 && cell(pos().row, col) == ' ') ++col;
    if (col >= 81) {
        SpeechState::playErrorBeep();
        goToLineEnd();
    } else {
        SpeechState::playClick();
    }
}

bool asciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Scans from the top left forwards or from the bottom right backwards, so the second case finds
// the last letter on the screen. The row is read whole and the position stays on the letter.
// Without letters the current row is read.
void firstLetter(bool fromTop) {
    for (int i = 0; i < AuCrt::screenRows; ++i) {
        const int r = fromTop ? 1 + i : AuCrt::screenRows - i;
        for (int j = 0; j < screenColumns; ++j) {
            const int c = fromTop ? 1 + j : screenColumns - j;
            if (asciiLetter(cell(r, c))) {
                pos() = {r, c};
                readRow();
                return;
            }
        }
    }
    readRow();
}

void sayPosition() { SpeechOutput::speakText(std::to_string(pos().row) + " " + std::to_string(pos().column)); }

void copyScreen() {
    std::string text;
    text.reserve(3280);
    for (int r = 1; r <= AuCrt::screenRows; ++r) text += AuCrt::rowText(r) + "\r\n";
    AuCrt::copyToClipboard(text);
}

// Takes two digits for the row and two for the column: 0512 means row 5, column 12.
void goToLineAndColumn() {
    SpeechOutput::speakText("Entre linha e coluna");
    int digits[4];
    for (int& d : digits) {
        const std::uint8_t k = AuCrt::readKeyCode();
        if (k < '0' || k > '9') {
            SpeechState::playErrorBeep();
            SpeechState::playErrorBeep();
            return;
        }
        SpeechState::playCharSound(k);
        d = k - '0';
    }
    // The position changes only after four valid digits, so a wrong key leaves it alone. Values
    // such as 00 or 99 are accepted here and put right by correct().
    pos().row = 10 * digits[0] + digits[1];
    pos().column = 10 * digits[2] + digits[3];
}

// Searches downwards from the screen cursor, which the review loop has set to the review position.
// It does not start again at the top, capitals and small letters differ, and an empty search text
// counts as not found.
void findNext() {
    const std::string& wanted = searchText();
    const int fromRow = AuCrt::cursorRow(), fromColumn = AuCrt::cursorColumn();
    for (int r = fromRow; r <= AuCrt::screenRows && !wanted.empty(); ++r) {
        std::string line = AuCrt::rowText(r);
        // The search begins after the cursor's column.
        if (r == fromRow)
            for (int c = 0; c < fromColumn && c < screenColumns; ++c) line[c] = '\0';
        if (auto hit = line.find(wanted); hit != std::string::npos) {
            pos() = {r, static_cast<int>(hit) + 1};
            SpeechState::playClick();
            return;
        }
    }
    SpeechState::playErrorBeep();
    SpeechState::playErrorBeep();
}

// Builds the stored search text key by key, with each character said. The old text is gone as soon
// as the question is asked, and Esc keeps what was typed so far without searching.
void search() {
    SpeechOutput::speakText("Qual texto");
    std::string& text = searchText();
    text.clear();
    for (;;) {
        const std::uint8_t k = AuCrt::readKeyCode();
        if (k == kEsc) return;
        if (k == kEnter) break;
        if (k == kBackspace) {
            if (!text.empty()) {
                SpeechState::playMessage("_DEL");
                SpeechState::playCharSound(static_cast<std::uint8_t>(text.back()));
                text.pop_back();
            }
            continue;
        }
        text += static_cast<char>(k);
        SpeechState::playCharSound(k);
    }
    findNext();
}

// Two letters choose a reading: the first says which part, the second how much. With T as second
// letter the position follows the reading, with L and C it stays. "FL" at column 20 reads from 20
// to the row's end.
void readingCommand(std::uint8_t firstKey) {
    auto upper = [](std::uint8_t c) { return static_cast<char>((c >= 'a' && c <= 'z') ? c - 32 : c); };
    char where = upper(firstKey);
    const char what = upper(AuCrt::readKeyCode());
    if (!std::strchr("ITLF", where) || !std::strchr("TLC", what)) {
        beepClickBeep();
        return;
    }
    // L as first letter means the same as T, so "LL" and "TL" both read the whole row.
    if (where == 'L') where = 'T';
    const int row = pos().row, col = pos().column;
    // The bounds are worked out just for C, and start as the position itself.
    int fieldStart = col, fieldEnd = col;
    if (what == 'C') fieldBounds(fieldStart, fieldEnd);
    switch (where) {
    case 'I':
        if (what == 'T') readRange(1, 1, row, false, col - 1);
        else if (what == 'L') readRange(row, 1, row, true, col - 1);
        else readRange(row, fieldStart, row, true, col);
        break;
    case 'T':
        if (what == 'T') readRange(1, 1, AuCrt::screenRows, false, screenColumns);
        else if (what == 'L') readRange(row, 1, row, true, screenColumns);
        else readRange(row, fieldStart, row, true, fieldEnd);
        break;
    case 'F':
        if (what == 'T') readRange(row, col, AuCrt::screenRows, false, screenColumns);
        else if (what == 'L') readRange(row, col, row, true, screenColumns);
        else readRange(row, col, row, true, fieldEnd);
        break;
    }
}

// Says the character to the left and moves there. At column 1 the column becomes 0, which
// correct() turns back into 1.
void backspace() {
    if (pos().column > 1) SpeechState::playCharSound(cell(pos().row, pos().column - 1));
    else SpeechState::playErrorBeep();
    --pos().column;
}

void extended(std::uint8_t code) {
    switch (code) {
    case kF1:
        // With the synthesizer active, a key already waiting skips this word, so keys pressed
        // quickly are not held up by speech.
        if (!(SpeechState::state().synthActive && AuCrt::keyWaiting())) readWordAt();
        if (pos().column >= screenColumns) {
            SpeechState::playClick();
            goToLineEnd();
        }
        break;
    case kCtrlF1: {
        int start, end;
        fieldBounds(start, end);
        readRange(pos().row, start, pos().row, true, end);
        break;
    }
    case kF5: search(); break;
    case kCtrlF5: findNext(); break;
    case kF6: goToLineAndColumn(); break;
    case kHome: pos().column = 1; break;
    case kEnd: goToLineEnd(); break;
    case kUp:
        // The row is changed first and tested afterwards, so it must be put back before anything
        // reads the screen with it.
        --pos().row;
        pos().column = 1;
        if (pos().row < 1) {
            SpeechState::playErrorBeep();
            pos().row = 1;
        } else {
            readRow();
        }
        break;
    case kDown:
        ++pos().row;
        pos().column = 1;
        SpeechState::playClick();
        if (pos().row > AuCrt::screenRows) {
            SpeechState::playErrorBeep();
            pos().row = AuCrt::screenRows;
        } else {
            readRow();
        }
        break;
    case kPageUp:
        pos() = {1, 1};
        readRow();
        break;
    case kPageDown:
        pos() = {AuCrt::screenRows, 1};
        readRow();
        break;
    case kLeft: backspace(); break;
    case kRight:
        // Says the character under the position and then moves on, the opposite order to Left.
        // Column 81 is said as a blank.
        if (pos().column <= 81) SpeechState::playCharSound(cell(pos().row, pos().column));
        else SpeechState::playErrorBeep();
        ++pos().column;
        break;
    case kCtrlLeft: previousWord(); break;
    case kCtrlRight: nextWord(); break;
    case kCtrlPageUp: firstLetter(true); break;
    case kCtrlPageDown: firstLetter(false); break;
    case kBrailleRoute:
        // A routing key of the braille display: that column, its character said.
        if (const int column = AuBraille::takeRoute(); column >= 1) {
            pos().column = column;
            SpeechState::playCharSound(cell(pos().row, column));
        } else {
            SpeechState::playErrorBeep();
        }
        break;
    default: beepClickBeep();
    }
}

// Out-of-range positions come back with the error sound.
void correct() {
    if (pos().column < 1) {
        SpeechState::playErrorBeep();
        pos().column = 1;
    }
    // Column 81 is a valid place, but going beyond it leads back to 80: Right at 81 gives 82 and
    // ends on the last cell.
    if (pos().column > 81) {
        SpeechState::playErrorBeep();
        pos().column = 80;
    }
    if (pos().row < 1) {
        SpeechState::playErrorBeep();
        pos().row = 1;
    }
    if (pos().row > AuCrt::screenRows) {
        SpeechState::playErrorBeep();
        pos().row = AuCrt::screenRows;
    }
}

}  // namespace

void reset() { platform::renewState<State>(); }

// Hands out the stored string itself, so search() edits it in place and findNext() sees the
// result.
std::string& searchText() { return state().searchText; }

// Runs until Esc, with one error sound at the start and two at the end to tell the user which mode
// is on.
void reviewScreen() {
    SpeechState::playErrorBeep();
    const int entryRow = AuCrt::cursorRow(), entryColumn = AuCrt::cursorColumn();
    pos() = {entryRow, entryColumn};
    bool leave = false;
    AuBraille::beginReview();
    while (!leave) {
        // Set again on each pass because reading words moves the screen cursor, and findNext()
        // starts from it.
        AuCrt::moveCursor(pos().column, pos().row);
        AuBraille::showReview(pos().row, pos().column);
        const std::uint8_t k = AuCrt::readKeyCode();
        if (k == kExtended) {
            extended(AuCrt::readKeyCode());
        } else if (k == kEsc) {
            leave = true;
        } else if (k == kEnter) {
            // May go below the last row. correct() then brings it back with the error sound.
            ++pos().row;
            pos().column = 1;
            SpeechState::playClick();
        } else if (k == kSpace) {
            readRow();
        } else if (k == kBackspace) {
            backspace();
        } else if (k == kTab) {
            nextField();
        } else if (k == kCtrlC) {
            copyScreen();
        } else if (k == kCtrlK || k == kCtrlL) {
            sayPosition();
        } else if (asciiLetter(k)) {
            readingCommand(k);
        } else {
            beepClickBeep();
        }
        // Runs after each key, so the commands may step outside the screen by themselves and the
        // next pass still starts from a valid position.
        correct();
    }
    AuBraille::endReview();
    SpeechState::playErrorBeep();
    SpeechState::playErrorBeep();
    AuCrt::moveCursor(entryColumn, entryRow);
}

}  // namespace ScreenReviewer
