// A text of every accented letter Portuguese and its neighbours write (small
// and capital), ç, and the Windows-1252 quotes, dashes and ellipsis: as the
// program holds it (Windows-1252) and as a voice must get it (UTF-8). The
// Windows-1252 form is made here from the UTF-8 by a table of these
// characters alone, so neither form comes from the program's converters.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace accented {

// No sentence ends inside it: a voice that cuts texts after sentences takes it whole.
inline const std::string& utf8() {
    static const std::string text =
        "Ação, pães, avó, avô, você, café, índio, útil, Ângela, Érica, Ônibus, Úrsula, Ítalo, lingüiça, "
        "ÀS VEZES, MÃES, PÕES, áâäà éêèë íîïì óôõöò úûüù ç ñ ÁÂÄÀ ÉÊÈË ÍÎÏÌ ÓÔÕÖÒ ÚÛÜÙ Ç Ñ, "
        "“aspas” ‘simples’ – meia — longa…";
    return text;
}

inline std::string cp1252(const std::string& utf8Text) {
    struct Mark {
        const char* utf8;
        char byte;
    };
    static const Mark marks[] = {{"“", '\x93'}, {"”", '\x94'}, {"‘", '\x91'}, {"’", '\x92'},
                                 {"–", '\x96'}, {"—", '\x97'}, {"…", '\x85'}};
    std::string out;
    for (std::size_t i = 0; i < utf8Text.size();) {
        const auto c = static_cast<unsigned char>(utf8Text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if (c == 0xC3 && i + 1 < utf8Text.size()) {  // U+00C0..U+00FF: the same byte
            out += static_cast<char>(static_cast<unsigned char>(utf8Text[i + 1]) + 0x40);
            i += 2;
        } else {
            bool found = false;
            for (const Mark& m : marks)
                if (utf8Text.compare(i, 3, m.utf8) == 0) {
                    out += m.byte;
                    i += 3;
                    found = true;
                }
            if (!found) {
                ADD_FAILURE() << "no Windows-1252 byte here for the text at " << i;
                return out;
            }
        }
    }
    return out;
}

inline const std::string& windows1252() {
    static const std::string text = cp1252(utf8());
    return text;
}

}  // namespace accented
