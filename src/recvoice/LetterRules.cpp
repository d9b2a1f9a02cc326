/*
 * Turns written text into the phonetic string the recorded voice walks through. textToPhonetic
 * first rewrites the text in plain letters and accent marks, then takes one word at a time into
 * State, where exceptions replace it and markStress capitalises the stressed vowel. The word is
 * then either spelled character by character or translated by the rules, the first fitting rule
 * giving the sound for its focus. The loaders fill the rule and exception tables beforehand; the
 * lookup structures point into the rules, so they are emptied and rebuilt together.
 */
#include "LetterRules.hpp"

#include "platform/base/ModuleState.hpp"
#include "platform/desktop/Platform.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace LetterRules {

namespace {

// One line of the rule file, left(focus)right=output|. The focus is what the rule consumes; left
// and right are patterns that must fit around it and are not consumed. next links the rules that
// share a first focus character.
struct Rule {
    std::string left, focus, right, output;
    Rule* next = nullptr;
};

struct Exception {
    std::string palavra, alias;  // palavra_alias
};

// The counts are taken by takeWord as it reads the letters, and markStress decides by them whether
// the word needs a stress at all.
struct Word {
    std::string text;  // position p of the rules is text[p - 1]
    int vowels = 0;
    bool accent = false;
};

// A rule as the translation tries it: the focus packed into a word, so that
// the many rules whose focus differs are passed over with one comparison.
// The contexts' nearest symbols are checked the same way first: a letter
// beside the focus, or the word's start or end.
struct Candidate {
    // The focus bytes, zero-padded, and a mask with FF over just those bytes, so that the letters
    // behind the focus don't disturb the comparison.
    std::uint64_t focus = 0, mask = 0;
    std::size_t length = 0;
    char before = 0, after = 0;            // the letter that must stand there; 0: any
    bool atStart = false, atEnd = false;  // the focus must begin or end the word
    const Rule* rule = nullptr;
};

// Ownership runs one way: rules holds the records, lists and chains point at them, and near points
// into chains. Changing rules or chains while near is filled would leave dangling pointers.
struct State {
    std::vector<std::unique_ptr<Rule>> rules;  // owns every record
    std::array<Rule*, 64> lists{};            // first focus character 32..95
    std::array<std::vector<Candidate>, 64> chains;  // each list's chain, in its order
    // Per chain and the letters before and after a position (0 at the
    // word's ends): the chain's candidates that letters alone do not rule
    // out, in the chain's order. Filled as words need them.
    std::unordered_map<std::uint32_t, std::vector<const Candidate*>> near;
    std::vector<Exception> exceptions;
    Word word;  // the word being translated
};

State& state() { return platform::moduleState<State>(reset); }

// Codes 128..255. Entries that are a c-cedilla are already "ss".
const char* const highTable[128] = {
    "ss", "u\"", "e'", "a^", "a~", "a`", "a'", "ss",       // 128
    "e^", "e\"", "e`", "i\"", "i^", "i`", "a~", "a'",      // 136
    "e'", "ae", "-", "o^", "o~", "o`", "u^", "u`",         // 144
    "y-", "o~", "u\"", "", "", "", "", "",                 // 152
    "a'", "i'", "o'", "u'", "nh", "nh", "", "\xA7",        // 160
    "?", "", "", "\xAA", "", "!", "\"", "\"",              // 168
    "", "", "", "", "", "", "", "",                        // 176
    "", "", "", "\xBA", "", "", "", "?",                   // 184
    "a`", "a'", "a^", "a~", "a~", "a", "ae", "ss",         // 192
    "e`", "e'", "e^", "e\"", "i`", "i'", "i^", "i\"",      // 200
    "", "nh", "o`", "o'", "o^", "o~", "o`", "x",           // 208
    "0", "u`", "u'", "u^", "u", "", "", "",                // 216
    "a`", "a'", "a^", "a~", "a~", "a", "ae", "ss",         // 224
    "e`", "e'", "e^", "e\"", "i`", "i'", "i^", "i\"",      // 232
    "", "nh", "o`", "o'", "o^", "o~", "o`", "x",           // 240
    "0", "u`", "u'", "u^", "u", "", "", "",                // 248
};

// These tests know ASCII letters only, whatever the locale. Accented letters must already have
// become a letter and a mark, which prepareText does.
char upCase(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
char lowCase(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
bool isVowel(char c) {
    switch (c) {
    case 'A': case 'E': case 'I': case 'O': case 'U':
    case 'a': case 'e': case 'i': case 'o': case 'u': return true;
    default: return false;
    }
}
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isConsonant(char c) { return isLetter(c) && !isVowel(c); }
bool isAccent(char c) { return c == '"' || c == '\'' || c == '^' || c == '`' || c == '~'; }
bool isWordChar(char c) { return isLetter(c) || isAccent(c); }
bool isPause(char c) {
    return c == ' ' || c == '!' || c == ',' || c == '.' || c == ':' || c == ';' || c == '?';
}
bool isFrontVowel(char c) { return c == 'E' || c == 'I' || c == 'e' || c == 'i'; }
bool isAorO(char c) { return c == 'A' || c == 'O' || c == 'a' || c == 'o'; }
// strchr also finds the closing zero of the set. Without the test for 0, a position outside the
// word, which at() reports as 0, would belong to every set.
bool isOneOf(char c, const char* set) { return c != 0 && std::strchr(set, c) != nullptr; }

// ---------------------------------------------------------------- preparation

std::string prepareText(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        char c = text[i];
        const bool hasLeft = i > 0, hasRight = i + 1 < n;
        const char left = hasLeft ? text[i - 1] : 0, right = hasRight ? text[i + 1] : 0;
        const bool letterBeside = (hasLeft && isLetter(left)) || (hasRight && isLetter(right));
        const char up = upCase(c);
        // W becomes u only beside a letter, so "web" turns into "ueb" while a W standing alone
        // stays and is spelled.
        if (up == 'W' && letterBeside) c = 'u';
        else if (up == 'Y') {
            // A lone Y between spaces or at the ends of the text reads as i as well; beside a
            // digit, say, it stays a y.
            const bool alone = (!hasLeft || left == ' ') && (!hasRight || right == ' ');
            if (letterBeside || alone) c = 'i';
        }
        if (c == '\'' && hasLeft && upCase(left) == 'D') continue;  // d'agua reads as dagua
        // As a signed char a code above 127 would be negative and miss the table.
        const unsigned char code = static_cast<unsigned char>(c);
        std::string piece;
        if (code >= 128) piece = highTable[code - 128];
        else if (code >= 32) piece.assign(1, c);
        // Control characters and unknown symbols become a word that the
        // player spells from the code-1 recording.
        if (piece.empty()) piece = " \x01 ";
        out += piece;
    }
    return out;
}

// Puts the next word into the state and moves pos past it; false means that only spaces, or
// nothing, remained. Anything that doesn't begin with a letter, such as a digit, a comma or a
// stray accent mark, is a word of one character.
bool takeWord(const std::string& text, std::size_t& pos) {
    State& st = state();
    while (pos < text.size() && text[pos] == ' ') ++pos;
    if (pos >= text.size()) return false;
    Word& w = st.word;
    w.text.clear();
    w.vowels = 0;
    w.accent = false;
    const char c = lowCase(text[pos]);
    if (!isLetter(c)) {
        w.text.assign(1, c);
        ++pos;
        return true;
    }
    // A run longer than the word buffer goes on as the next word, so no
    // letter of it is lost.
    while (pos < text.size() && isWordChar(text[pos]) && w.text.size() < maxWordLength) {
        const char t = lowCase(text[pos++]);
        if (isVowel(t)) ++w.vowels;
        // The mark " doesn't settle the stress, so markStress still has to find it. The other
        // marks do: "cafe'" has two vowels and accent set, and is left as it is.
        if (isAccent(t) && t != '"') w.accent = true;
        w.text += t;
    }
    return true;
}

// ---------------------------------------------------------------- exceptions

const Exception* findException(const std::string& w) {
    State& st = state();
    // Entries are sorted stably, so the last of equal entries is the one
    // written last in the file: a later line overrides an earlier one.
    auto it = std::upper_bound(st.exceptions.begin(), st.exceptions.end(), w,
                               [](const std::string& v, const Exception& e) { return v < e.palavra; });
    if (it == st.exceptions.begin()) return nullptr;
    --it;
    return it->palavra == w ? &*it : nullptr;
}

// Looks the word up as it stands, then again with each final s or m taken off, so one entry serves
// inflected forms too. With an entry carro=karro, "carros" isn't found, "carro" is, and the s put
// back gives "karros".
void applyExceptions() {
    State& st = state();
    if (st.exceptions.empty()) return;
    std::string w = st.word.text, suffix;
    for (;;) {
        if (const Exception* e = findException(w)) {
            w = e->alias;
            break;
        }
        if (!w.empty() && (w.back() == 's' || w.back() == 'm')) {
            // Endings come off from the back, so each goes in front of those taken earlier; the
            // suffix keeps its order.
            suffix.insert(suffix.begin(), w.back());
            w.pop_back();
            if (!w.empty()) continue;
        }
        break;
    }
    // Without a match this joins the same letters again and the word is unchanged.
    st.word.text = w + suffix;
}

// ---------------------------------------------------------------- stress

void markStress() {
    State& st = state();
    Word& w = st.word;
    std::string& s = w.text;
    const int n = static_cast<int>(s.size());
    if (w.accent) return;
    // Words with fewer than two vowels get no mark, except those with one vowel that end in l,
    // such as "sol".
    if (w.vowels < 2 && !(w.vowels == 1 && n > 0 && s.back() == 'l')) return;
    // Positions outside the word read as 0, which belongs to no class of letters, so the cases
    // below can look beyond either end.
    auto at = [&](int k) -> char { return (k >= 1 && k <= n) ? s[k - 1] : 0; };
    auto mark = [&](int k) {
        if (k >= 1 && k <= n) s[k - 1] = upCase(s[k - 1]);
    };
    // State 0 waits for the ending; 1 to 4 follow a consonant, a final m, a closing i or u, and a
    // final s. In 5 an unstressed last vowel has been passed. 6 and 7 mean that the stressed vowel
    // is known and lies one or two letters behind the current one. The name hides the function
    // state(), so st is fetched earlier.
    int state = 0;
    for (int k = n; k >= 1; --k) {
        const char c = at(k);
        switch (state) {
        case 0:
            // A last a, e or o is unstressed, so the search goes on to the vowel before it; a last
            // i or u may carry the stress itself.
            if (isOneOf(c, "aeo")) state = 5;
            else if (isOneOf(c, "iu")) state = 3;
            else if (isOneOf(c, "lnrxz")) state = 1;
            else if (c == 'm') state = 2;
            else if (c == 's') state = 4;
            break;
        case 1:
            if (isVowel(c)) state = 6;
            break;
        case 2:
            // Before a final m, a and e count as unstressed, so "falam" gives "fAlam", while o
            // takes the stress: "batom" gives "batOm".
            if (isOneOf(c, "iu")) state = 3;
            else if (isOneOf(c, "ae")) state = 5;
            else if (c == 'o') state = 6;
            break;
        case 3:
            // With a consonant before it the i or u is stressed: "jardim" gives "jardIm". After
            // another vowel, that vowel takes the stress: "falei" gives "falEi".
            if (isConsonant(c)) state = 7;
            else if (at(k - 1) == 'u' && isOneOf(at(k - 2), "gq")) state = 7;
            else state = 6;
            break;
        case 4:
            if (isOneOf(c, "aeo")) state = 5;
            else if (isOneOf(c, "iu")) state = 3;
            break;
        case 5:
            if (isOneOf(c, "aeo")) state = 6;
            else if (isOneOf(c, "iu")) state = 8;
            break;
        case 6:
            // The vowel was recognised one step earlier, at k + 1. In state 7 the decision needed
            // one letter more, so there it lies at k + 2.
            mark(k + 1);
            return;
        case 7:
            mark(k + 2);
            return;
        case 8: {
            // The i or u in question is at k + 1, and c2 and c3 are the two letters after it. In
            // "causa" the a before the u is marked: "cAusa". In "rainha" the following nh gives
            // the stress to the i: "raInha".
            const char c2 = at(k + 2), c3 = at(k + 3);
            const bool pair = (c2 == 'n' && c3 == 'h') || (c2 == 'r' && c3 == 'r');
            if (isConsonant(c)) state = 7;
            else if (c == 'u' && isOneOf(at(k - 1), "gq")) state = 7;
            else if (isOneOf(c2, "lmnrz") && (pair || (isConsonant(c3) && c3 != 'h'))) state = 7;
            else state = 6;
            break;
        }
        }
    }
}

// ---------------------------------------------------------------- rules

bool isSpelled() {
    State& st = state();
    const std::string& s = st.word.text;
    if (!s.empty() && s[0] == '\x01') return true;
    return std::all_of(s.begin(), s.end(), [](char c) { return isConsonant(c) || isPause(c); });
}

// Bytes keep their order in memory, so two packed values may be compared with each other but not
// read as numbers. Unused bytes stay 0.
std::uint64_t packed(const char* text, std::size_t length) {
    std::uint64_t v = 0;
    std::memcpy(&v, text, std::min<std::size_t>(length, 8));
    return v;
}

// Checks the left pattern from its last symbol outwards. cur is the position still to be matched,
// starting just before the focus at p; 0 means the word's start has been reached. Left "%C" fits
// before the first a of "casa": C matches at 1, then % finds cur at 0.
bool leftMatches(const Rule& r, const std::string& s, int p) {
    const int n = static_cast<int>(s.size());
    auto at = [&](int k) -> char { return (k >= 1 && k <= n) ? s[k - 1] : 0; };
    int cur = p - 1;
    for (int i = static_cast<int>(r.left.size()) - 1; i >= 0; --i) {
        const char sym = r.left[i];
        const char c = at(cur);
        switch (sym) {
        case '#':
            // One or more vowels are required, and the whole run is taken together with its accent
            // marks.
            if (cur < 1 || !(isVowel(c) || isAccent(c))) return false;
            while (cur >= 1 && (isVowel(at(cur)) || isAccent(at(cur)))) --cur;
            break;
        case '%':
            if (cur != 0) return false;
            break;
        case ']':
            if (isAorO(c)) cur -= 1;
            else if (isAccent(c) && isAorO(at(cur - 1))) cur -= 2;
            else return false;
            break;
        case '_':
            // The start of the word will do in place of a vowel; cur stays at 0, so a further %
            // would still fit.
            if (cur == 0) break;
            if (isVowel(c)) cur -= 1;
            else if (isAccent(c) && isVowel(at(cur - 1))) cur -= 2;
            else return false;
            break;
        case '|':
            if (!isOneOf(c, "nrs")) return false;
            cur -= 1;
            break;
        default:
            if (cur < 1 || upCase(c) != sym) return false;
            cur -= 1;
            break;
        }
    }
    return true;
}

// The mirror of leftMatches: it reads forwards from the first letter after the focus. cur == n + 1
// means the word has ended.
bool rightMatches(const Rule& r, const std::string& s, int p) {
    const int n = static_cast<int>(s.size());
    auto at = [&](int k) -> char { return (k >= 1 && k <= n) ? s[k - 1] : 0; };
    auto inside = [&](int k) { return k >= 1 && k <= n; };
    int cur = p + static_cast<int>(r.focus.size());
    for (char sym : r.right) {
        const char c = at(cur);
        switch (sym) {
        case '#':
            if (!inside(cur) || !(isVowel(c) || isAccent(c))) return false;
            while (inside(cur) && (isVowel(at(cur)) || isAccent(at(cur)))) ++cur;
            break;
        case '%':
            if (cur != n + 1) return false;
            break;
        case '&':
            if (!inside(cur) || !isOneOf(c, "lmnrz")) return false;
            cur += 1;
            break;
        case '*':
            // This symbol and [ only look at the letter without moving cur, so a symbol after them
            // examines the same letter again.
            if (!inside(cur) || !isConsonant(c) || c == 'r' || c == 'l') return false;
            break;
        case '+':
            if (!inside(cur) || !isFrontVowel(c)) return false;
            // An accent mark behind the vowel belongs to it and is consumed as well.
            cur += (inside(cur + 1) && isAccent(at(cur + 1))) ? 2 : 1;
            break;
        case '[':
            if (!(cur == n + 1 || (isConsonant(c) && c != 'h'))) return false;
            break;
        case '\\':
            // An optional s: the symbol fits either way. A right pattern of \% thus accepts the
            // end of the word with or without a final s.
            if (c == 's') cur += 1;
            break;
        default:
            if (!inside(cur) || upCase(c) != sym) return false;
            cur += 1;
            break;
        }
    }
    return true;
}

// Returns the chain's rules worth trying between two given letters, worked out once for each
// combination. For an A between C and S the key is 0x214353: chain 33, then the two letters.
// References into the map stay valid as it grows, and an empty result is remembered like any
// other.
const std::vector<const Candidate*>& nearCandidates(State& st, unsigned chain, char before, char after) {
    const std::uint32_t key = chain << 16 | std::uint32_t(static_cast<unsigned char>(before)) << 8 |
                              static_cast<unsigned char>(after);
    auto [it, added] = st.near.try_emplace(key);
    if (!added) return it->second;
    for (const Candidate& k : st.chains[chain]) {
        // At the end of a word after is 0, which drops the rules with a longer focus at once.
        if (k.length >= 2 && k.rule->focus[1] != after) continue;
        if (k.atStart ? before != 0 : (k.before && before != k.before)) continue;
        // Only with a focus of one letter is the next letter part of the right context; for longer
        // ones translateWord makes this check.
        if (k.length == 1 && (k.atEnd ? after != 0 : (k.after && after != k.after))) continue;
        it->second.push_back(&k);
    }
    return it->second;
}

// Appends the word as one bracketed group, its pieces parted by slashes. At each position the
// first rule that fits wins, so the order of rules within a chain is their priority. If the rules
// gave k, a, z and a for "cAsa", the result would be [k/A/z/a].
void translateWord(State& st, std::string& out) {
    const std::string& s = st.word.text;
    const int n = static_cast<int>(s.size());
    // The word in capitals, as the focus is written, with room to read a
    // whole packed word at any position.
    char up[maxWordLength + 8] = {};
    for (int i = 0; i < n; ++i) up[i] = upCase(s[i]);
    out += '[';
    int p = 1;
    while (p <= n) {
        const char c = up[p - 1];
        const Rule* chosen = nullptr;
        const unsigned char code = static_cast<unsigned char>(c);
        // The marks ` (96) and ~ (126) fall outside the lists, so no rule starts with them; a rule
        // can only take them inside a longer focus.
        if (code >= 32 && code <= 95) {
            const std::uint64_t here = packed(up + p - 1, 8);
            const std::size_t left = static_cast<std::size_t>(n - p + 1);
            for (const Candidate* candidate : nearCandidates(st, code - 32u, p > 1 ? up[p - 2] : 0, up[p])) {
                const Candidate& k = *candidate;
                // The cheap tests come first, and the two pattern matchers run only for what
                // passes them. left counts the letters from p to the end, so a focus can't reach
                // beyond the word.
                if ((here & k.mask) != k.focus || k.length > left) continue;
                if (k.atStart ? p != 1 : (k.before && (p == 1 || up[p - 2] != k.before))) continue;
                if (k.atEnd ? k.length != left : (k.after && (k.length == left || up[p - 1 + k.length] != k.after)))
                    continue;
                if (leftMatches(*k.rule, s, p) && rightMatches(*k.rule, s, p)) {
                    chosen = k.rule;
                    break;
                }
            }
        }
        const std::size_t start = out.size();
        if (chosen) out += chosen->output;
        else {
            // With no rule the character goes out in the same form spellWord uses, and p moves on
            // by one.
            out += " /_";
            out += c;
        }
        // The case must come from s, since up holds capitals throughout. A stressed vowel here
        // makes the first vowel of the piece just added a capital.
        const char original = s[p - 1];
        if (original >= 'A' && original <= 'Z' && isVowel(original)) {
            for (std::size_t i = start; i < out.size(); ++i)
                if (isVowel(out[i])) {
                    out[i] = upCase(out[i]);
                    break;
                }
        }
        // The loader drops rules with an empty focus, so p always moves forward.
        p += chosen ? static_cast<int>(chosen->focus.size()) : 1;
        if (p <= n) out += '/';
    }
    out += ']';
}

// Each character becomes a group of its own: "sr" gives "[ /_s][ /_r]".
void spellWord(std::string& out) {
    State& st = state();
    for (char c : st.word.text) {
        out += "[ /_";
        out += c;
        out += ']';
    }
}

}  // namespace

// ---------------------------------------------------------------- loaders

void freeLetterRules() {
    State& st = state();
    st.lists.fill(nullptr);
    for (auto& c : st.chains) c.clear();
    st.near.clear();
    st.rules.clear();
}

bool loadLetterRules(const std::string& path) {
    State& st = state();
    // The old rules go before the file is read, so after a failed read there are none, not the
    // earlier ones.
    freeLetterRules();
    auto text = platform::readTextFile(path);
    if (!text) return false;
    Rule* previous = nullptr;
    const std::string_view all(*text);
    for (std::size_t start = 0; start < all.size();) {
        // The lines as splitLines() gives them, read in place.
        std::size_t stop = all.find('\n', start);
        if (stop == std::string_view::npos) stop = all.size();
        std::string_view line = all.substr(start, stop - start);
        start = stop + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Scans up to a delimiter, keeping at most `keep` characters; a
        // missing delimiter leaves every later field empty.
        std::size_t pos = 0;
        bool ended = false;
        // The limit cuts a field but not the scan: pos still jumps behind the delimiter, so
        // surplus characters don't spill into the next field. "%C(A)S=a|" gives left "%C", focus
        // "A", right "S" and output "a".
        auto field = [&](std::string& f, char delimiter, std::size_t keep) {
            if (ended) return;
            std::size_t end = line.find(delimiter, pos);
            if (end == std::string_view::npos) {
                end = line.size();
                ended = true;
            }
            f.assign(line.substr(pos, std::min(end - pos, keep)));
            pos = end + 1;
        };
        auto rule = std::make_unique<Rule>();
        field(rule->left, '(', 5);
        field(rule->focus, ')', 5);
        field(rule->right, '=', 5);
        field(rule->output, '|', 11);
        // A rule that consumes nothing would never advance, and one outside
        // the 64 lists could never be found: such lines are not rules.
        if (rule->focus.empty()) continue;
        const unsigned char first = static_cast<unsigned char>(rule->focus[0]);
        // The word is matched in capitals, so a focus beginning with a small letter is dropped
        // here as well.
        if (first < 32 || first > 95) continue;
        Rule*& head = st.lists[first - 32];
        // Rules of one first character stand on consecutive lines: a rule
        // whose list already exists continues the chain of the line before.
        if (!head) head = rule.get();
        else if (previous) previous->next = rule.get();
        previous = rule.get();
        // The records live on the heap, so the pointers in the lists stay good when this vector
        // grows.
        st.rules.push_back(std::move(rule));
    }
    // The chains are built once every line is linked, each in the order of its list, which keeps
    // the priority of the rules.
    for (std::size_t i = 0; i < st.lists.size(); ++i) {
        std::size_t n = 0;
        for (const Rule* r = st.lists[i]; r; r = r->next) ++n;
        st.chains[i].reserve(n);
        for (const Rule* r = st.lists[i]; r; r = r->next) {
            Candidate k;
            k.length = r->focus.size();  // at most 5
            k.focus = packed(r->focus.data(), k.length);
            k.mask = packed("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", k.length);
            k.rule = r;
            if (!r->left.empty()) {
                // The last symbol on the left and the first on the right are the ones next to the
                // focus. Anything but a pattern symbol is a plain letter and can be checked early.
                const char c = r->left.back();
                if (c == '%') k.atStart = true;
                else if (!std::strchr("#]_|", c)) k.before = c;
            }
            if (!r->right.empty()) {
                const char c = r->right.front();
                if (c == '%') k.atEnd = true;
                else if (!std::strchr("#&*+[\\", c)) k.after = c;
            }
            st.chains[i].push_back(k);
        }
    }
    return true;
}

bool loadLetterExceptions(const std::string& path) {
    State& st = state();
    st.exceptions.clear();
    auto text = platform::readTextFile(path);
    if (!text) return false;
    for (std::string line : platform::splitLines(*text)) {
        // Entries beyond the limit are ignored, and the load still succeeds.
        if (st.exceptions.size() >= maxExceptions) break;
        if (line.size() > maxWordLength) line.resize(maxWordLength);
        if (line.empty()) continue;
        // The added text closes both fields. "abc=def" becomes "abc=def|=|", so the alias ends at
        // the first bar. A line "abc" without an equals sign becomes "abc|=|" and its key "abc|",
        // which "abc" does not match.
        line += "|=|";
        if (line.size() > maxWordLength) line.resize(maxWordLength);
        Exception e;
        const std::size_t eq = line.find('=');
        e.palavra = line.substr(0, eq);
        if (eq != std::string::npos) {
            const std::size_t bar = line.find('|', eq + 1);
            e.alias = line.substr(eq + 1, bar == std::string::npos ? std::string::npos : bar - eq - 1);
        }
        st.exceptions.push_back(std::move(e));
    }
    // findException searches by halves and needs this order. Stability keeps equal entries as the
    // file has them, which its choice of the last one relies on.
    std::stable_sort(st.exceptions.begin(), st.exceptions.end(),
                     [](const Exception& a, const Exception& b) { return a.palavra < b.palavra; });
    return true;
}

// Counts the lines kept as rules, not the lines of the file.
std::size_t ruleCount() { return state().rules.size(); }
std::size_t exceptionCount() { return state().exceptions.size(); }

void reset() { platform::renewState<State>(); }

// ---------------------------------------------------------------- translation

std::string textToPhonetic(const std::string& text) {
    const std::string prepared = prepareText(text);
    std::string result;
    std::size_t pos = 0;
    while (takeWord(prepared, pos)) {
        applyExceptions();
        markStress();
        if (isSpelled()) spellWord(result);
        else translateWord(state(), result);
    }
    return result;
}

}  // namespace LetterRules
