// Builds the recorded voice's databases.
//
//   mkvoice inventory --rules R --exceptions E --out FILE WORDLIST...
//     lists the database pieces the player looks up when it speaks every word
//     of the lists, every consonant-vowel syllable and every spelling of up
//     to three letters in a word, plus the pieces its fallbacks need where a
//     piece's name cannot fit an index record.
//   mkvoice synth --inventory FILE --map TABLE --rate WPM --name NAME --out DIR --espeak-data DIR
//     speaks each piece with espeak-ng's Brazilian voice at constant pitch
//     (the variant nvplano, which the data folder DIR/espeak-ng-data holds),
//     inside a carrier, cuts it at the phoneme events and writes NAME.IND/.DIF.

#include "SoundGen.hpp"
#include "platform/desktop/Platform.hpp"
#include "recvoice/LetterRules.hpp"
#include "recvoice/VoiceUnits.hpp"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr unsigned kRate = 11025;
// Sentences of the joined units measure this much below the units taken all
// together (word pauses and the cut ends of unstressed units).
constexpr double kVoiceOffsetDb = 0.0;

std::string arg(const std::map<std::string, std::string>& opts, const std::string& key) {
    auto it = opts.find(key);
    return it == opts.end() ? std::string() : it->second;
}

// ------------------------------------------------------------ inventory

// Syllables every voice must have, whatever the word lists hold.
std::vector<std::string> syllables() {
    const char* onsets[] = {"", "b", "d", "f", "g", "j", "k", "l", "m", "n", "p", "r", "rr", "s", "t",
                            "v", "x", "z", "nh", "ly", "dj", "tch", "kw", "gw"};
    const char* nuclei[] = {"a", "e", "i", "o", "u", "a^", "e^", "o^", "a~", "e~", "i~", "o~", "u~",
                            "A", "E", "I", "O", "U"};
    std::vector<std::string> out;
    for (const char* o : onsets)
        for (const char* v : nuclei) out.push_back(std::string("[ ") + o + v + "]");
    // Diphthongs, codas and the nasal murmur the fallbacks use.
    for (const char* d : {"aw", "ay", "ew", "ey", "e^w", "e^y", "iw", "ow", "oy", "o^w", "o^y", "uy",
                          "a~w", "a~y", "e~y", "o~y", "u~y"})
        out.push_back(std::string("[ pa ") + d + "]");
    for (const char* c : {"s", "z", "r", "rr", "l", "m", "n", "k", "p", "t", "b", "d", "g", "f", "v"})
        out.push_back(std::string("[ pa") + c + "]");
    return out;
}

// Every spelling of one to three letters alone, at a word's start, in its
// middle and at its end: the shapes the letter rules can meet, so that a word
// no list holds finds its pieces too (Windows-1252, as the rules read it).
std::vector<std::string> shapes() {
    std::string letters = "abcdefghijklmnopqrstuvwxyz";
    for (unsigned char c : {0xE1, 0xE9, 0xED, 0xF3, 0xFA, 0xE2, 0xEA, 0xF4, 0xE3, 0xF5, 0xE0, 0xE7, 0xFC})
        letters += static_cast<char>(c);
    std::vector<std::string> out;
    std::string s;
    auto frame = [&] {
        for (const std::string& w : {s, "a" + s + "a", s + "a", "a" + s, "o" + s + "e"}) out.push_back(w);
    };
    for (char a : letters) {
        s = std::string(1, a);
        frame();
        for (char b : letters) {
            s = std::string(1, a) + b;
            frame();
            for (char c : letters) {
                s = std::string(1, a) + b + c;
                frame();
            }
        }
    }
    return out;
}

int inventory(const std::map<std::string, std::string>& opts, const std::vector<std::string>& lists) {
    if (!LetterRules::loadLetterRules(arg(opts, "--rules")) ||
        !LetterRules::loadLetterExceptions(arg(opts, "--exceptions"))) {
        std::fprintf(stderr, "mkvoice: cannot read the rules or the exceptions\n");
        return 1;
    }
    std::set<std::string> phonetics;
    for (const std::string& s : syllables()) phonetics.insert(s);
    for (const std::string& w : shapes()) phonetics.insert(LetterRules::textToPhonetic(w));
    std::size_t words = 0;
    for (const std::string& list : lists) {
        auto text = platform::readTextFile(list);
        if (!text) {
            std::fprintf(stderr, "mkvoice: cannot read %s\n", list.c_str());
            return 1;
        }
        std::istringstream in(*text);
        std::string w;
        while (std::getline(in, w)) {
            if (!w.empty() && w.back() == '\r') w.pop_back();
            if (w.empty()) continue;
            phonetics.insert(LetterRules::textToPhonetic(w));
            ++words;
        }
    }
    VoiceUnits::VoiceIndex index;
    auto rebuild = [&](const std::set<std::string>& names) {
        index.records.clear();
        for (const auto& n : names) index.records.push_back({n, 1, 0});
    };
    // First every piece a unit asks for that an index record can name (the
    // pieces asked for do not depend on the index, only the fallbacks do)...
    const std::vector<std::string> all(phonetics.begin(), phonetics.end());
    std::vector<std::set<std::string>> found(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::vector<std::size_t>> longOnes(found.size());
    {
        std::vector<std::thread> workers;
        for (std::size_t t = 0; t < found.size(); ++t)
            workers.emplace_back([&, t] {
                for (std::size_t i = t; i < all.size(); i += found.size()) {
                    bool isLong = false;
                    for (const auto& l : VoiceUnits::lookupPieces(all[i], index, ""))
                        if (!l.letter && l.depth == 0) {
                            if (l.piece.size() <= 8) found[t].insert(l.piece);
                            else isLong = true;
                        }
                    if (isLong) longOnes[t].push_back(i);
                }
            });
        for (auto& w : workers) w.join();
    }
    // The nasal murmur the fallbacks put after a nasal vowel the voice
    // lacks, whether or not some word needed it.
    std::set<std::string> names = {"$NN"};
    std::vector<std::size_t> check;
    for (std::size_t t = 0; t < found.size(); ++t) {
        names.insert(found[t].begin(), found[t].end());
        check.insert(check.end(), longOnes[t].begin(), longOnes[t].end());
    }
    // ...then what the fallbacks need for the longer ones, until all sound.
    for (int round = 0; round < 6; ++round) {
        rebuild(names);
        std::set<std::string> more;
        for (std::size_t i : check)
            for (const auto& l : VoiceUnits::lookupPieces(all[i], index, ""))
                if (!l.letter && !l.found && !l.covered && l.piece.size() <= 8) more.insert(l.piece);
        if (more.empty()) break;
        names.insert(more.begin(), more.end());
    }
    std::ofstream out(arg(opts, "--out"));
    for (const auto& n : names) out << n << '\n';
    std::printf("mkvoice: %zu words, %zu phonetic strings, %zu pieces\n", words, phonetics.size(), names.size());
    return out ? 0 : 1;
}

// ------------------------------------------------------------ synthesis

struct Sound {
    std::string name;       // our sound, as in piece names: "K", "TCH", "ACIRC", "AWTIL"
    std::vector<std::string> codes;  // espeak-ng phoneme codes
    bool vowel = false, stop = false;
};

std::map<std::string, Sound> readMap(const std::string& path, std::string& error) {
    std::vector<std::vector<std::string>> rows;
    std::map<std::string, Sound> out;
    if (!soundgen::readTable(path, rows, error)) return out;
    for (auto& r : rows) {
        if (r.size() < 3) continue;
        Sound s;
        s.name = r[0];
        std::stringstream ss(r[1]);
        std::string c;
        while (std::getline(ss, c, '|')) s.codes.push_back(c);
        s.vowel = r[2] == "vogal" || r[2] == "semivogal";
        s.stop = r[2] == "oclusiva" || r[2] == "africada";
        out[s.name] = s;
    }
    return out;
}

// Splits a piece name into our sounds: consonants by the longest name in the
// table, and a closing CIRC or TIL joined to the vowel before it (or to the
// vowel and glide, "AWTIL", when the table has that sound).
bool parsePiece(const std::string& piece, const std::map<std::string, Sound>& table,
                std::vector<const Sound*>& out) {
    std::string body = piece.substr(1), suffix;
    for (const char* s : {"CIRC", "TIL"}) {
        const std::string t = s;
        if (body.size() > t.size() && body.compare(body.size() - t.size(), t.size(), t) == 0) {
            suffix = t;
            body.resize(body.size() - t.size());
            break;
        }
    }
    std::vector<std::string> names;
    for (std::size_t i = 0; i < body.size();) {
        std::size_t len = std::min<std::size_t>(3, body.size() - i);
        for (; len > 0; --len)
            if (table.count(body.substr(i, len))) break;
        if (len == 0) return false;
        names.push_back(body.substr(i, len));
        i += len;
    }
    if (!suffix.empty()) {
        // The last two sounds may form a nasal or closed diphthong of their own.
        if (names.size() >= 2 && table.count(names[names.size() - 2] + names.back() + suffix)) {
            std::string joined = names[names.size() - 2] + names.back() + suffix;
            names.pop_back();
            names.back() = joined;
        } else {
            std::size_t v = names.size();
            while (v > 0 && !(table.at(names[v - 1]).vowel && names[v - 1] != "W" && names[v - 1] != "Y")) --v;
            if (v == 0 || !table.count(names[v - 1] + suffix)) return false;
            names[v - 1] += suffix;
        }
    }
    for (auto& n : names) out.push_back(&table.at(n));
    return true;
}

struct Unit {
    std::string name;
    std::vector<float> samples;  // at 11025 Hz
};

// A piece inside a carrier: "a" before a consonant, "t a" after a vowel, "a"
// after a consonant; stress on the piece's first vowel (or on the "a" before a
// lone consonant). The piece runs from its first phoneme's event to the
// carrier's next one; a stop keeps some of its closure before the burst.
bool synthUnit(const std::string& name, const std::vector<const Sound*>& sounds, Unit& unit,
               std::string& error) {
    std::vector<std::string> codes, piece;
    const bool startsVowel = sounds.front()->vowel;
    const bool endsVowel = sounds.back()->vowel;
    bool anyVowel = false;
    for (auto* s : sounds) anyVowel |= s->vowel && s->name != "W" && s->name != "Y";
    std::string text = "[[";
    auto add = [&](const std::string& code, bool stressed) {
        if (text.size() > 2) text += '|';
        if (stressed) text += '\'';
        text += code;
        codes.push_back(code);
    };
    if (!startsVowel) add("a", !anyVowel);
    const std::size_t first = codes.size();
    bool stressDone = false;
    for (auto* s : sounds)
        for (std::size_t i = 0; i < s->codes.size(); ++i) {
            const bool stress = !stressDone && s->vowel && s->name != "W" && s->name != "Y" && i == 0;
            stressDone |= stress;
            add(s->codes[i], stress);
        }
    const std::size_t after = codes.size();
    if (endsVowel) add("t", false);
    add("a", false);
    text += "]]";
    auto syn = soundgen::synthesize(text, true);
    // Events name espeak's phonemes; find ours among them in order.
    std::vector<std::size_t> at(codes.size(), 0);
    std::size_t e = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        while (e < syn.phonemes.size() && syn.phonemes[e].name != codes[i]) ++e;
        if (e == syn.phonemes.size()) {
            error = name + ": espeak-ng did not say " + codes[i] + " in " + text;
            return false;
        }
        at[i] = syn.phonemes[e].sample;
        ++e;
    }
    const double inRate = soundgen::rate();
    std::size_t start = at[first], end = at[after];
    if (sounds.front()->stop && first > 0) {
        // Keep up to 30 ms of the closure before the burst, but none of the
        // vowel before it.
        const double loud = soundgen::peak(syn.samples) * 0.12;
        const std::size_t frame = static_cast<std::size_t>(inRate * 0.0025);
        const std::size_t limit = at[first] - std::min<std::size_t>(static_cast<std::size_t>(inRate * 0.030),
                                                                    (at[first] - at[first - 1]) / 2);
        while (start >= limit + frame) {
            double sum = 0;
            for (std::size_t i = start - frame; i < start; ++i) sum += std::fabs(syn.samples[i]);
            if (sum / frame > loud) break;
            start -= frame;
        }
    }
    if (end <= start || end > syn.samples.size()) {
        error = name + ": no sound between its events in " + text;
        return false;
    }
    std::vector<float> cut(syn.samples.begin() + start, syn.samples.begin() + end);
    cut = soundgen::resample(cut, inRate, kRate);
    // The closure of the carrier's "t" is silence: leave it out.
    const double peak = soundgen::peak(cut);
    const std::size_t frame = kRate / 400;
    std::size_t n = cut.size();
    while (n > frame * 4) {
        double sum = 0;
        for (std::size_t i = n - frame; i < n; ++i) sum += std::fabs(cut[i]);
        if (sum / frame > peak * 0.02) break;
        n -= frame;
    }
    cut.resize(std::min(cut.size(), n + frame));
    // Ends at zero crossings with short fades, so units join without clicks.
    soundgen::edgesAtZero(cut, kRate, 2.0);
    if (sounds.front()->stop) {
        // A burst out of the closure's silence would start at full level: it
        // grows over 1.5 ms instead. The burst is the first loud sample after
        // 2 ms of near silence (the closure; a trace of the vowel before it
        // may come first).
        const double p = soundgen::peak(cut);
        const std::size_t closure = kRate / 500, ramp = kRate * 15 / 10000;
        std::size_t quiet = 0, onset = cut.size();
        for (std::size_t i = 0; i < cut.size() && onset == cut.size(); ++i) {
            if (std::fabs(cut[i]) >= p * 0.08 && quiet >= closure) onset = i > 2 ? i - 2 : 0;
            quiet = std::fabs(cut[i]) < p * 0.02 ? quiet + 1 : 0;
        }
        for (std::size_t i = 0; i < ramp && onset + i < cut.size(); ++i) cut[onset + i] *= float(i + 1) / (ramp + 1);
    }
    unit.name = name;
    unit.samples = std::move(cut);
    return true;
}

// A speed in words a minute: a whole number (0 keeps espeak-ng's own).
bool parseRate(const std::string& text, int& wpm) {
    const char* end = text.data() + text.size();
    auto [stop, ec] = std::from_chars(text.data(), end, wpm);
    return !text.empty() && ec == std::errc() && stop == end && wpm >= 0;
}

int synth(const std::map<std::string, std::string>& opts) {
    int wordsPerMinute = 0;
    if (!parseRate(arg(opts, "--rate"), wordsPerMinute)) {
        std::fprintf(stderr, "mkvoice: --rate needs a number of words a minute\n");
        return 2;
    }
    std::string error;
    auto table = readMap(arg(opts, "--map"), error);
    if (table.empty()) {
        std::fprintf(stderr, "mkvoice: %s\n", error.empty() ? "empty sound table" : error.c_str());
        return 1;
    }
    std::vector<std::string> names;
    {
        std::ifstream in(arg(opts, "--inventory"));
        std::string n;
        while (std::getline(in, n))
            if (!n.empty()) names.push_back(n);
    }
    if (names.empty()) {
        std::fprintf(stderr, "mkvoice: empty inventory\n");
        return 1;
    }
    // Units join without jumps in pitch when all are spoken at the one pitch.
    const std::string data = arg(opts, "--espeak-data");
    if (data.empty()) {
        std::fprintf(stderr, "mkvoice: --espeak-data names the data folder with the constant-pitch variant\n");
        return 2;
    }
    if (!soundgen::start(data, "pt-BR+nvplano", wordsPerMinute, error)) {
        std::fprintf(stderr, "mkvoice: %s\n", error.c_str());
        return 1;
    }
    std::vector<Unit> units;
    std::vector<std::string> skipped;
    for (const auto& n : names) {
        std::vector<const Sound*> sounds;
        if (!parsePiece(n, table, sounds) || sounds.empty()) {
            // A letter no sound stands for (h alone): the player's fallbacks
            // speak it as they can.
            skipped.push_back(n);
            continue;
        }
        Unit u;
        if (!synthUnit(n, sounds, u, error)) {
            std::fprintf(stderr, "mkvoice: %s\n", error.c_str());
            return 1;
        }
        units.push_back(std::move(u));
    }
    // One gain for the whole voice keeps the sounds' natural balance; its
    // loudness is the recordings' (units are cut and joined when played, so
    // the sum of all of them stands for the speech they make).
    std::vector<float> all;
    for (auto& u : units) all.insert(all.end(), u.samples.begin(), u.samples.end());
    const double gain = soundgen::normalizeLoudness(all, kRate, soundgen::kSpeechLufs + kVoiceOffsetDb, 0.98);
    std::sort(units.begin(), units.end(), [](const Unit& a, const Unit& b) { return a.name < b.name; });
    std::string ind, dif;
    for (auto& u : units) {
        for (float& v : u.samples) v = static_cast<float>(v * gain);
        auto bytes = soundgen::toUnsigned8(u.samples);
        if (bytes.size() > 65535) bytes.resize(65535);
        VoiceUnits::IndexRecord rec{u.name, static_cast<std::uint16_t>(bytes.size()),
                                    static_cast<std::uint32_t>(dif.size())};
        ind += VoiceUnits::encodeIndexRecord(rec);
        dif.append(bytes.begin(), bytes.end());
    }
    const fs::path out = arg(opts, "--out");
    fs::create_directories(out);
    const std::string name = arg(opts, "--name");
    for (const auto& [file, bytes] : {std::pair{out / (name + ".IND"), &ind}, std::pair{out / (name + ".DIF"), &dif}}) {
        std::ofstream f(file, std::ios::binary);
        f << *bytes;
        f.close();
        if (!f) {
            std::fprintf(stderr, "mkvoice: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    std::printf("mkvoice: %s: %zu units, %.1f s of sound\n", name.c_str(), units.size(), dif.size() / double(kRate));
    if (!skipped.empty()) {
        std::printf("mkvoice: %s: no sound for", name.c_str());
        for (const auto& n : skipped) std::printf(" %s", n.c_str());
        std::printf("\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: mkvoice inventory|synth OPTIONS\n");
        return 2;
    }
    const std::string cmd = argv[1];
    std::map<std::string, std::string> opts;
    std::vector<std::string> rest;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--", 0) == 0 && i + 1 < argc) opts[a] = argv[++i];
        else rest.push_back(a);
    }
    if (cmd == "inventory") return inventory(opts, rest);
    if (cmd == "synth") return synth(opts);
    std::fprintf(stderr, "mkvoice: unknown command %s\n", cmd.c_str());
    return 2;
}
