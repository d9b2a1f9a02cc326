/*
 * Turns prepared text entries into a list of phonemes. Transcribe writes a ";" entry for each
 * input, then looks up exceptions, finds the stress and lets ApplyRules spell the word out.
 * ApplyLiaison finally walks the whole list and adapts word endings to the next word. It relies on
 * the list's layout: a word's phonemes are followed by one empty entry, then by the next ";"
 * entry.
 */
#include "uttsPortug.hpp"

#include "uttsExcessoes.hpp"
#include "uttsInic.hpp"
#include "uttsPreproc.hpp"
#include "uttsTonica.hpp"

namespace uttsPortug {

namespace {

constexpr char Diaeresis = '\xA8';

// Compares as unsigned so that accented letters above 127 match. A zero byte is never found, since
// it ends the set.
bool in(unsigned char c, const char* set) {
    for (; *set; ++set)
        if (static_cast<unsigned char>(*set) == c) return true;
    return false;
}

// Classes of the context symbols, on upper-case Windows-1252 letters.
bool isVowel(unsigned char c) {
    return in(uttsPreproc::upperChar(c), "AEIOU\xC0\xC1\xC2\xC3\xC9\xCA\xCC\xCD\xD3\xD4\xD5\xD9\xDA\xDC");
}
bool isOpenVowel(unsigned char c) { return in(uttsPreproc::upperChar(c), "AO\xC1\xC2\xD3\xD4"); }
bool isFrontVowel(unsigned char c) { return in(uttsPreproc::upperChar(c), "EI\xC9\xCD"); }
bool isConsonant(unsigned char c) { return in(uttsPreproc::upperChar(c), "BCDFGHJKLMNPQRSTVWXYZ\xC7\xD1"); }
bool isLiquid(unsigned char c) { return in(uttsPreproc::upperChar(c), "LR"); }
bool isSonorant(unsigned char c) { return in(uttsPreproc::upperChar(c), "LMNRZ"); }
bool isNasalOrSibilant(unsigned char c) { return in(uttsPreproc::upperChar(c), "NRS"); }

// Tests one rule at one place in a word. Positions count from 1 to n, and at must not be called
// outside that range, so each test checks the bounds first.
struct Matcher {
    const std::string& word;
    int n;
    unsigned char at(int i) const { return static_cast<unsigned char>(word[i - 1]); }

    bool graphemes(const std::string& g, int pos) const {
        for (std::size_t k = 0; k < g.size(); ++k) {
            int i = pos + static_cast<int>(k);
            if (i > n || at(i) != static_cast<unsigned char>(g[k])) return false;
        }
        return true;
    }

    bool left(const std::string& ctx, int pos) const {
        int cur = pos - 1;
        // The context is read backwards, since its last symbol touches the graphemes. For "ASA" at
        // position 2, "%#" first takes the A, then finds the start of the word at cur = 0.
        for (auto it = ctx.rbegin(); it != ctx.rend(); ++it) {
            unsigned char sym = static_cast<unsigned char>(*it);
            switch (sym) {
            case '#': if (cur < 1 || !isVowel(at(cur))) return false; --cur; break;
            case '%': if (cur != 0) return false; break;
            case ']': if (cur < 1 || !isOpenVowel(at(cur))) return false; --cur; break;
            case '_':
                // Satisfied by the start of the word without moving, otherwise by a vowel, which
                // it consumes.
                if (cur == 0) break;
                if (!isVowel(at(cur))) return false;
                --cur;
                break;
            case '|': if (cur < 1 || !isNasalOrSibilant(at(cur))) return false; --cur; break;
            default: if (cur < 1 || at(cur) != sym) return false; --cur; break;
            }
        }
        return true;
    }

    bool right(const std::string& ctx, int pos, int length) const {
        int cur = pos + length;
        // Some symbols only look ahead and leave cur alone: "%" wants the word's end, "*" a
        // consonant other than L or R, and "[" the end or a consonant other than H.
        for (unsigned char sym : ctx) {
            bool inside = cur <= n;
            switch (sym) {
            case '#': if (!inside || !isVowel(at(cur))) return false; ++cur; break;
            case '%': if (inside) return false; break;
            case '&': if (!inside || !isSonorant(at(cur))) return false; ++cur; break;
            case '*': if (!inside || !isConsonant(at(cur)) || isLiquid(at(cur))) return false; break;
            case '+': if (!inside || !isFrontVowel(at(cur))) return false; ++cur; break;
            case '[': if (inside && (!isConsonant(at(cur)) || at(cur) == 'H')) return false; break;
            // An optional S that never fails. In "CASAS", the context "\%" after the A at position
            // 4 skips the S at 5 and finds the end at 6.
            case '\\': if (inside && at(cur) == 'S') ++cur; break;
            default: if (!inside || at(cur) != sym) return false; ++cur; break;
            }
        }
        return true;
    }
};

}  // namespace

void ApplyRules(const std::string& word, int stressPosition, Lines& list) {
    Matcher m{word, static_cast<int>(word.size())};
    int pos = 1;
    std::string line;
    // Position 0 means an unstressed word, which gets no mark.
    bool markPending = stressPosition >= 1;
    while (pos <= m.n) {
        const uttsInic::TRegra* chosen = nullptr;
        for (auto& r : uttsInic::RulesFor(m.at(pos))) {
            if (m.graphemes(r.graphemes, pos) && m.left(r.left, pos) &&
                m.right(r.right, pos, static_cast<int>(r.graphemes.size()))) {
                // The first fitting rule wins, so special rules must stand before general ones in
                // the file.
                chosen = &r;
                break;
            }
        }
        if (chosen) {
            for (char ch : chosen->output) {
                // The mark goes in front of the first output written at or after the stressed
                // letter. A silent rule writes nothing and so leaves the mark pending for the next
                // one.
                if (markPending && pos >= stressPosition) {
                    line += '>';
                    markPending = false;
                }
                // With the mark pending, the output "a&i" becomes the two entries ">a" and "i".
                if (ch == '&') {
                    list.push_back(line);
                    line.clear();
                } else {
                    line += ch;
                }
            }
            if (!chosen->output.empty()) {
                list.push_back(line);
                line.clear();
            }
        }
        // A letter no rule fits is skipped in silence, which keeps the loop moving.
        pos += chosen ? static_cast<int>(chosen->graphemes.size()) : 1;
    }
    // The line is empty by now, and this empty entry closes the word. ApplyLiaison counts on it to
    // find the last phoneme two places before the next ";".
    list.push_back(line);
}

void PauseMarker(char c, Lines& list) {
    if (in(static_cast<unsigned char>(c), ",:;.()!?")) list.push_back(std::string("_") + c);
}

void ApplyLiaison(Lines& list) {
    // The earliest ";" that can follow a phoneme is at index 3, after ";", one phoneme and the
    // empty entry. The upper bound keeps list[i + 1] valid.
    for (std::size_t i = 3; i + 1 < list.size();) {
        if (!list[i].empty() && list[i][0] == ';') {
            // The marks in front of the next word's first phoneme do not hide
            // its vowel, and E, O and 6 are vowels of our phoneme set too.
            std::string next = list[i + 1];
            while (!next.empty() && (next[0] == Diaeresis || next[0] == '>')) next.erase(0, 1);
            if (!next.empty() && in(static_cast<unsigned char>(next[0]), "aeiouwyEO6")) {
                // Before a vowel "r2" becomes "r" and "s2" becomes "z". After a pause marker this
                // place holds something else, so nothing changes across a pause.
                std::string& last = list[i - 2];
                if (last == "r2") last = "r";
                else if (last == "s2") last = "z";
            }
            i += 2;
        } else {
            ++i;
        }
    }
}

Lines Transcribe(const Lines& patternList) {
    Lines list;
    list.reserve(patternList.size() * 8);  // a word gives a handful of phonemes
    for (auto& entry : patternList) {
        list.push_back(";" + entry);
        // The first four characters of an entry are not part of the word; an entry of four or
        // fewer counts as empty and becomes a pause.
        std::string word = uttsPreproc::upperCase(entry.size() > 4 ? entry.substr(4) : std::string());
        if (word.empty()) {
            list.push_back("__");
            list.push_back("");
        } else if (in(static_cast<unsigned char>(word[0]), " !(),.:;?")) {
            PauseMarker(word[0], list);
        } else {
            // The substitution comes before the stress, because the stress position counts letters
            // of the word that ApplyRules will read.
            uttsExcessoes::FindException(word);
            int stress = uttsTonica::IsUnstressedWord(word) ? 0 : uttsTonica::StressPosition(word);
            ApplyRules(word, stress, list);
        }
    }
    list.push_back("__");
    ApplyLiaison(list);
    return list;
}

}  // namespace uttsPortug
