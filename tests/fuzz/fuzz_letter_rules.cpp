// The recorded voice's letter rules and exceptions, then a text through
// them. Input: rules, separator, exceptions, separator, text.
#include "FuzzSupport.hpp"

#include "recvoice/LetterRules.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::freshStart();
    const auto p = fuzz::parts(data, size, 3);
    LetterRules::loadLetterRules(fuzz::write("regras.rgr", p[0]));
    LetterRules::loadLetterExceptions(fuzz::write("portug.exc", p[1]));
    LetterRules::textToPhonetic(p[2]);
    return 0;
}
