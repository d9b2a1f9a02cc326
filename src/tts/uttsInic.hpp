// The letter-to-phoneme rule table of the built-in voice and the loading of
// the lexicon (rules and exceptions) it is used with.
#pragma once

#include <string>
#include <vector>

namespace uttsInic {

struct TRegra {
    std::string left;       // read from right to left, at most 5 characters
    std::string graphemes;  // never empty in a loaded rule
    std::string right;      // at most 5 characters
    std::string output;     // at most 20 characters, "&" between phonemes
};

bool LoadLexicon(const std::string& rulesFile, const std::string& exceptionsFile);
bool LoadRules(const std::string& file);
void FreeRules();
// The rules whose first grapheme is c, in file order (none below code 32).
const std::vector<TRegra>& RulesFor(unsigned char c);
std::size_t RuleCount();
// Forgets the rules loaded.
void reset();

}  // namespace uttsInic
