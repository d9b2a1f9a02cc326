// From the pattern list to the phoneme list: exceptions, stress, rules,
// pauses for punctuation and the linking of a final r or s to a vowel.
#pragma once

#include <string>
#include <vector>

namespace uttsPortug {

using Lines = std::vector<std::string>;

// word is upper case; appends the word's phoneme lines and its word-end line.
void ApplyRules(const std::string& word, int stressPosition, Lines& list);
void PauseMarker(char c, Lines& list);
void ApplyLiaison(Lines& list);
// Pattern lines "ppp|token" to phoneme lines.
Lines Transcribe(const Lines& patternList);

}  // namespace uttsPortug
