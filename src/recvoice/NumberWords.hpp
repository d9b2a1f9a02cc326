// Numbers spoken as Portuguese words, one recording a word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace NumberWords {

constexpr std::size_t numberBufferSize = 30000;

// value >= 0; the result may end with a blank ("mil ").
std::string numberToWords(std::int32_t value);

// Plays each blank-separated word from its recording in the letters
// directory, joined into one sound; with `feminine` a last "um" or "dois"
// is spoken "uma" or "duas". Returns after the sound has been played.
void playNumberWords(const std::string& words, bool feminine);

// The recording a word is played from: "_" and the word, cut to 8.
std::string recordingName(std::string word, bool feminineLast);

}  // namespace NumberWords
