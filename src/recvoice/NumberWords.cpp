/*
 * Spells a number as Portuguese words and plays each word from its own recording. numberToWords
 * cuts the value into three-digit groups, names each through groupWords and joins them with scale
 * words; its blank-separated result is the form playNumberWords takes. There recordingName turns
 * each word into a file name, and the samples are gathered in one Buffer that is played when the
 * next recording would not fit and once more at the end.
 */
#include "NumberWords.hpp"

#include "DiphoneVoice.hpp"
#include "VoiceUnits.hpp"
#include "platform/desktop/Platform.hpp"
#include "speech/SpeechState.hpp"

#include <algorithm>
#include <vector>

namespace NumberWords {

namespace {

const char* const units[10] = {"zero", "um", "dois", "tres", "quatro", "cinco", "seis", "sete", "oito", "nove"};
const char* const teens[10] = {"dez", "onze", "doze", "treze", "quatorze",
                               "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
// The first two entries are not reached: groupWords skips a zero tens digit and sends a tens digit
// of 1 to the teens.
const char* const tens[10] = {"", "", "vinte", "trinta", "quarenta", "cinquenta", "sessenta", "setenta", "oitenta", "noventa"};
const char* const hundreds[10] = {"", "cento", "duzentos", "trezentos", "quatrocentos",
                                  "quinhentos", "seiscentos", "setecentos", "oitocentos", "novecentos"};
// Windows-1252: a-tilde is 0xE3, o-tilde 0xF5.
const char* const scaleOne[4] = {"trilh\xE3o ", "bilh\xE3o ", "milh\xE3o ", "mil "};
const char* const scaleMany[4] = {"trilh\xF5" "es ", "bilh\xF5" "es ", "milh\xF5" "es ", "mil "};

// Takes exactly three digits. "100" alone is "cem", while "101" gives "cento e um"; "000" gives an
// empty string, which numberToWords uses to skip the group.
std::string groupWords(const std::string& d) {
    if (d == "000") return "";
    if (d == "100") return "cem";
    const int h = d[0] - '0', t = d[1] - '0', u = d[2] - '0';
    std::string out;
    if (h != 0) {
        out += hundreds[h];
        if (t == 0 && u == 0) return out;
        out += " e ";
    }
    if (t == 1) return out + teens[u];
    if (t != 0) {
        out += tens[t];
        if (u == 0) return out;
        out += " e ";
    }
    if (u != 0) out += units[u];
    return out;
}

// One wave image in memory: room for the header, then up to numberBufferSize samples, with count
// telling how many are filled.
struct Buffer {
    std::vector<std::uint8_t> image = std::vector<std::uint8_t>(DiphoneVoice::headerBytes + numberBufferSize, 128);
    std::size_t count = 0;

    void play() {
        if (count == 0) return;
        SpeechState::makeWaveHeader(image.data(), std::uint32_t(count), 11025, 1, 8);
        SpeechState::playWaveImage(image.data());
        // Waiting before count is cleared means the next batch is written into the image only
        // after this one has sounded.
        SpeechState::waitUntilSilent();
        count = 0;
    }
};

}  // namespace

std::string numberToWords(std::int32_t value) {
    if (value <= 0) return "zero";
    // Padding to 15 digits gives five full groups: 1234 becomes 000 000 000 001 234.
    std::string digits = std::string(14, '0') + std::to_string(value);
    digits = digits.substr(digits.size() - 15);
    std::string groups[5];
    for (int i = 0; i < 5; ++i) {
        const std::string d = digits.substr(std::size_t(i) * 3, 3);
        groups[i] = groupWords(d);
        if (i < 4 && d != "000") groups[i] += std::string(" ") + (d == "001" ? scaleOne[i] : scaleMany[i]);
    }
    int last = -1;
    for (int i = 0; i < 5; ++i)
        if (!groups[i].empty()) last = i;
    std::string out, separator;
    for (int i = 0; i <= last; ++i) {
        // Only the last spoken group gets the "e ", and only if one came before it: 1234 is "um
        // mil " + "e " + "duzentos e trinta e quatro".
        if (i == last) out += separator;
        out += groups[i];
        if (!groups[i].empty()) separator = "e ";
    }
    // A leading "um mil" is spoken "mil", so 1000 gives "mil ". The second test keeps the "um" of
    // "um milhão", which starts with the same letters.
    if (out.rfind("um mil", 0) == 0 && out.rfind("um milh", 0) != 0) out.erase(0, 3);
    return out;
}

std::string recordingName(std::string word, bool feminineLast) {
    for (char& c : word) {
        if (c == '\xE3') c = 'a';
        else if (c == '\xF5') c = 'o';
    }
    // Cut to eight letters, dezessete would sound as dezesseis.
    if (word == "dezessete") word = "dezeset";
    // The underscore counts towards the eight, so seven letters of the word remain: "quatorze"
    // gives "_quatorz".
    std::string name = ("_" + word).substr(0, 8);
    if (feminineLast) {
        if (name == "_um") name = "_uma";
        else if (name == "_dois") name = "_duas";
    }
    return name;
}

void playNumberWords(const std::string& text, bool feminine) {
    std::vector<std::string> words;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && text[pos] == ' ') ++pos;
        const std::size_t start = pos;
        while (pos < text.size() && text[pos] != ' ') ++pos;
        if (pos > start) words.push_back(text.substr(start, pos - start));
    }
    Buffer buffer;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string name = recordingName(words[i], feminine && i + 1 == words.size());
        // Number recordings are canonical: the samples start at byte 44.
        const std::string* file =
            VoiceUnits::recordingBytes(platform::hostPath(DiphoneVoice::lettersDirectory() + name + ".wav"));
        // A word without a recording is left out and the rest still plays.
        if (!file) continue;
        const std::size_t skipped = std::min<std::size_t>(file->size(), 44);
        // A recording longer than the buffer keeps what fits.
        const std::size_t size = std::min<std::size_t>(file->size() - skipped, numberBufferSize);
        // As size is at most numberBufferSize, the recording fits once the buffer has been played
        // and emptied.
        if (buffer.count + size > numberBufferSize) buffer.play();
        std::copy_n(file->data() + skipped, size, buffer.image.begin() + DiphoneVoice::headerBytes + buffer.count);
        buffer.count += size;
    }
    buffer.play();
}

}  // namespace NumberWords
