/*
 * Cuts text into tokens tagged with short keys, swaps the keys for three-character pitch patterns,
 * and gives phoneme lines a duration and pitch targets. Tokenize looks words up in the key table,
 * AssignPatterns matches a key and its neighbours against the pattern table, and TimeAndPitch
 * reads such patterns back from header lines among the phonemes. LoadProsody and LoadDiphoneList
 * fill the tables and belong before speaking: without them words get XX, patterns are 555,
 * durations 100, and no pitch is set. One shared State holds it all, including the phoneme carried
 * between TimeAndPitch calls.
 */
#include "uttsProsodia.hpp"

#include "platform/base/ModuleState.hpp"
#include "platform/desktop/Platform.hpp"
#include "uttsPreproc.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace uttsProsodia {

namespace {

using uttsPreproc::trim;
using uttsPreproc::upperCase;
using uttsPreproc::w1252;

// Holds the loaded tables, the lookups derived from them, and the running values of TimeAndPitch.
// PitchTarget and FillDiphoneGap use those running values too, so called alone they depend on what
// the last TimeAndPitch left.
struct State {
    std::vector<TDuracao> durations;
    std::vector<TChave> keys;
    std::vector<TProsodia> patterns;
    int hertz = 230;
    std::array<int, 10> tabHertz{};  // no pitch until a prosody file sets it
    // DECLINACAO: tenths of a percent of the pitch lost per second of a
    // sentence (0: none), never more than maxDeclination percent in all.
    int declination = 0;
    // Per call of TimeAndPitch: how long the sentence has lasted so far.
    long long sentenceMs = 0;
    std::unordered_set<std::string> diphones;  // lower case
    std::unordered_set<std::uint64_t> diphoneKeys;  // the same pairs of short names, as pairKey gives them
    // The first duration of each phoneme name, made when first asked for.
    std::unordered_map<std::string, int> durationOf;
    // LoadProsody clears this with the table; otherwise DurationOf would go on answering from the
    // old durations.
    bool durationsIndexed = false;
    std::string lastPhoneme;  // carried from one call of TimeAndPitch to the next
    // Per call of TimeAndPitch.
    std::string previous = "_";
};

State& state() { return platform::moduleState<State>(reset); }

constexpr char Diaeresis = '\xA8';
constexpr int maxDeclination = 20;  // percent

// A phoneme line (as in the list, marks and all) that is a vowel.
bool isVowel(const std::string& line) {
    // Marks are skipped and the first character after them decides, so ">e~" is a vowel through
    // its e. An empty line, or one of marks only, is none.
    std::size_t k = 0;
    while (k < line.size() && (line[k] == '>' || line[k] == Diaeresis)) ++k;
    return k < line.size() && std::string("ieEa6Oou").find(line[k]) != std::string::npos;
}

void message(const std::string& text) { platform::messageBox(text, "Erro"); }

// The number must fill the whole trimmed text: " 42 " gives 42, while "42ms", "+42", an empty text
// or a value too big for int gives nothing. A minus sign is accepted, so a caller that needs a
// range checks it itself, as the declination does.
std::optional<int> wholeNumber(const std::string& text) {
    std::string t = trim(text);
    int v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
    return v;
}

// The index of the line after the section header, or npos.
std::size_t findSection(const std::vector<std::string>& lines, const std::string& header) {
    // Blanks around the header are ignored, but letter case and accents must match; the first
    // match wins.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (trim(lines[i]) == header) return i + 1;
    return std::string::npos;
}

// The mark counts in the first column only.
bool isComment(const std::string& line) { return line.empty() || line[0] == '*' || line[0] == ';'; }

bool isPhonemeChar(unsigned char c) {
    // Letters, digits and the tilde name our phonemes (6, e~, s2...).
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '@' || c == '_' ||
           c == '~';
}

// Two phoneme names of at most three characters each, in lower case, as one
// number: the lookup made for every phoneme spoken needs no string then.
std::optional<std::uint64_t> pairKey(std::string_view a, std::string_view b) {
    // A longer name would not fit its three bytes; callers then use the string set.
    if (a.size() > 3 || b.size() > 3) return std::nullopt;
    // Each name fills three bytes, padded with zeros, which keeps the border between them: "ab"
    // and "c" give 0x616200630000, "a" and "bc" give 0x610000626300.
    std::uint64_t key = 0;
    for (std::string_view name : {a, b})
        for (std::size_t i = 0; i < 3; ++i) {
            unsigned char c = i < name.size() ? static_cast<unsigned char>(name[i]) : 0;
            if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
            key = key << 8 | c;
        }
    return key;
}

// Folds A to Z only, just as pairKey does, so both diphone sets agree on letter case.
std::string lowerAscii(std::string t) {
    for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return t;
}

// The "name=value" lines of a section from line i up to the next section; a
// line without "=" is reported with `wrong` and ends the load.
template <typename Take>
bool eachEntry(const std::vector<std::string>& lines, std::size_t i, const std::string& wrong, Take take) {
    // The section ends at a '[' in the first column or at the end of the lines.
    for (; i < lines.size() && (lines[i].empty() || lines[i][0] != '['); ++i) {
        const std::string& line = lines[i];
        if (isComment(line)) continue;
        std::size_t k = line.find('=');
        if (k == std::string::npos) {
            message(wrong + line);
            return false;
        }
        take(line, k);
    }
    return true;
}

}  // namespace

// Each section is searched from the top, so their order in the file is free. The old tables are
// dropped first, and a false return keeps what was read so far: without [CHAVES] the new durations
// stay, with no keys and no patterns.
bool LoadProsody(const std::string& file) {
    State& st = state();
    st.durations.clear();
    st.durationsIndexed = false;
    st.keys.clear();
    st.patterns.clear();
    st.hertz = 230;
    st.declination = 0;
    st.tabHertz.fill(0);
    auto content = platform::readTextFile(file);
    if (!content) {
        message(w1252("Configuração da prosódia não foi achada"));
        return false;
    }
    const auto lines = platform::splitLines(*content);
    const std::string wrongPhoneme = w1252("Configuração da prosódia: fonema errado: ");
    const std::string wrongKey = w1252("Configuração da prosódia: chave errada: ");

    std::size_t i = findSection(lines, w1252("[DURAÇÃO]"));
    if (i == std::string::npos) {
        message(w1252("Duração dos difones errada ou ausente"));
        return false;
    }
    bool complete = eachEntry(lines, i, wrongPhoneme, [&](const std::string& line, std::size_t k) {
        // A full table stores nothing more, but the remaining lines are still checked for their
        // "=".
        if (st.durations.size() >= MaxDurations) return;
        auto d = wholeNumber(line.substr(k + 1));
        // Unlike a missing "=", a bad number does not end the load: it is reported and the entry
        // is kept with 100.
        if (!d) message(wrongPhoneme + line);
        st.durations.push_back({trim(line.substr(0, k)).substr(0, 2), d.value_or(100)});
    });
    if (!complete) return false;

    i = findSection(lines, "[CHAVES]");
    if (i == std::string::npos) {
        message(w1252("Prosódia: palavras chaves ausentes"));
        return false;
    }
    complete = eachEntry(lines, i, wrongKey, [&](const std::string& line, std::size_t k) {
        if (st.keys.size() >= MaxKeys) return;
        st.keys.push_back({upperCase(trim(line.substr(0, k))), upperCase(trim(line.substr(k + 1))).substr(0, 2)});
    });
    if (!complete) return false;
    // FindKey searches by halving, so the keys must be in order before the first lookup.
    SortKeys();

    i = findSection(lines, w1252("[PROSÓDIA]"));
    if (i == std::string::npos) {
        message(w1252("Prosódia: especificações ausentes"));
        return false;
    }
    for (; i < lines.size() && (lines[i].empty() || lines[i][0] != '['); ++i) {
        if (isComment(lines[i])) continue;
        // Upper case lets settings and keys be written either way and match the stored keys;
        // messages still show the line as written.
        const std::string line = upperCase(lines[i]);
        if (line.rfind("HERTZ=", 0) == 0) {
            auto h = wholeNumber(line.substr(6));
            if (!h) {
                message(wrongKey + lines[i]);
                return false;
            }
            st.hertz = *h;
        } else if (line.rfind(w1252("DECLINAÇÃO="), 0) == 0 || line.rfind("DECLINACAO=", 0) == 0) {
            auto d = wholeNumber(line.substr(line.find('=') + 1));
            if (!d || *d < 0) {
                message(wrongKey + lines[i]);
                return false;
            }
            st.declination = *d;
        } else if (line.rfind("TABHERTZ=", 0) == 0) {
            std::string rest = line.substr(9);
            std::array<int, 10> table{};
            std::size_t from = 0;
            int count = 0;
            // Reads ten fields at most and ignores what follows them. An empty or non-numeric
            // field stops the count early, which rejects the line.
            for (; count < 10 && from <= rest.size(); ++count) {
                std::size_t comma = rest.find(',', from);
                if (comma == std::string::npos) comma = rest.size();
                auto v = wholeNumber(rest.substr(from, comma - from));
                if (!v) break;
                table[count] = *v;
                from = comma + 1;
            }
            // Every digit of a pattern needs its percentage.
            if (count < 10) {
                message(wrongKey + lines[i]);
                return false;
            }
            // Copied only when complete, so a broken line never leaves a half-filled table.
            st.tabHertz = table;
        } else {
            std::size_t k = line.find('=');
            if (k == std::string::npos) {
                message(wrongKey + lines[i]);
                return false;
            }
            // Goes on reading rather than stopping, so a HERTZ or TABHERTZ line further down still
            // counts.
            if (st.patterns.size() >= MaxPatterns) continue;
            TProsodia p;
            p.pattern = trim(line.substr(k + 1));
            std::string keys = trim(line.substr(0, k));
            std::string* fields[] = {&p.previous, &p.current, &p.next};
            std::size_t from = 0;
            // "XX|,,|" gives previous XX, current ",," and an empty next, which matches anything.
            // Without bars only previous is set.
            for (auto* f : fields) {
                if (from > keys.size()) break;
                std::size_t bar = keys.find('|', from);
                if (bar == std::string::npos) bar = keys.size();
                *f = keys.substr(from, bar - from).substr(0, 3);
                from = bar + 1;
            }
            st.patterns.push_back(std::move(p));
        }
    }
    return true;
}

void SortKeys() {
    State& st = state();
    // Words listed twice keep their file order, but FindKey returns whichever its halving meets
    // first.
    std::stable_sort(st.keys.begin(), st.keys.end(), [](const TChave& a, const TChave& b) { return a.word < b.word; });
}

std::string FindKey(const std::string& word) {
    State& st = state();
    std::string w = upperCase(word);
    // The word, if listed, lies from low up to but not including high. An empty table skips the
    // loop and gives "", the sign for not found.
    std::size_t low = 0, high = st.keys.size();
    while (low < high) {
        std::size_t middle = (low + high) / 2;
        int c = st.keys[middle].word.compare(w);
        if (c == 0) return st.keys[middle].key;
        if (c < 0) low = middle + 1;
        else high = middle;
    }
    return "";
}

bool LoadDiphoneList(const std::string& file) {
    State& st = state();
    // Emptied before the file is looked at, so a failed load leaves no diphones rather than the
    // old ones.
    FreeDiphoneList();
    if (!platform::fileExists(file)) return false;
    auto content = platform::readTextFile(file);
    if (!content) return false;
    for (const std::string& raw : platform::splitLines(*content)) {
        std::string line = trim(raw);
        if (line.empty() || line[0] == '!' || line[0] == '*' || line[0] == ';') continue;
        // Takes two runs of phoneme characters and ignores the rest: "a - s2 x" gives a and s2.
        std::size_t i = 0;
        auto run = [&] {
            std::size_t b = i;
            while (i < line.size() && isPhonemeChar(static_cast<unsigned char>(line[i]))) ++i;
            return line.substr(b, i - b);
        };
        std::string first = run();
        if (i < line.size()) ++i;
        while (i < line.size() && !isPhonemeChar(static_cast<unsigned char>(line[i]))) ++i;
        std::string second = run();
        // The string set holds all pairs, long names included; the number set holds only those
        // pairKey can pack.
        st.diphones.insert(lowerAscii(first + "-" + second));
        if (auto key = pairKey(first, second)) st.diphoneKeys.insert(*key);
    }
    return true;
}

void FreeDiphoneList() {
    State& st = state();
    st.diphones = {};
    st.diphoneKeys = {};
}

bool HasDiphone(const std::string& pair) {
    State& st = state();
    return st.diphones.count(lowerAscii(pair)) != 0;
}

bool HasDiphone(std::string_view left, std::string_view right) {
    // The number set alone can answer here, because LoadDiphoneList enters each pair of short
    // names in it.
    if (auto key = pairKey(left, right)) return state().diphoneKeys.count(*key) != 0;
    return HasDiphone(std::string(left) + "-" + std::string(right));
}

// p must be at least 1, since text[p - 1] is read, and ends just past the token. "a, b" gives "a",
// ",,", "b" and then the empty token.
std::string NextToken(const std::string& text, std::size_t& p, bool& punctuation) {
    punctuation = false;
    while (p <= text.size() && text[p - 1] == ' ') ++p;
    if (p > text.size()) return "";
    // Two or more dots make one token, ".-", which patterns can tell from the ".." of a single
    // full stop.
    if (text[p - 1] == '.' && p < text.size() && text[p] == '.') {
        while (p <= text.size() && text[p - 1] == '.') ++p;
        punctuation = true;
        return ".-";
    }
    unsigned char c = static_cast<unsigned char>(text[p - 1]);
    if (!uttsPreproc::isLetter(c)) {
        ++p;
        punctuation = true;
        return std::string(2, static_cast<char>(c));
    }
    std::size_t b = p;
    while (p <= text.size() && uttsPreproc::isLetter(static_cast<unsigned char>(text[p - 1]))) ++p;
    return text.substr(b - 1, p - b);
}

// With no keys listed, "Oi, tu." becomes [--], [XX]Oi, [,,], then [XX]tu, [..]. and [--]. The
// brackets let AssignPatterns read the key from index 1 and the text from index 4.
Lines Tokenize(const std::string& text) {
    Lines list{"[--]"};
    std::size_t p = 1;
    for (;;) {
        bool punctuation = false;
        std::string token = NextToken(text, p, punctuation);
        if (token.empty()) break;
        std::string key, shown;
        if (punctuation) {
            key = token;
            shown = token.substr(0, 1);
        } else {
            key = FindKey(token);
            if (key.empty()) key = "XX";
            shown = token;
        }
        list.push_back("[" + key + "]" + shown);
        // The boundary entry makes "--" the previous key of the next sentence's first token.
        if (shown[0] == '!' || shown[0] == '.' || shown[0] == '?') list.push_back("[--]");
    }
    return list;
}

Lines AssignPatterns(const Lines& tokenList) {
    State& st = state();
    Lines entries;
    entries.reserve(tokenList.size());
    // Empty entries go first, so that neighbours are real tokens and substr(1, 2) below cannot
    // throw.
    for (auto& e : tokenList)
        if (!e.empty()) entries.push_back(e);
    auto keyOf = [&](std::size_t i, int offset) -> std::string_view {
        long j = static_cast<long>(i) + offset;
        // Past either end the key is empty, which only a pattern field left empty matches.
        if (j < 0 || j >= static_cast<long>(entries.size())) return {};
        return std::string_view(entries[j]).substr(1, 2);
    };
    Lines out;
    char carried = '5';
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string_view prev = keyOf(i, -1), cur = keyOf(i, 0), next = keyOf(i, 1);
        std::string pattern = "555";
        // The first match wins, so in the prosody file a narrow pattern must stand before a
        // general one.
        for (auto& p : st.patterns) {
            if ((p.previous.empty() || p.previous == prev) && (p.current.empty() || p.current == cur) &&
                (p.next.empty() || p.next == next)) {
                pattern = p.pattern;
                break;
            }
        }
        // Always three characters, so the line keeps its shape for the later steps.
        pattern = (pattern + "555").substr(0, 3);
        // A leading '?' continues from the last pattern's final character: "?62" after "355"
        // becomes "562". The first entry continues from '5'.
        if (pattern[0] == '?') pattern[0] = carried;
        carried = pattern[2];
        out.push_back(pattern + "|" + (entries[i].size() > 4 ? entries[i].substr(4) : std::string()));
    }
    return out;
}

// The table's names are cut to two characters and compared with letter case, so a longer or
// unlisted name gets 100.
int DurationOf(const std::string& name) {
    State& st = state();
    if (!st.durationsIndexed) {
        st.durationOf.clear();
        for (auto& d : st.durations) st.durationOf.try_emplace(d.phoneme, d.duration);
        st.durationsIndexed = true;
    }
    const auto it = st.durationOf.find(name);
    return it == st.durationOf.end() ? 100 : it->second;
}

// markState is 0 at a word's first phoneme, 1 while waiting for the stress, 2 at the stressed
// vowel (set by TimeAndPitch) and 3 after it. A word without a stress mark stays at 1 and uses
// only the pattern's first digit.
std::optional<std::string> PitchTarget(int& markState, const std::string& pattern, bool endFlag, double pitchFactor,
                                       bool lastSyllable) {
    State& st = state();
    auto hertzOf = [&](std::size_t digit) -> std::optional<long long> {
        if (digit >= pattern.size() || pattern[digit] < '0' || pattern[digit] > '9') return std::nullopt;
        const int percent = st.tabHertz[pattern[digit] - '0'];
        // Zero means no target at all, not a pitch of 0 Hz.
        if (percent == 0) return std::nullopt;
        if (st.declination == 0) return static_cast<long long>(percent * pitchFactor * st.hertz) / 100;
        // The voice sinks gently as a sentence goes on.
        const double lost = std::min(double(maxDeclination), st.declination * st.sentenceMs / 10000.0);
        // With 110 percent, factor 1 and 230 Hz the plain pitch is 253. A declination of 30 after
        // 2000 ms loses 6 percent, and the result is cut to 237.
        return static_cast<long long>(percent * pitchFactor * st.hertz * (100 - lost) / 100) / 100;
    };
    auto target = [&](std::size_t digit, const char* position) -> std::optional<std::string> {
        if (auto f = hertzOf(digit)) return std::string(position) + " " + std::to_string(*f);
        return std::nullopt;
    };
    switch (markState) {
    case 0: markState = 1; return target(0, "50");
    case 2: {
        markState = 3;
        // A word stressed on its last syllable would reach its end pitch only
        // on the consonants after the vowel, or never (when the vowel ends
        // it); there a statement falls and a question rises, so the stressed
        // vowel carries both targets, the one early and the other at its end.
        if (endFlag || lastSyllable) {
            auto stressed = target(1, "25"), end = target(2, "95");
            // Both targets share one line, as in "25 253 95 207"; if one has no percentage the
            // other goes alone.
            if (stressed && end) return *stressed + " " + *end;
            return stressed ? stressed : end;
        }
        return target(1, "80");
    }
    case 3:
        if (!endFlag) return std::nullopt;
        return target(2, "50");
    default: return std::nullopt;
    }
}

// Checks the join between previous and lastPhoneme and puts a short filler before the line when
// the voice lacks that diphone. An empty line has cleared lastPhoneme, so nothing is checked
// there, yet previous survives and the join to the next word's first phoneme is checked too.
void FillDiphoneGap(const std::string& line, Lines& out) {
    State& st = state();
    if (st.lastPhoneme.empty()) return;
    if (!HasDiphone(st.previous, st.lastPhoneme)) {
        if (st.previous == "r2" && HasDiphone("r2", "_")) out.push_back("_ 50");
        else out.push_back(HasDiphone(st.previous, "y") ? "y 50" : "_ 50");
    }
    if (!line.empty()) st.previous = st.lastPhoneme;
}

Lines TimeAndPitch(const Lines& phonemes, double pitchFactor, double durationFactor) {
    State& st = state();
    std::string pattern = "555";
    int stretch = 100, markState = 0;
    std::size_t wordLength = 0;
    bool sentenceEnded = false;
    // Joins start from silence in each call. lastPhoneme is deliberately not cleared: if the first
    // line is a header, the carried phoneme is what gets checked against "_".
    st.previous = "_";
    st.sentenceMs = 0;
    Lines out;
    out.reserve(phonemes.size() + phonemes.size() / 8);  // a few gap fillers at most
    for (std::size_t i = 0; i < phonemes.size(); ++i) {
        std::string L = phonemes[i];
        bool endFlag = i + 1 == phonemes.size() || phonemes[i + 1].empty();
        if (L.empty()) {
            stretch = 100;
            st.lastPhoneme.clear();
        } else if (L[0] == ';' && L.size() >= 5 && L[4] == '|') {
            // ";345|casa" sets the pattern 345 and goes out as ";casa".
            pattern = L.substr(1, 3);
            L = ";" + L.substr(5);
            // A new sentence starts high again, once the last one's pause is over.
            const bool ends = L.size() > 1 && (L[1] == '.' || L[1] == '!' || L[1] == '?');
            if (sentenceEnded && !ends) st.sentenceMs = 0;
            sentenceEnded = ends;
            // The leading semicolon is counted, so a text of nine characters gives 10 and already
            // falls under the first speed-up below.
            wordLength = L.size();
            markState = 0;
        } else {
            if (L[0] == '>') {
                // The stretch outlasts the stressed vowel: it holds until an empty line or a
                // diaeresis mark sets it back to 100.
                stretch = 145;
                L.erase(0, 1);
                if (!L.empty() && L[0] == Diaeresis) L.erase(0, 1);
                // Set before the word length test below, so the stressed vowel itself is not
                // shortened.
                markState = 2;
            } else if (L[0] == Diaeresis) {
                L.erase(0, 1);
                stretch = 100;
            }
            int d;
            if (!L.empty() && L[0] == '_') {
                // A pause may bring its own length: "_ 250" lasts 250, and a bare "_" or an
                // unreadable number 100. Other names starting with "_" take their length from the
                // table and go out as "_".
                if (L == "_") L = "_ 100";
                if (L.size() > 1 && L[1] == ' ') d = wholeNumber(L.substr(2)).value_or(100);
                else d = DurationOf(L);
                L = "_";
            } else {
                d = DurationOf(L);
                // Long words are spoken faster up to their stressed vowel.
                if (markState < 2) {
                    if (wordLength > 13) d = d * 80 / 100;
                    else if (wordLength > 9) d = d * 90 / 100;
                }
            }
            st.lastPhoneme = L;
            // A duration of 80 with stretch 145 and factor 1 gives 116.
            long long duration = static_cast<long long>(static_cast<long long>(d) * stretch * durationFactor) / 100;
            L = st.lastPhoneme + " " + std::to_string(duration);
            bool lastSyllable = markState == 2;
            // Looks ahead to the end of the word; one more vowel there means the stress is not on
            // the last syllable.
            for (std::size_t j = i + 1; lastSyllable && j < phonemes.size() && !phonemes[j].empty(); ++j)
                lastSyllable = !isVowel(phonemes[j]);
            if (auto target = PitchTarget(markState, pattern, endFlag, pitchFactor, lastSyllable))
                L += " " + *target;
            // Added after PitchTarget, so a phoneme's pitch follows from the time at its start.
            // Gap fillers are not counted.
            st.sentenceMs += duration;
        }
        // Must come before the push, so that the filler lands between the two phonemes.
        FillDiphoneGap(L, out);
        out.push_back(L);
    }
    return out;
}

std::string CarriedPhoneme() { return state().lastPhoneme; }
void SetCarriedPhoneme(const std::string& phoneme) { state().lastPhoneme = phoneme; }

int Hertz() { return state().hertz; }
// Refers to the live table, which the next LoadProsody clears and refills.
const std::vector<TDuracao>& Durations() { return state().durations; }

void reset() { platform::renewState<State>(); }

}  // namespace uttsProsodia
