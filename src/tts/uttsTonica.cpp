/*
 * Finds the stressed vowel of a Portuguese word from its spelling. StressPosition lets a written
 * accent decide at once; without one, a state machine reads the letters from last to first, moving
 * its candidate until a state settles it. IsUnstressedWord is a separate check, by length and a
 * short word list.
 */
#include "uttsTonica.hpp"

#include "uttsPreproc.hpp"

namespace uttsTonica {

namespace {

enum class St { Start, A, B, C, D, E, U, I, J, K, M };

// Counts as a vowel, but does not settle the stress as an accented letter does.
constexpr unsigned char u_trema = 252;

bool isAccented(unsigned char c) {
    switch (c) {
    case 224: case 225: case 226: case 227: case 233: case 234: case 237: case 243: case 244: case 245: case 250:
        return true;
    default: return false;
    }
}

bool in(unsigned char c, const char* set) {
    for (; *set; ++set)
        if (static_cast<unsigned char>(*set) == c) return true;
    return false;
}

}  // namespace

int StressPosition(const std::string& word) {
    std::string w = uttsPreproc::lowerCase(word);
    const int n = static_cast<int>(w.size());
    auto ch = [&](int i) { return static_cast<unsigned char>(w[i - 1]); };
    bool anyVowel = false;
    for (int i = n; i >= 1; --i) {
        if (isAccented(ch(i))) return i;
        if (in(ch(i), "aeiouwy") || ch(i) == u_trema) anyVowel = true;
    }
    if (!anyVowel) return 0;

    St st = St::Start;
    int r = 0;
    for (int i = n; i >= 1; --i) {
        unsigned char c = ch(i);
        // A break within the switch leaves only the switch, so this flag ends the scan.
        bool stop = false;
        switch (st) {
        case St::Start:
            if (in(c, "aeo")) { r = i; st = St::A; }
            else if (c == 'u') { r = i; st = St::U; }
            else if (c == 'i') { r = i; st = St::I; }
            else if (c == 's') {}
            else if (c == 'm') st = St::M;
            else st = St::K;
            break;
        case St::A:
            if (c == 'u') st = St::D;
            else if (in(c, "aeiowy") || c == u_trema) { r = i; stop = true; }
            else st = St::B;
            break;
        // Consonants are skipped here: "casa" goes from its last a over s to the a at 2.
        case St::B:
            if (in(c, "iu")) { r = i; st = St::C; }
            else if (in(c, "aeo")) { r = i; stop = true; }
            break;
        // In "peito" the i at 3 is the candidate until the e before it takes the stress, giving 2.
        case St::C:
            if (in(c, "aeo")) r = i;
            if (c == 'u') st = St::E;
            else stop = true;
            break;
        // "rua" gives 2, but after g or q the u does not count: "que" keeps 3.
        case St::D:
            if (in(c, "gq")) { r = i + 2; st = St::B; }
            else { r = i + 1; stop = true; }
            break;
        case St::E:
            r = in(c, "gq") ? i + 2 : i + 1;
            stop = true;
            break;
        case St::U:
            if (in(c, "aeio")) r = i;
            stop = true;
            break;
        case St::I:
            if (in(c, "aeo")) r = i;
            else if (c == 'u') st = St::J;
            else stop = true;
            break;
        case St::J:
            r = in(c, "gq") ? i + 2 : i + 1;
            stop = true;
            break;
        case St::K:
            if (in(c, "aeiouwy") || c == u_trema) { r = i; stop = true; }
            break;
        // "jardim" stops at its i, while "falam" searches on and gives 2.
        case St::M:
            if (in(c, "iou")) { r = i; stop = true; }
            else if (in(c, "ae")) { r = i; st = St::A; }
            else st = St::Start;
            break;
        }
        if (stop) break;
    }
    // When the letters run out first, the last candidate stands: "de" gives 2.
    return r;
}

bool IsUnstressedWord(const std::string& word) {
    if (word.size() < 3) return true;
    // Compared as written, so the word must come in upper case.
    static const std::string unstressed[] = {"POR", "DAS", "DOS", "COM", uttsPreproc::w1252("NÃO"), "SIM"};
    for (auto& u : unstressed)
        if (word == u) return true;
    return false;
}

}  // namespace uttsTonica
