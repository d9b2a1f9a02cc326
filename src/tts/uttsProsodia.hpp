// Rhythm and melody of the built-in voice: tokens with prosody keys, pitch
// patterns, and the timed, pitched phoneme lines the synthesizer speaks.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace uttsProsodia {

using Lines = std::vector<std::string>;

struct TDuracao {
    std::string phoneme;  // at most 2 characters
    int duration = 100;   // milliseconds
};
struct TChave {
    std::string word;  // upper case
    std::string key;   // at most 2 characters, upper case
};
struct TProsodia {
    std::string previous, current, next;  // at most 3 characters; empty: any
    std::string pattern;
};

constexpr std::size_t MaxDurations = 100;
constexpr std::size_t MaxKeys = 1000;
constexpr std::size_t MaxPatterns = 300;

bool LoadProsody(const std::string& file);
void SortKeys();
std::string FindKey(const std::string& word);

bool LoadDiphoneList(const std::string& file);
void FreeDiphoneList();
bool HasDiphone(const std::string& pair);  // "a-b", letter case ignored
bool HasDiphone(std::string_view left, std::string_view right);  // the same as left + "-" + right

Lines Tokenize(const std::string& text);
// position is 1-based, in and out; an empty token means the end of the text.
std::string NextToken(const std::string& text, std::size_t& position, bool& punctuation);
Lines AssignPatterns(const Lines& tokenList);

int DurationOf(const std::string& name);
Lines TimeAndPitch(const Lines& phonemes, double pitchFactor, double durationFactor);
// The last phoneme one call of TimeAndPitch leaves to the next: a text run
// through early, out of turn, puts it back so the next call sees what it would have.
std::string CarriedPhoneme();
void SetCarriedPhoneme(const std::string& phoneme);

// Steps of TimeAndPitch, open for the tests.
// lastSyllable: the stressed phoneme is the word's last vowel.
std::optional<std::string> PitchTarget(int& markState, const std::string& pattern, bool endFlag,
                                       double pitchFactor, bool lastSyllable = false);
void FillDiphoneGap(const std::string& line, Lines& out);

int Hertz();
const std::vector<TDuracao>& Durations();

// Forgets the prosody, the diphone list and what speaking carried over.
void reset();

}  // namespace uttsProsodia
