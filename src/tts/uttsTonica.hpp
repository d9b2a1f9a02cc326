// Where a Portuguese word carries its stress, found from its spelling.
#pragma once

#include <string>

namespace uttsTonica {

// 1-based position of the stressed vowel, 0 when the word has none.
int StressPosition(const std::string& word);
// Short words and a few function words are spoken without stress.
bool IsUnstressedWord(const std::string& word);

}  // namespace uttsTonica
