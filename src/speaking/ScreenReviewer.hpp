// Reading the console window's contents by keys, without changing them.
#pragma once

#include <string>

namespace ScreenReviewer {

// Runs the review loop until Esc.
void reviewScreen();
// The text of the last search, kept between uses.
std::string& searchText();
// Back to program start: no search text, the review position at the top.
void reset();

}  // namespace ScreenReviewer
