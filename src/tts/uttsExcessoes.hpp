// Whole-word substitutes for words whose spelling the rules cannot read.
#pragma once

#include <cstddef>
#include <string>

namespace uttsExcessoes {

struct palavra_alias {
    std::string palavra;  // upper case
    std::string alias;    // upper case
};

constexpr std::size_t MaxExceptions = 15000;

bool LoadExceptions(const std::string& file);
void ClearExceptions();
// Replaces word by its substitute; a final S or M may be stripped to find the
// stem, and is added back after the substitute. Unchanged when nothing fits.
void FindException(std::string& word);
std::size_t ExceptionCount();
// Forgets the table loaded.
void reset();

}  // namespace uttsExcessoes
