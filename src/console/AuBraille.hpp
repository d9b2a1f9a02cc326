// What the braille display shows, and what its keys do. While the line
// editor reads a line: its prompt and the line, with the cursor where the
// editing goes on. While the screen reviewer runs: the row under review with
// the cursor on the reviewed column. Otherwise: the last line written.
// A text longer than the display is shown a display's width at a time.
#pragma once

#include <string>

namespace AuBraille {

// At the window's creation: connects unless [BRAILLE] LINHA begins with N.
void start();
// At exit: the display goes back to BRLTTY.
void stop();
// From the message pumps: the display's keys into the key queue, panning,
// and the content written again after a reconnection.
void poll();

// The console wrote on a row; `row` is its text.
void lineWritten(const std::string& row);
const std::string& lastLine();

// The line editor's field at (column, row) of the view: the text left of
// it on that row is the prompt, or else the last line written.
void beginEdit(int column, int row);
void showEdit(const std::string& line, int cursor);  // cursor 1-based in line
void endEdit();

void beginReview();
void showReview(int row, int column);  // 1-based, absolute
void endReview();

// After a routing key (KeyCodes::kBrailleRoute): the editor's position or
// the reviewer's column the key asked for; 0 when it fell outside (on the
// prompt) or none is waiting.
int takeRoute();

void reset();

}  // namespace AuBraille
