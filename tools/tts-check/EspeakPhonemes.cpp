/*
 * Turns a text into espeak-ng's phoneme names and rewrites those in the smaller set the comparison
 * uses. Everything that asks espeak-ng for phonemes relies on a successful start(), since the
 * engine and its chosen voice are state of the whole process. A word goes from textToPhonemes(),
 * one string with separators, through rawPhonemes(), a list of names, to ourNames(), which needs
 * no engine and looks at neighbouring names to decide on nasals, lh and final sounds.
 */
#include "EspeakPhonemes.hpp"

#include <espeak-ng/speak_lib.h>

#include <map>

namespace espeakref {

bool start() {
    // espeak-ng is started once for the process; what it remembers is its own.
    static const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
    // The static values keep a failure too: after one failed start each later call returns false
    // without trying again.
    static const bool voice = rate > 0 && espeak_SetVoiceByName("pt-br") == EE_OK;
    return voice;
}

std::string textToPhonemes(const std::string& utf8) {
    std::string out;
    const void* p = utf8.c_str();
    while (p) {
        // Each call converts one clause and moves p past it; p becomes null at the end of the
        // text, which ends the loop. The value shifted by 8 is the character espeak-ng puts
        // between phoneme names.
        const char* r = espeak_TextToPhonemes(&p, espeakCHARS_UTF8, '|' << 8);
        if (r) out += std::string(r) + " ";
    }
    return out;
}

std::vector<std::string> rawPhonemes(const std::string& utf8) {
    std::vector<std::string> names;
    std::string text = textToPhonemes(utf8), cur;
    // The added "|" closes the last name, which would otherwise stay in cur. Separators in a row
    // give no empty names.
    for (char c : text + "|") {
        if (c == '|' || c == ' ' || c == '_') {
            if (!cur.empty()) names.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    return names;
}

namespace {

// Vowels and diphthongs: every espeak-ng name that begins with a vowel letter.
bool isVowel(const std::string& n) {
    return !n.empty() && std::string("a&EeiIoOuUy").find(n[0]) != std::string::npos;
}

// Any name without a nasal form comes back unchanged, a glide such as "w" for instance.
std::string nasal(const std::string& v) {
    if (v == "a" || v == "&" || v == "&~") return "6~";
    if (v == "e" || v == "E" || v == "e~") return "e~";
    if (v == "i" || v == "I" || v == "y" || v == "i~") return "i~";
    if (v == "o" || v == "O" || v == "o~") return "o~";
    if (v == "u" || v == "U" || v == "u~") return "u~";
    return v;
}

}  // namespace

std::vector<std::string> ourNames(const std::vector<std::string>& rawIn) {
    // Without stress marks and the sounds we do not write (epenthetic schwa, the glide after i).
    std::vector<std::string> raw;
    // Marks go first, so that "'a" is found as "a" below. Dropping the unwritten sounds here also
    // lets the neighbour tests see the sounds that are really next to each other.
    for (std::string n : rawIn) {
        while (!n.empty() && (n[0] == '\'' || n[0] == ',')) n.erase(0, 1);
        if (n.empty() || n == "@-" || n == ";" || n == "@") continue;
        raw.push_back(n);
    }
    static const std::map<std::string, std::vector<std::string>> direct = {
        {"a", {"a"}}, {"&", {"6"}}, {"&~", {"6~"}}, {"E", {"E"}}, {"e", {"e"}}, {"i", {"i"}}, {"I", {"i"}},
        {"o", {"o"}}, {"O", {"O"}}, {"u", {"u"}}, {"U", {"u"}}, {"y", {"i"}}, {"e~", {"e~"}}, {"i~", {"i~"}},
        {"o~", {"o~"}}, {"u~", {"u~"}}, {"&U~", {"6~", "w"}}, {"aI", {"a", "j"}}, {"aU", {"a", "w"}},
        {"eI", {"e", "j"}}, {"EI", {"E", "j"}}, {"eU", {"e", "w"}}, {"EU", {"E", "w"}}, {"iU", {"i", "w"}},
        {"oI", {"o", "j"}}, {"OI", {"O", "j"}}, {"oU", {"o", "w"}}, {"uI", {"u", "j"}}, {"&I", {"6", "j"}},
        {"o~I", {"o~", "j"}}, {"&~I", {"6~", "j"}}, {"&~U", {"6~", "w"}}, {"u~I", {"u~", "j"}},
        {"e~I", {"e~", "j"}}, {"OU", {"O", "w"}}, {"aU~", {"6~", "w"}},
        {"j", {"j"}}, {"w", {"w"}}, {"p", {"p"}}, {"b", {"b"}}, {"t", {"t"}}, {"d", {"d"}}, {"k", {"k"}},
        {"g", {"g"}}, {"f", {"f"}}, {"v", {"v"}}, {"s", {"s"}}, {"z", {"z"}}, {"S", {"S"}}, {"Z", {"Z"}},
        {"m", {"m"}}, {"n", {"n"}}, {"n^", {"J"}}, {"l", {"l"}}, {"l^", {"L"}}, {"*", {"r"}}, {"R", {"r"}},
        {"r", {"r"}}, {"x", {"R"}}, {"h", {"R"}}, {"tS", {"tS"}}, {"dZ", {"dZ"}}, {"ks", {"k", "s"}}, {"s#", {"s"}},
    };
    std::vector<std::string> out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const std::string& n = raw[i];
        bool last = i + 1 == raw.size();
        // False for the last sound, so a final "m" or "n" stays a consonant, while "N" is folded
        // in any position after the first output.
        bool beforeConsonant = !last && !isVowel(raw[i + 1]) && raw[i + 1] != "j" && raw[i + 1] != "w";
        bool afterVowel = i > 0 && (isVowel(raw[i - 1]) || raw[i - 1] == "eI");
        // A nasal coda is the nasality of the vowel before it.
        if ((n == "N" || ((n == "m" || n == "n") && beforeConsonant && afterVowel)) && !out.empty()) {
            // "eI" has already put "e", "j" into out. With "N" last, "b", "eI", "N" gives "b",
            // "e~", "j"; before a consonant other than a final s the "j" is lost.
            if (raw[i - 1] == "eI") {  // written e~ j by espeak-ng's "eI" before the coda
                out.pop_back();
                out.back() = "e~";
                if (last || (i + 2 == raw.size() && (raw[i + 1] == "s" || raw[i + 1] == "s#"))) out.push_back("j");
            } else {
                // out already holds the rewritten "6", which nasal() does not list, so it goes in
                // as "&" and returns as "6~".
                out.back() = nasal(out.back() == "6" ? std::string("&") : out.back());
            }
            continue;
        }
        if (n == "N") continue;
        // l followed by the glide before a vowel is espeak-ng's lh.
        if (n == "l" && !last && raw[i + 1] == "j" && i + 2 < raw.size() && isVowel(raw[i + 2])) {
            out.push_back("L");
            ++i;
            continue;
        }
        auto it = direct.find(n);
        if (it == direct.end()) {
            out.push_back("?" + n);
            continue;
        }
        for (auto& x : it->second) out.push_back(x);
        // Tested on the expanded names, so a final "ks" ends as "k", "s2" and a final "x", written
        // "R", as "r2".
        if (last) {
            if (out.back() == "s" || out.back() == "z" || out.back() == "S") out.back() = "s2";
            else if (out.back() == "r" || out.back() == "R") out.back() = "r2";
        }
    }
    return out;
}

}  // namespace espeakref
