// espeak-ng's Brazilian Portuguese transcription of a word, rewritten in the
// phoneme set of our rules so that the two can be compared name by name.
#pragma once

#include <string>
#include <vector>

namespace espeakref {

// Once per process (espeak-ng hangs when initialised twice).
bool start();
// espeak-ng's own phoneme names of a UTF-8 text, stress marks included.
std::vector<std::string> rawPhonemes(const std::string& utf8);
// The same word in our names: nasal codas folded into nasal vowels,
// diphthongs split, the final s and r as s2 and r2. Names we do not know
// are kept with a leading "?".
std::vector<std::string> ourNames(const std::vector<std::string>& raw);
// Converts a whole text the way the benchmark measures it; the phoneme text.
std::string textToPhonemes(const std::string& utf8);

}  // namespace espeakref
