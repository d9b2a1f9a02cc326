// The recorded voice from the command line: phonetic strings, number words,
// the time and the date, and the database pieces a text needs.
#include "SayCommands.hpp"

#include "console/AuCrt.hpp"
#include "platform/desktop/Platform.hpp"
#include "recvoice/DiphoneVoice.hpp"
#include "recvoice/LetterRules.hpp"
#include "recvoice/NumberWords.hpp"
#include "recvoice/TimeSpeech.hpp"
#include "recvoice/VoiceUnits.hpp"
#include "speaking/SpeechStartup.hpp"
#include "speech/SpeechState.hpp"

#include <cstdio>
#include <map>
#include <optional>
#include <set>

namespace {

// Turns text into phonetic strings, number words, spoken times and dates, or a list of the voice
// database pieces it needs. The phonetic and piece commands run parse(), then loadRules(), and
// only then textToPhonetic(), so the rule files are in place before a transcription. Time and date
// run inside withSpeech(), which starts and ends the speech around them. Arguments arrive as
// UTF-8, are turned into Windows-1252 for the voice code, and results are turned back for
// printing. Complaints go to stderr, and the int a command returns is the exit code.
struct Options {
    // Unset means the option was not given, which loadRules() and voiceBase() tell apart from a
    // value the user named.
    std::optional<std::string> rules, exceptions, voice;
    std::vector<std::string> rest;
    // False once an option came without its value; callers check it before they use the rest.
    bool ok = true;
};

// Options may stand anywhere among the words: "bom --rules a.rgr dia" gives rules "a.rgr" and rest
// "bom", "dia". Without voiceOption, "--voice" is ordinary text.
Options parse(const std::vector<std::string>& args, bool voiceOption) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--rules" && hasValue) o.rules = platform::utf8ToCp1252(args[++i]);
        else if (a == "--exceptions" && hasValue) o.exceptions = platform::utf8ToCp1252(args[++i]);
        else if (voiceOption && a == "--voice" && hasValue) o.voice = platform::utf8ToCp1252(args[++i]);
        else if (a == "--rules" || a == "--exceptions" || (voiceOption && a == "--voice")) {
            // Reached only when the option is the last argument; otherwise the next one is taken
            // as its value, whatever it looks like.
            std::fprintf(stderr, "auriva-say: %s precisa de um valor\n", a.c_str());
            o.ok = false;
        } else o.rest.push_back(a);
    }
    return o;
}

// A file named on the command line must load; the installed ones may be
// missing, which leaves the rules or the dictionary empty.
bool loadRules(const Options& o) {
    // File names are appended to this folder as it stands, so it has to end in a separator.
    const std::string diphones = DiphoneVoice::configuredDiphonesDirectory();
    const std::string rules = o.rules ? *o.rules : diphones + "regras.rgr";
    const std::string exceptions = o.exceptions ? *o.exceptions : diphones + "portug.exc";
    bool ok = true;
    if (!LetterRules::loadLetterRules(rules)) {
        std::fprintf(stderr, "auriva-say: n\xC3\xA3o foi poss\xC3\xADvel ler as regras %s\n",
                     platform::cp1252ToUtf8(rules).c_str());
        ok = !o.rules;
    }
    if (!LetterRules::loadLetterExceptions(exceptions)) {
        // The literal is split before "es" because a hex escape takes in every hex digit that
        // follows, and "e" is one.
        std::fprintf(stderr, "auriva-say: n\xC3\xA3o foi poss\xC3\xADvel ler as exce\xC3\xA7\xC3\xB5" "es %s\n",
                     platform::cp1252ToUtf8(exceptions).c_str());
        // Keeps an earlier failure of the rules file, which a plain assignment would lose.
        ok = ok && !o.exceptions;
    }
    return ok;
}

// Puts one space between words and converts the whole at the end; no words give an empty text.
std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const auto& w : words) text += (text.empty() ? "" : " ") + w;
    return platform::utf8ToCp1252(text);
}

int phonetic(const std::vector<std::string>& args) {
    Options o = parse(args, false);
    if (!o.ok || !loadRules(o)) return 1;
    std::printf("%s\n", platform::cp1252ToUtf8(LetterRules::textToPhonetic(joined(o.rest))).c_str());
    return 0;
}

// One transcription a line of FILE, in order; each line is what --phonetic
// writes for that line as its text. Written in large pieces, as a word list
// of a few hundred thousand lines is what this is for.
int phoneticFile(const std::vector<std::string>& args) {
    Options o = parse(args, false);
    // Looks at the count only when parsing went well, so a missing option value is not followed by
    // a second complaint.
    if (o.ok && o.rest.size() != 1) {
        std::fprintf(stderr, "auriva-say: --phonetic-file precisa de um arquivo\n");
        return 1;
    }
    if (!o.ok || !loadRules(o)) return 1;
    auto text = platform::readTextFile(platform::utf8ToCp1252(o.rest[0]));
    if (!text) {
        std::fprintf(stderr, "auriva-say: n\xC3\xA3o foi poss\xC3\xADvel ler %s\n", o.rest[0].c_str());
        return 1;
    }
    std::string out;
    // A failed write does not stop the loop; it is remembered here and reported once at the end.
    bool written = true;
    auto flush = [&] {
        if (!out.empty() && std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) written = false;
        out.clear();
    };
    for (const std::string& line : platform::splitLines(*text)) {
        out += platform::cp1252ToUtf8(LetterRules::textToPhonetic(line));
        out += '\n';
        // Writes out once 65536 bytes have gathered, always after a whole line.
        if (out.size() >= (1u << 16)) flush();
    }
    // The remainder below that size is still waiting here.
    flush();
    // fwrite may only have filled the stdio buffer, so a full disk can first show at fflush.
    if (std::fflush(stdout) != 0 || !written) {
        std::fprintf(stderr, "auriva-say: n\xC3\xA3o foi poss\xC3\xADvel escrever a sa\xC3\xAD" "da\n");
        return 1;
    }
    return 0;
}

// Accepts plain digits only: no sign, no space, not empty. Ten digits are enough for 2147483647
// and cannot overflow a long long. Leading zeros pass, so "07" gives 7. The value may have been
// changed even when the result is false.
bool number(const std::string& text, long long low, long long high, long long& value) {
    if (text.empty() || text.size() > 10) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value >= low && value <= high;
}

int words(const std::vector<std::string>& args) {
    long long n = 0;
    // The upper bound is the largest std::int32_t, so the cast below loses nothing.
    if (args.size() != 1 || !number(args[0], 0, 2147483647, n)) {
        std::fprintf(stderr, "auriva-say: --words precisa de um n\xC3\xBAmero de 0 a 2147483647\n");
        return 1;
    }
    std::printf("%s\n", platform::cp1252ToUtf8(NumberWords::numberToWords(std::int32_t(n))).c_str());
    return 0;
}

// Splits "12:30" or "2026-12-18" at the separator into whole numbers.
bool fields(const std::string& text, char separator, std::vector<std::string>& out) {
    // The parts stay text and empty ones are kept: "12:" gives "12" and "", which number() then
    // refuses. Callers check how many parts there are.
    out.clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

template <typename Speak>
int withSpeech(Speak speak) {
    AuCrt::initialize();
    SpeechStartup::initialize();
    SpeechStartup::startSpeech(0, "");
    speak();
    // Keeps endSpeech() from being called while the words are still sounding.
    SpeechState::waitUntilSilent();
    SpeechStartup::endSpeech();
    return 0;
}

int timeCommand(const std::vector<std::string>& args) {
    std::vector<std::string> f;
    long long h = 0, m = 0;
    // The order matters: the parts are indexed only after their count is known to be two.
    if (args.size() != 1 || !fields(args[0], ':', f) || f.size() != 2 || !number(f[0], 0, 23, h) ||
        !number(f[1], 0, 59, m)) {
        std::fprintf(stderr, "auriva-say: --time precisa de HH:MM\n");
        return 1;
    }
    return withSpeech([&] { TimeSpeech::speakTime(std::uint16_t(h), std::uint16_t(m)); });
}

int dateCommand(const std::vector<std::string>& args) {
    std::vector<std::string> f;
    long long y = 0, mo = 0, d = 0;
    if (args.size() != 1 || !fields(args[0], '-', f) || f.size() != 3 || !number(f[0], 1, 9999, y) ||
        !number(f[1], 1, 12, mo) || !number(f[2], 1, 31, d)) {
        std::fprintf(stderr, "auriva-say: --date precisa de AAAA-MM-DD\n");
        return 1;
    }
    // Parsed year first but spoken day first: "2026-12-18" calls speakDate(18, 12, 2026).
    return withSpeech([&] { TimeSpeech::speakDate(std::uint16_t(d), std::uint16_t(mo), std::uint16_t(y)); });
}

// ---------------------------------------------------------------- pieces

// The voice of the configured speed, as the speech start-up chooses it,
// unless --voice names a base name in the diphones folder or a path.
std::string voiceBase(const Options& o) {
    if (o.voice) {
        std::string v = *o.voice;
        // Drops an ending ".IND" in any case, as openVoice() adds it again: "nova.ind" becomes
        // "nova".
        if (v.size() > 4) {
            std::string tail = v.substr(v.size() - 4);
            // toupper is undefined for negative values, which accented Windows-1252 letters can be
            // as plain char.
            for (char& c : tail) c = char(std::toupper(static_cast<unsigned char>(c)));
            if (tail == ".IND") v.resize(v.size() - 4);
        }
        // Anything with a slash or backslash is taken as a path and used whole.
        if (v.find('/') != std::string::npos || v.find('\\') != std::string::npos) return v;
        // A bare name is cut to eight characters: "vozfeminina" looks for "vozfemin".
        return DiphoneVoice::configuredDiphonesDirectory() + v.substr(0, 8);
    }
    return DiphoneVoice::configuredDiphonesDirectory() +
           SpeechStartup::voiceNameForSpeed(SpeechStartup::configuredSpeed());
}

// Gathers the distinct pieces of one run; openVoice() fills the index before lookups use it.
struct PieceSet {
    VoiceUnits::VoiceIndex index;
    std::string letters = DiphoneVoice::configuredLettersDirectory();
    VoiceUnits::LetterCache letterCache;
    // Keeps the order of first appearance, which the map, sorted by name, does not.
    std::vector<std::string> order;
    std::map<std::string, VoiceUnits::PieceLookup> seen;

    void add(const VoiceUnits::PieceLookup& l) {
        // Nested entries are left out of the totals, though units() still prints them indented.
        if (l.depth != 0) return;
        // emplace does nothing for a known piece, so a repeat neither changes the order nor
        // replaces the first lookup.
        if (seen.emplace(l.piece, l).second) order.push_back(l.piece);
    }
    // Goes by covered rather than found: a piece shown as "no covered" is not counted.
    std::size_t missing() const {
        std::size_t m = 0;
        for (auto& [name, l] : seen)
            if (!l.covered) ++m;
        return m;
    }
};

// The tab inside "no\tcovered" makes "covered" a column of its own.
const char* status(const VoiceUnits::PieceLookup& l) {
    if (l.found) return "yes";
    return l.covered ? "no\tcovered" : "no";
}

// Fails only on bad options or a named rules file that does not load. Without a voice index it
// warns and goes on, so the pieces are still listed.
bool openVoice(const Options& o, PieceSet& set) {
    if (!o.ok || !loadRules(o)) return false;
    const std::string base = voiceBase(o);
    if (!VoiceUnits::loadVoiceIndex(base + ".IND", set.index))
        std::fprintf(stderr, "auriva-say: sem o banco de voz %s.IND, nenhuma pe\xC3\xA7" "a \xC3\xA9 encontrada\n",
                     platform::cp1252ToUtf8(base).c_str());
    return true;
}

void summary(const PieceSet& set) { std::printf("%zu pieces, %zu missing\n", set.seen.size(), set.missing()); }

int units(const std::vector<std::string>& args) {
    Options o = parse(args, true);
    PieceSet set;
    if (!openVoice(o, set)) return 1;
    const std::string text = LetterRules::textToPhonetic(joined(o.rest));
    for (const auto& l : VoiceUnits::lookupPieces(text, set.index, set.letters)) {
        // Two spaces for each level: a piece at depth 2 is indented by four.
        std::printf("%s%s\t%s\n", std::string(std::size_t(l.depth) * 2, ' ').c_str(),
                    platform::cp1252ToUtf8(l.piece).c_str(), status(l));
        set.add(l);
    }
    summary(set);
    return 0;
}

int unitsFile(const std::vector<std::string>& args) {
    Options o = parse(args, true);
    if (o.ok && o.rest.size() != 1) {
        std::fprintf(stderr, "auriva-say: --units-file precisa de um arquivo\n");
        return 1;
    }
    PieceSet set;
    if (!openVoice(o, set)) return 1;
    // rest[0] exists here: openVoice() has turned away a failed parse, and the count was checked
    // for a good one.
    const std::string name = platform::utf8ToCp1252(o.rest[0]);
    auto text = platform::readTextFile(name);
    if (!text) {
        std::fprintf(stderr, "auriva-say: n\xC3\xA3o foi poss\xC3\xADvel ler %s\n", o.rest[0].c_str());
        return 1;
    }
    // Each line is transcribed on its own; the letter cache in the set is shared by all the
    // lookups.
    for (const std::string& word : platform::splitLines(*text))
        for (const auto& l : VoiceUnits::lookupPieces(LetterRules::textToPhonetic(word), set.index, set.letters,
                                                       &set.letterCache))
            set.add(l);
    // Printed after the whole list is read, each distinct piece once. Every name in order is also
    // a key of seen, so the [] never inserts.
    for (const std::string& piece : set.order)
        std::printf("%s\t%s\n", platform::cp1252ToUtf8(piece).c_str(), status(set.seen[piece]));
    // Missing pieces are only counted; the exit code stays 0.
    summary(set);
    return 0;
}

}  // namespace

// The option text is what main() compares with the first argument; the function then gets the
// arguments after it.
std::vector<say::Command> say::recvoiceCommands() {
    return {
        {"--phonetic",
         "--phonetic [--rules ARQ] [--exceptions ARQ] TEXTO...  escreve a transcri\xC3\xA7\xC3\xA3o fon\xC3\xA9tica",
         phonetic},
        {"--phonetic-file",
         "--phonetic-file [--rules ARQ] [--exceptions ARQ] ARQ  o mesmo para cada linha de um arquivo",
         phoneticFile},
        {"--words", "--words N           escreve o n\xC3\xBAmero por extenso", words},
        {"--time", "--time HH:MM        fala a hora", timeCommand},
        {"--date", "--date AAAA-MM-DD   fala a data", dateCommand},
        {"--units",
         "--units [--rules ARQ] [--exceptions ARQ] [--voice NOME] TEXTO...  pe\xC3\xA7"
         "as do banco de voz que o texto usa",
         units},
        {"--units-file",
         "--units-file [--rules ARQ] [--exceptions ARQ] [--voice NOME] ARQ  o mesmo para uma lista de palavras",
         unitsFile},
    };
}
