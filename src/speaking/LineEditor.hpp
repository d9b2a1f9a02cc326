// The speaking line editor and the single-key read with spoken echo.
#pragma once

#include <cstdint>
#include <string>

namespace LineEditor {

// Echo of typed characters (on at start).
bool& echoOn();
// Back to program start: echo on.
void reset();

// Edits text in place in a field at (column, row), 1-based; returns the key
// byte that ended editing. The text comes back without trailing blanks.
std::uint8_t editLine(std::string& text, int column, int row, int maxLength, int width, bool editable);
std::uint8_t editToRightEdge(std::string& text, int column, int row, int maxLength, bool editable);
// The plain line reader (Esc empties the answer), ends the line.
void readLine(std::string& text);
// One key byte, spoken; for a special key 0, with the code left in the queue.
std::uint8_t readKeySpoken();

}  // namespace LineEditor
