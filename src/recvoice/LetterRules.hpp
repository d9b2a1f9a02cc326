// Written Portuguese to the phonetic string the diphone player speaks:
// text preparation, word cutting, the exception dictionary, the stress mark
// (an upper-case vowel) and the context-sensitive letter-to-sound rules.
#pragma once

#include <cstddef>
#include <string>

namespace LetterRules {

constexpr std::size_t maxExceptions = 15000;
constexpr std::size_t maxWordLength = 255;

// Each loader starts from empty. False when the file cannot be read.
bool loadLetterRules(const std::string& path);
bool loadLetterExceptions(const std::string& path);
void freeLetterRules();

// Windows-1252 in; per word a "[...]" group of rule outputs joined by "/".
// Empty for a text without words.
std::string textToPhonetic(const std::string& text);

// How many rules and exceptions are loaded (for the tools' messages).
std::size_t ruleCount();
std::size_t exceptionCount();

// Forgets the rules and exceptions loaded.
void reset();

}  // namespace LetterRules
