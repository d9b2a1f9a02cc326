// Text normalisation for the built-in Portuguese voice: numbers, symbols,
// abbreviations and vowel-less letter runs become Portuguese words.
// All text is Windows-1252; positions are 1-based, as the callers count them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace uttsPreproc {

struct TAbreviatura {
    std::string abbreviation;  // upper case
    std::string expansion;
};

// The table's fixed capacity; lines of the file beyond it are ignored.
constexpr std::size_t MaxAbbreviations = 2000;

std::string NormalizeText(const std::string& text);
std::string ReadNumber(const std::string& text, std::size_t& position);
std::string CardinalWords(std::uint64_t value);  // value below 10^15
std::string GroupWords(const std::string& digits);  // three digit characters
std::string OrdinalWords(std::uint64_t value, char gender);  // 'm' or 'f'
std::string CharName(char c);
std::string ReadLetters(const std::string& text, std::size_t& position);

bool LoadAbbreviations(const std::string& file);
std::string FindAbbreviation(const std::string& word);
std::size_t AbbreviationCount();
// Forgets the abbreviations loaded.
void reset();

// Windows-1252 character classes and case mapping shared by the front end.
bool isLetter(unsigned char c);
bool isConsonant(unsigned char c);
unsigned char upperChar(unsigned char c);
unsigned char lowerChar(unsigned char c);
std::string upperCase(std::string text);
std::string lowerCase(std::string text);
// Blanks and control characters removed at both ends.
std::string trim(const std::string& text);
// A UTF-8 literal of our own tables in the program's Windows-1252.
std::string w1252(const char* utf8);

}  // namespace uttsPreproc
