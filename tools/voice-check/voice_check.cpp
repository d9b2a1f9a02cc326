// Compares the recorded voice's transcription of a word list with
// espeak-ng's, both brought to one phoneme set, and prints the phoneme error
// rate and the most frequent disagreements.
//
//   voice-check --rules R --exceptions E [--every N] [--show K] WORDLIST

#include "PhoneAlign.hpp"
#include "SoundGen.hpp"
#include "platform/desktop/Platform.hpp"
#include "recvoice/LetterRules.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Phones = std::vector<std::string>;

bool isVowel(const std::string& p) {
    return !p.empty() && std::strchr("aeiou", p[0]) != nullptr;
}

// Our phonetic string: sound letters, "^" closed and "~" nasal after a vowel,
// digraphs dj nh rr tch; "ly" (lh) and "ks" count as two phones.
bool fromOurs(const std::string& phonetic, Phones& out) {
    std::string s;
    for (char c : phonetic) {
        // One such mark refuses the whole word before out has been touched.
        if (c == '_') return false;  // spelled or unmatched: not comparable
        if (c == '[' || c == ']' || c == '/' || c == ' ') continue;
        s += (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
    }
    for (std::size_t i = 0; i < s.size();) {
        // Digraphs are tried before single letters, or "tch" would come out as t, c, h. Near the
        // end of the string compare() sees fewer characters and simply doesn't match.
        if (s.compare(i, 3, "tch") == 0) { out.push_back("tch"); i += 3; continue; }
        if (s.compare(i, 2, "dj") == 0 || s.compare(i, 2, "nh") == 0 || s.compare(i, 2, "rr") == 0) {
            out.push_back(s.substr(i, 2));
            i += 2;
            continue;
        }
        std::string p(1, s[i++]);
        // A vowel takes one mark at most. A second mark, or one after a consonant, is dropped
        // below: "a^~" gives "a^".
        if (isVowel(p) && i < s.size() && (s[i] == '^' || s[i] == '~')) p += s[i++];
        if (p == "^" || p == "~") continue;
        out.push_back(p);
    }
    return true;
}

// espeak-ng's mnemonics for Brazilian Portuguese into the same set.
Phones fromEspeak(const std::string& e) {
    Phones raw;
    for (std::size_t i = 0; i < e.size();) {
        const char c = e[i];
        if (std::strchr("',_:;#%=| ", c)) { ++i; continue; }
        // The mnemonics of several characters must be tried before the switch, which reads one at
        // a time and would make "@" and "-" two phones here.
        if (e.compare(i, 2, "@-") == 0) { i += 2; continue; }
        // Taken whole because U isn't a vowel to isVowel: read singly, its "~" would end up as a
        // phone of its own.
        if (e.compare(i, 3, "&U~") == 0) { raw.push_back("a~"); raw.push_back("w"); i += 3; continue; }
        if (e.compare(i, 2, "tS") == 0) { raw.push_back("tch"); i += 2; continue; }
        if (e.compare(i, 2, "dZ") == 0) { raw.push_back("dj"); i += 2; continue; }
        if (e.compare(i, 2, "n^") == 0) { raw.push_back("nh"); i += 2; continue; }
        // Two phones, as fromOurs splits "ly".
        if (e.compare(i, 2, "l^") == 0) { raw.push_back("l"); raw.push_back("y"); i += 2; continue; }
        std::string p;
        switch (c) {
        case 'a': p = "a"; break;
        case '&': p = "a^"; break;
        case 'E': p = "e"; break;
        case 'e': p = "e^"; break;
        case 'i': p = "i"; break;
        case 'O': p = "o"; break;
        case 'o': p = "o^"; break;
        case 'u': p = "u"; break;
        case 'y': p = "i"; break;
        case 'I': p = "I"; break;
        case 'U': p = "U"; break;
        case 'j': p = "y"; break;
        case 'w': p = "w"; break;
        case '*': case 'r': case 'R': p = "r"; break;
        case 'x': case 'h': p = "rr"; break;
        case 'S': p = "x"; break;
        case 'Z': p = "j"; break;
        case 'N': p = "N"; break;
        // A mnemonic without a case keeps its own character, so it shows up among the
        // disagreements instead of vanishing.
        default: p = std::string(1, c); break;
        }
        ++i;
        if (i < e.size() && e[i] == '~' && isVowel(p)) {
            // Nasal replaces closed: "e~" is first "e^", then "e~".
            p = std::string(1, p[0]) + "~";
            ++i;
        }
        raw.push_back(p);
    }
    // Glides: I and U after a vowel; U elsewhere is a final u.
    for (std::size_t k = 0; k < raw.size(); ++k) {
        if (raw[k] == "I" || raw[k] == "U") {
            // The phone before has already been settled, as the pass runs left to right. "a" and
            // "U" give a w; "t" and "U" give t u.
            const bool afterVowel = k > 0 && isVowel(raw[k - 1]);
            raw[k] = raw[k] == "I" ? (afterVowel ? "y" : "i") : (afterVowel ? "w" : "u");
        }
        // After a nasal vowel a plain i is a glide too; the "~" test keeps two-letter consonants
        // such as "nh" from matching.
        if (raw[k] == "i" && k > 0 && raw[k - 1].size() == 2 && raw[k - 1][1] == '~') raw[k] = "y";
    }
    // A nasal consonant closing a syllable nasalises the vowel before it (a
    // glide i between them goes with it inside a word).
    Phones out;
    for (std::size_t k = 0; k < raw.size(); ++k) {
        const std::string& p = raw[k];
        const bool nasal = p == "N" || p == "m" || p == "n";
        // A nasal closes the syllable at the end of the word or before anything but a vowel or
        // glide: m closes in "k a^ m p u", giving k a~ p u, but not in "k a^ m a".
        const bool closes = k + 1 == raw.size() || !(isVowel(raw[k + 1]) || raw[k + 1] == "y" || raw[k + 1] == "w");
        // At the end of a word only N is folded; a final m or n stays a consonant.
        if (nasal && closes && (p == "N" || k + 1 < raw.size())) {
            std::size_t v = out.size();
            bool glide = false;
            // v steps back over the glide, so that out[v - 1] is the vowel and out[v] the glide
            // itself.
            if (v > 0 && out[v - 1] == "y") { glide = true; --v; }
            if (v > 0 && isVowel(out[v - 1])) {
                out[v - 1] = std::string(1, out[v - 1][0]) + "~";
                // "b e^ y N t" becomes b e~ t, while a final "b e^ y N" keeps its glide as b e~ y.
                if (glide && k + 1 < raw.size()) out.erase(out.begin() + v);
                continue;
            }
        }
        // An N that found no vowel to nasalise, or that stands before a vowel or glide, gives no
        // phone; m and n in that place are kept.
        if (p == "N") continue;
        out.push_back(p);
    }
    return out;
}

std::string join(const Phones& p) {
    std::string s;
    for (auto& x : p) s += (s.empty() ? "" : " ") + x;
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    std::string rules, exceptions, list;
    std::size_t every = 1, show = 10, examples = 3;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--rules" && i + 1 < argc) rules = argv[++i];
        else if (a == "--exceptions" && i + 1 < argc) exceptions = argv[++i];
        else if (a == "--every" && i + 1 < argc) every = std::max(1, std::atoi(argv[++i]));
        else if (a == "--show" && i + 1 < argc) show = std::atoi(argv[++i]);
        else if (a == "--examples" && i + 1 < argc) examples = std::atoi(argv[++i]);
        else list = a;
    }
    if (rules.empty() || exceptions.empty() || list.empty()) {
        std::fprintf(stderr, "usage: voice-check --rules R --exceptions E [--every N] [--show K] WORDLIST\n");
        return 2;
    }
    if (!LetterRules::loadLetterRules(rules) || !LetterRules::loadLetterExceptions(exceptions)) {
        std::fprintf(stderr, "voice-check: cannot read the rules or the exceptions\n");
        return 1;
    }
    std::string error;
    // The engine has to be running before the loop asks it for phonemes.
    if (!soundgen::start("", "pt-br", 0, error)) {
        std::fprintf(stderr, "voice-check: %s\n", error.c_str());
        return 1;
    }
    auto text = platform::readTextFile(list);
    if (!text) {
        std::fprintf(stderr, "voice-check: cannot read %s\n", list.c_str());
        return 1;
    }
    std::istringstream in(*text);
    std::string word;
    std::size_t n = 0, words = 0, skipped = 0, refPhones = 0, errors = 0, wrongWords = 0;
    std::map<std::string, std::size_t> counts;
    std::map<std::string, std::vector<std::string>> samples;
    while (std::getline(in, word)) {
        // Done before the empty test, so that a blank line with a CR LF ending counts as empty.
        if (!word.empty() && word.back() == '\r') word.pop_back();
        // Empty lines don't advance n: --every 3 takes the 1st, 4th and 7th of the words that are
        // there.
        if (word.empty() || n++ % every) continue;
        Phones ours;
        // The list is CP1252, which our rules take directly; espeak-ng gets the UTF-8 form. Words
        // refused here enter neither the word count nor the phoneme total.
        if (!fromOurs(LetterRules::textToPhonetic(word), ours)) {
            ++skipped;
            continue;
        }
        const std::string utf8 = platform::cp1252ToUtf8(word);
        Phones ref = fromEspeak(soundgen::textToPhonemes(utf8));
        // The reference comes first, so "x -> -" is a phone we lack and "- -> x" one we add.
        // Swapping the arguments would turn the printed table round.
        auto edits = phonealign::align(ref, ours);
        ++words;
        refPhones += ref.size();
        errors += edits.size();
        if (!edits.empty()) ++wrongWords;
        for (auto& e : edits) {
            std::string key = e.a + " -> " + e.b;
            ++counts[key];
            auto& s = samples[key];
            // Each sample shows both transcriptions, the reference on the left. A word with the
            // same edit twice can be stored twice.
            if (s.size() < examples) s.push_back(utf8 + " [" + join(ref) + " | " + join(ours) + "]");
        }
    }
    std::printf("%zu words compared (%zu spelled or with unmatched letters left out)\n", words, skipped);
    // Both rates fall back to 0 when nothing was compared. 12 edits over 400 reference phonemes
    // print as 3.00 %.
    std::printf("phoneme error rate %.2f %% (%zu edits over %zu reference phonemes); %.1f %% of words differ\n",
                refPhones ? 100.0 * errors / refPhones : 0.0, errors, refPhones,
                words ? 100.0 * wrongWords / words : 0.0);
    std::vector<std::pair<std::size_t, std::string>> top;
    for (auto& [k, c] : counts) top.push_back({c, k});
    // Descending by count, ties by descending text.
    std::sort(top.rbegin(), top.rend());
    std::printf("most frequent disagreements (espeak-ng -> ours):\n");
    for (std::size_t i = 0; i < std::min(show, top.size()); ++i) {
        std::printf("%8zu  %s\n", top[i].first, top[i].second.c_str());
        for (auto& s : samples[top[i].second]) std::printf("            %s\n", s.c_str());
    }
    return 0;
}
