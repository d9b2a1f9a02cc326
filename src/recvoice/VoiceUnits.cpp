/*
 * Turns a phonetic string into the pieces a voice can play, and reads the voice index and
 * recordings they are looked up in. Walker::walk cuts the string into elements, segment splits
 * those into units, playUnit names the pieces and playPiece looks each one up, breaking a missing
 * piece into smaller ones. The sound itself comes from virtual hooks, so Probe can run the same
 * walk silently and list what a voice covers. The stress state carries over from unit to unit, so
 * elements must be walked in order.
 */
#include "VoiceUnits.hpp"

#include "platform/host/HostFiles.hpp"
#include "platform/base/ModuleState.hpp"
#include "platform/desktop/Platform.hpp"
#include "platform/desktop/WaveFile.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace VoiceUnits {

namespace {

// The test for 0 is needed because strchr also finds the terminating zero. The glides w and y are
// left out here and count as vowel-like below.
bool inK(char c) { return c != 0 && std::strchr("bcdfgjklmnpqrstvxz", c) != nullptr; }
bool vowelLike(char c) { return c != 0 && std::strchr("AEIOUaeiouwy", c) != nullptr; }

// The letters of the consonant sound that ends a database piece ("$KAZ": 1,
// "$KANH": 2), or 0 when the piece does not end in one or is nothing else
// ("$NH", the nasal murmur "$NN", a closed or nasal vowel's CIRC or TIL).
std::size_t lastConsonantSound(const std::string& p) {
    if (p.size() < 3 || p[0] != '$') return 0;
    std::string u;
    for (char c : p) u += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto ends = [&](const char* t) {
        const std::size_t n = std::strlen(t);
        return u.size() >= n && u.compare(u.size() - n, n, t) == 0;
    };
    if (ends("CIRC") || ends("TIL")) return 0;
    std::size_t k = 1;
    // The longer sounds are tried first, so that "$KANH" loses "NH" as a whole; otherwise one
    // letter is taken.
    for (const char* sound : {"TCH", "DJ", "NH", "RR", "KS", "NN"})
        if (ends(sound)) {
            k = std::strlen(sound);
            break;
        }
    const char last = u.back();
    // vowelLike knows w and y in lower case only, and u is upper case by now, hence the two extra
    // tests.
    if (!std::isalpha(static_cast<unsigned char>(last)) || vowelLike(last) || last == 'W' || last == 'Y') return 0;
    // Something besides the "$" must remain, or playPiece would split a piece into nothing and
    // itself: "$NH" leaves one character and gives 0.
    return u.size() - k > 1 ? k : 0;
}
bool upperVowel(char c) { return c != 0 && std::strchr("AEIOU", c) != nullptr; }

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return s;
}

bool endsWith(const std::string& s, const char* tail) {
    const std::size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

struct State {
    std::string large;  // the last file read that is not kept (too large, not a regular file)
};
State& state() { return platform::moduleState<State>(reset); }

// Anything larger is not kept: the letters folder may hold what it likes.
constexpr std::size_t kKeptRecordingBytes = 1u << 20;

std::uint32_t le32(const unsigned char* p) {
    // Each byte is widened before the shift, so a top byte of 0x80 or more does not run into the
    // sign bit of an int.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

}  // namespace

// ---------------------------------------------------------------- index

const IndexRecord* VoiceIndex::find(const std::string& upperName) const {
    // Binary search over the half-open range lo to hi. It relies on the records being in ascending
    // byte order of name; loadVoiceIndex keeps the file's order and does not sort.
    std::size_t lo = 0, hi = records.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const int cmp = records[mid].name.compare(upperName);
        if (cmp == 0) return &records[mid];
        if (cmp < 0) lo = mid + 1;
        else hi = mid;
    }
    return nullptr;
}

bool loadVoiceIndex(const std::string& path, VoiceIndex& index) {
    index.records.clear();
    const auto file = platform::readFileBytes(platform::hostPath(path));
    if (!file) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(file->bytes.data());
    // A record takes 15 bytes: name length, eight name bytes, a 16-bit count and a 32-bit offset,
    // both low byte first. An incomplete record at the end is ignored.
    const std::size_t count = file->bytes.size() / 15;
    index.records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* r = bytes + i * 15;
        IndexRecord rec;
        // The limit of 8 keeps a larger length byte from pulling the count and offset into the
        // name.
        rec.name.assign(reinterpret_cast<const char*>(r + 1), std::min<std::size_t>(r[0], 8));
        rec.count = std::uint16_t(r[9] | r[10] << 8);
        rec.offset = le32(r + 11);
        index.records.push_back(std::move(rec));
    }
    return true;
}

// The inverse of the loop in loadVoiceIndex. A name longer than eight is cut and a shorter one
// padded with zeros; a count of 0x1234 is stored as 0x34, 0x12.
std::string encodeIndexRecord(const IndexRecord& rec) {
    std::string out(15, '\0');
    const std::size_t n = std::min<std::size_t>(rec.name.size(), 8);
    out[0] = char(n);
    std::memcpy(&out[1], rec.name.data(), n);
    out[9] = char(rec.count & 0xFF);
    out[10] = char(rec.count >> 8);
    for (int i = 0; i < 4; ++i) out[11 + i] = char((rec.offset >> (8 * i)) & 0xFF);
    return out;
}

// ---------------------------------------------------------------- wave files

const std::string* recordingBytes(const std::string& hostPath) {
    // A text names the same letters again and again.
    if (const std::string* kept = platform::keptFileBytes(hostPath, kKeptRecordingBytes)) return kept;
    auto file = platform::readFileBytes(hostPath);
    if (!file) return nullptr;
    State& st = state();
    // There is one slot for such files, so the pointer returned here holds only until the next
    // file that is not kept is read, or until reset. Callers copy what they need at once.
    st.large = std::move(file->bytes);
    return &st.large;
}

void reset() { platform::renewState<State>(); }

bool findWaveData(const std::string& fileName, std::vector<std::uint8_t>* samples) {
    // Letter recordings are short: the file is read whole.
    const std::string* file = recordingBytes(platform::hostPath(fileName));
    if (!file) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file->data());
    // Only the samples matter here: a format record too short to read does
    // not keep them from being found, and a data chunk that claims more than
    // the file holds gives what is there.
    const platform::wavefile::Image wave = platform::wavefile::read(
        bytes, file->size(), {platform::wavefile::Letters::AnyCase, platform::wavefile::Letters::AnyCase});
    // An empty data chunk counts as no recording. With samples null the call only tells whether
    // there is sound, which is how Probe uses it.
    if (!wave.found || wave.data.bytes == 0) return false;
    if (samples) {
        const std::uint8_t* first = bytes + wave.data.offset;
        samples->assign(first, first + wave.data.bytes);
    }
    return true;
}

// ---------------------------------------------------------------- walking

void Walker::walk(const std::string& s, bool pausesOff, const Pauses& pauses) {
    // stress_ is 1 before the stressed vowel, 2 while its unit plays and 0 after it; each "["
    // starts a new word at 1.
    stress_ = 1;
    const std::size_t n = s.size();
    std::size_t pos = 0;
    while (pos < n) {
        if (s[pos] == '[') {
            stress_ = 1;
            ++pos;
        }
        std::string element;
        auto add = [&](char c) {
            if (element.size() < maxElement) element += c;
        };
        while (pos < n) {
            const char c = s[pos];
            if (c == ' ' || c == ']') break;
            if (c == '/') {
                // A "/" is dropped while the element is short, so "k/a/z" is gathered as "kaz" and
                // can be cut across rule boundaries. Beyond eight characters the next "/" ends the
                // element.
                if (element.size() <= 8) {
                    ++pos;
                    continue;
                }
                break;
            }
            // The character after "_" is taken as it is, so a blank, "/" or "]" there does not end
            // the element. The min keeps pos within the string when "_" comes last.
            if (c == '_') {
                add('_');
                if (pos + 1 < n) add(s[pos + 1]);
                pos = std::min(pos + 2, n);
                continue;
            }
            add(c);
            ++pos;
        }
        if (pos < n) ++pos;
        // With pauses off, or for another character, the element stays and is spoken as a letter
        // recording.
        if (!pausesOff && element.size() == 2 && element[0] == '_') {
            switch (element[1]) {
            case ',': silence(pauses.comma); element.clear(); break;
            case '.': silence(pauses.fullStop); element.clear(); break;
            case ':': silence(pauses.colon); element.clear(); break;
            case ';': silence(pauses.semicolon); element.clear(); break;
            default: break;
            }
        }
        segment(element, 1.0);
        // The word pause follows an element ended by "]" or by a "/" cut, not one ended by a
        // blank, and not the end of the text.
        if (pos < n && pos > 0 && s[pos - 1] != ' ') silence(pauses.word);
    }
}

// Cuts an element recursively until its parts can go to playUnit; x is the factor passed on to the
// database units. The order of the tests matters, as each relies on the earlier ones having
// returned.
void Walker::segment(const std::string& s, double x) {
    const std::size_t n = s.size();
    if (n == 0) return;
    if (n == 1) {
        playUnit(s, x);
        return;
    }
    if (n > 2) {
        const std::string two = s.substr(0, 2);
        // Splits the first consonant off a cluster, "pra" into "p" and "ra", unless the two
        // letters belong to one sound such as "dj" or "tch".
        if (inK(s[0]) && inK(s[1]) && two != "dj" && two != "nh" && two != "rr" && two != "ks" &&
            s.compare(0, 3, "tch") != 0) {
            playUnit(s.substr(0, 1), 1.0);
            segment(s.substr(1), x);
            return;
        }
        // Must come before the single-consonant test, which would tear "rr" into two r.
        if (endsWith(s, "rr")) {
            segment(s.substr(0, n - 2), x);
            playUnit("rr", x);
            return;
        }
        if (inK(s[n - 1])) {
            segment(s.substr(0, n - 1), x);
            segment(s.substr(n - 1), x);
            return;
        }
    }
    const char last = s[n - 1];
    if (last == 'w' || last == 'y') {
        const char before = s[n - 2];
        // The vowel is used twice: "kaw" plays "ka" at 0.6, then the transition "aw" at x.
        if (n > 2 && vowelLike(before)) {
            segment(s.substr(0, n - 1), 0.6);
            playUnit(s.substr(n - 2), x);
            return;
        }
        if (before == '^' || before == '~') {
            if (n > 3) {
                // The mark moves behind the glide, where playUnit expects it: "ka~w" plays "ka^"
                // at 0.6 and then "aw~". The first part takes "^" in place of "~", leaving the
                // nasal ending to the second.
                segment(before == '~' ? s.substr(0, n - 2) + "^" : s.substr(0, n - 1), 0.6);
                playUnit(std::string{s[n - 3], s[n - 1], s[n - 2]}, x);
            } else {
                std::string u(1, s[0]);
                if (n >= 3) u += s[2];
                u += s[1];
                playUnit(u, x);
            }
            return;
        }
    }
    // Longer elements ending in s were split above, so this serves those of two characters: "as"
    // plays "a" at 0.7, then "s". "_s" is a letter name and stays whole.
    if (s != "_s" && last == 's') {
        segment(s.substr(0, n - 1), 0.7);
        playUnit("s", x);
        return;
    }
    playUnit(s, x);
}

void Walker::playUnit(std::string u, double x) {
    if (u.size() > maxUnit) u.resize(maxUnit);
    if (u.empty()) return;
    if (u[0] == '_') {
        std::string piece = "_";
        // Letter recordings are named by decimal character code: "_," looks up "_44".
        if (u.size() > 1) piece += std::to_string(static_cast<unsigned char>(u[1]));
        playPiece(piece, stress_, x, 0);
        return;
    }
    std::string piece = "$";
    bool stressed = false;
    for (char c : u) {
        if (upperVowel(c)) {
            stressed = true;
            stress_ = 2;
            piece += c;
        } else if (c == '^' || c == '~') {
            // A mark closes the piece gathered so far: "ka^" becomes "$kaCIRC" and "ka~" becomes
            // "$kaTIL". Letters after it start a new piece.
            playPiece(piece + (c == '^' ? "CIRC" : "TIL"), stress_, x, 0);
            piece = "$";
        } else {
            piece += c;
        }
    }
    if (piece != "$") playPiece(piece, stress_, x, 0);
    if (stressed) stress_ = 0;
}

// Plays a piece, or its parts if the voice lacks it, and returns whether all of it sounded. t is
// the stress and depth the number of splits that led here.
bool Walker::playPiece(std::string p, int t, double x, int depth) {
    if (p.size() > maxPiece) p.resize(maxPiece);
    // The number is taken before any recursion, so a piece comes ahead of its parts and both hooks
    // can name the same entry.
    const std::size_t entry = entries_++;
    // The hooks get the name as looked up; the fallbacks below split p as
    // asked for, whose case tells w and y apart from vowels.
    const std::string name = upper(p);
    const bool found = name[0] == '_' ? letterRecording(name) : databaseUnit(name, t, x);
    pieceLookedUp(entry, name, depth, found);
    bool sounded = found;
    if (!found) {
        const std::size_t n = p.size();
        if (n <= 2) {
            noise();
        } else if (vowelLike(p[n - 1])) {
            // "$ka" becomes "$k" at 0.9 of x and "$a" at x. Both calls are made before the results
            // are combined, so the second part plays even if the first is missing.
            const bool a = playPiece(p.substr(0, n - 1), t, 0.9 * x, depth + 1);
            const bool b = playPiece(std::string("$") + p[n - 1], t, x, depth + 1);
            sounded = a && b;
        } else if (endsWith(p, "CIRC") && n >= 7) {
            // Five characters are the vowel and "CIRC", so "$kaCIRC" gives "$k" and "$aCIRC". From
            // seven characters on there is something in front of the vowel to split off.
            const bool a = playPiece(p.substr(0, n - 5), t, 0.9 * x, depth + 1);
            const bool b = playPiece("$" + p.substr(n - 5), t, x, depth + 1);
            sounded = a && b;
        } else if (endsWith(p, "TIL")) {
            const std::string b = p.substr(0, n - 3);
            const char lastOfB = b.empty() ? 0 : b.back();
            bool a;
            // A nasal i or u falls back to the plain vowel, the others to the CIRC form with
            // stress 2; the murmur "$nn" follows either way. "$kaTIL" thus becomes "$kaCIRC" and
            // "$nn".
            if (lastOfB == 'I' || lastOfB == 'U' || lastOfB == 'i' || lastOfB == 'u')
                a = playPiece(b, t, 0.9 * x, depth + 1);
            else
                a = playPiece(b + "CIRC", 2, 0.9 * x, depth + 1);
            const bool c = playPiece("$nn", 1, 0.9, depth + 1);
            sounded = a && c;
        } else if (const std::size_t k = lastConsonantSound(p); k > 0) {
            // A consonant after a piece the voice lacks ("$UT" of "ut" before
            // a consonant): the rest, then the consonant alone.
            const bool a = playPiece(p.substr(0, n - k), t, x, depth + 1);
            const bool b = playPiece("$" + p.substr(n - k), t, x, depth + 1);
            sounded = a && b;
        }
        // Anything else stays silent.
    }
    pieceSettled(entry, sounded);
    return sounded;
}

// ---------------------------------------------------------------- listing

namespace {

// A Walker that makes no sound and records each lookup, its depth and whether it was covered. It
// holds references to the index and the directory name, so both must outlive it.
class Probe final : public Walker {
public:
    Probe(const VoiceIndex& index, const std::string& letters, LetterCache* cache)
        : index_(index), letters_(letters), cache_(cache) {}
    std::vector<PieceLookup> lookups;

protected:
    bool databaseUnit(const std::string& piece, int, double) override {
        return index_.find(piece) != nullptr;
    }
    bool letterRecording(const std::string& piece) override {
        if (!cache_) return findWaveData(letters_ + piece + ".wav", nullptr);
        auto it = cache_->find(piece);
        // Misses are cached as well as hits. The key is the piece without its directory, so a
        // cache must not be shared between different letters directories.
        if (it == cache_->end()) it = cache_->emplace(piece, findWaveData(letters_ + piece + ".wav", nullptr)).first;
        return it->second;
    }
    void noise() override {}
    void silence(std::int32_t) override {}
    void pieceLookedUp(std::size_t entry, const std::string& piece, int depth, bool found) override {
        if (lookups.size() <= entry) lookups.resize(entry + 1);
        PieceLookup& l = lookups[entry];
        l.letter = piece[0] == '_';
        l.piece = piece;
        l.depth = depth;
        l.found = found;
    }
    // playPiece reports the lookup before it settles the piece, so the entry exists by now.
    void pieceSettled(std::size_t entry, bool sounded) override { lookups[entry].covered = sounded; }

private:
    const VoiceIndex& index_;
    const std::string& letters_;
    LetterCache* cache_;
};

}  // namespace

std::vector<PieceLookup> lookupPieces(const std::string& phonetic, const VoiceIndex& index,
                                      const std::string& lettersDirectory, LetterCache* cache) {
    Probe probe(index, lettersDirectory, cache);
    // Pauses are left on, so the four punctuation marks become silences and do not show up as
    // missing letter recordings.
    probe.walk(phonetic, false, Pauses{});
    return std::move(probe.lookups);
}

}  // namespace VoiceUnits
