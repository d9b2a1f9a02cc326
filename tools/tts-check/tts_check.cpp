// tts-check: how far our letter-to-phoneme rules are from espeak-ng over a
// word list. Prints the phoneme error rate (edits per espeak-ng phoneme) and
// the most frequent disagreements with example words.
//
//   tts-check [--dir DATA] [--words FILE] [--every N] [--top N] [--show WORD...]
#include "EspeakPhonemes.hpp"
#include "PhoneAlign.hpp"

#include "platform/desktop/Platform.hpp"
#include "tts/uttsInic.hpp"
#include "tts/uttsPortug.hpp"
#include "tts/uttsPreproc.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// One word's phones by our rules, as bare names that can be compared with espeak-ng's. Empty
// entries, entries starting with ";" and "__" are passed over. Leading ">" and 0xA8 bytes are
// stripped in a loop, since several can precede one name; an entry made of nothing else adds no
// phone.
Names ours(const std::string& word1252) {
    Names out;
    for (auto& l : uttsPortug::Transcribe({"555|" + word1252})) {
        if (l.empty() || l[0] == ';' || l == "__") continue;
        std::string n = l;
        while (!n.empty() && (n[0] == '>' || n[0] == '\xA8')) n.erase(0, 1);
        if (!n.empty()) out.push_back(n);
    }
    return out;
}

std::string join(const Names& n) {
    std::string s;
    for (auto& x : n) s += (s.empty() ? "" : " ") + x;
    return s;
}

// Edit operations of a minimal alignment: "a>b" substitution, "a>-" ours only, "->b" espeak-ng only.
Names align(const Names& a, const Names& b) {
    // The edits come from the end of the word backwards; the caller only counts them, so the order
    // doesn't matter.
    Names ops;
    for (const auto& e : phonealign::align(a, b)) ops.push_back(e.a + ">" + e.b);
    return ops;
}

// Expects CP1252, one byte a letter, so size() counts letters and one-letter words are refused. A
// letter that upperChar leaves unchanged is refused too, which keeps capitals out of the measure.
bool plainWord(const std::string& w1252) {
    if (w1252.size() < 2) return false;
    for (unsigned char c : w1252)
        if (!uttsPreproc::isLetter(c) || uttsPreproc::upperChar(c) == c) return false;  // lower-case letters only
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = ZANFOTTS_DATA, wordsFile = "/usr/share/dict/brazilian";
    // every must stay at 1 or more, because the sampling below divides by it; the option's max()
    // turns 0 or a non-number into 1.
    std::size_t every = 20, top = 10;
    Names show;
    // An option that lacks its value ends in the usage message. --show takes everything after it
    // as words, so it has to come last.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--dir" && i + 1 < argc) dir = argv[++i];
        else if (a == "--words" && i + 1 < argc) wordsFile = argv[++i];
        else if (a == "--every" && i + 1 < argc) every = std::max(1, std::atoi(argv[++i]));
        else if (a == "--top" && i + 1 < argc) top = static_cast<std::size_t>(std::atoi(argv[++i]));
        else if (a == "--show") { for (++i; i < argc; ++i) show.push_back(argv[i]); }
        else {
            std::fprintf(stderr, "uso: tts-check [--dir DADOS] [--words ARQUIVO] [--every N] [--top N] [--show PALAVRA...]\n");
            return 2;
        }
    }
    if (!uttsInic::LoadLexicon(dir + "/portug.nrl", dir + "/portug.exc")) {
        std::fprintf(stderr, "tts-check: cannot read the rules in %s\n", dir.c_str());
        return 1;
    }
    if (!espeakref::start()) {
        std::fprintf(stderr, "tts-check: espeak-ng's pt-br voice cannot be started\n");
        return 1;
    }
    if (!show.empty()) {
        // The words arrive as UTF-8: espeak-ng gets them as they are, our rules get CP1252, and
        // our names are turned back for printing.
        for (auto& w : show) {
            auto raw = espeakref::rawPhonemes(w);
            std::printf("%s\n  ours:     %s\n  espeak-ng: %s\n  (raw:     %s)\n", w.c_str(),
                        platform::cp1252ToUtf8(join(ours(platform::utf8ToCp1252(w)))).c_str(),
                        join(espeakref::ourNames(raw)).c_str(), join(raw).c_str());
        }
        return 0;
    }
    std::ifstream in(wordsFile);
    if (!in) {
        std::fprintf(stderr, "tts-check: cannot read %s\n", wordsFile.c_str());
        return 1;
    }
    std::map<std::string, std::size_t> count;
    std::map<std::string, Names> examples;
    std::size_t words = 0, phonemes = 0, edits = 0, exact = 0, index = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (index++ % every) continue;
        std::string w = platform::utf8ToCp1252(line);
        if (!plainWord(w)) continue;
        Names ref = espeakref::ourNames(espeakref::rawPhonemes(line));
        // A word without reference phonemes is left out of all the totals.
        if (ref.empty()) continue;
        Names mine = ours(w);
        Names ops = align(mine, ref);
        ++words;
        // The rate is measured against espeak-ng's phonemes, not ours: 7 edits over 200 of them
        // give 3.50 %. Extra phonemes of ours can take it above 100 %.
        phonemes += ref.size();
        edits += ops.size();
        if (ops.empty()) ++exact;
        for (auto& op : ops) {
            ++count[op];
            // A word in which the same edit occurs twice can fill two of the three example places.
            if (examples[op].size() < 3) examples[op].push_back(line);
        }
    }
    std::printf("words %zu, espeak-ng phonemes %zu, edits %zu\n", words, phonemes, edits);
    std::printf("phoneme error rate %.2f %%, words identical %.1f %%\n", phonemes ? 100.0 * edits / phonemes : 0.0,
                words ? 100.0 * exact / words : 0.0);
    std::vector<std::pair<std::size_t, std::string>> ranked;
    for (auto& [op, n] : count) ranked.push_back({n, op});
    // Sorting through reverse iterators puts the highest count first; equal counts come in reverse
    // order of their text.
    std::sort(ranked.rbegin(), ranked.rend());
    std::printf("most frequent disagreements (ours>espeak-ng, - for nothing):\n");
    for (std::size_t i = 0; i < ranked.size() && i < top; ++i) {
        auto& [n, op] = ranked[i];
        std::string ex;
        for (auto& e : examples[op]) ex += (ex.empty() ? "" : ", ") + e;
        std::printf("  %6zu  %-10s  %s\n", n, platform::cp1252ToUtf8(op).c_str(), ex.c_str());
    }
    return 0;
}
