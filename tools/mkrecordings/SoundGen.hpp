// What the data generators share: espeak-ng's Brazilian voice driven in
// process, resampling to the program's 11025 Hz, trimming, levelling and
// writing 8-bit wave files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soundgen {

// A phoneme as espeak-ng reported it, at its exact sample in the output.
struct PhonemeEvent {
    std::string name;
    std::size_t sample = 0;
};

struct Synthesis {
    std::vector<float> samples;  // at rate(), -1 … 1
    std::vector<PhonemeEvent> phonemes;
};

// Starts espeak-ng once for the process. dataPath may be empty (the system's
// data); voice is a voice name such as "pt-br" or a variant path such as
// "pt-br+flat". wordsPerMinute 0 keeps the voice's speed.
bool start(const std::string& dataPath, const std::string& voice, int wordsPerMinute, std::string& error);
// Stops espeak-ng, as before the first start.
void reset();
int rate();  // espeak-ng's output rate (22050)

// Text is UTF-8; with phonemeInput the text may hold [[...]] phoneme codes.
Synthesis synthesize(const std::string& text, bool phonemeInput);

// espeak-ng's own transcription of a UTF-8 text, in its phoneme mnemonics.
std::string textToPhonemes(const std::string& text);

// 22050 → 11025 Hz (or any rates) with libsoxr's high quality filter.
std::vector<float> resample(const std::vector<float>& in, double fromRate, double toRate);

// Drops leading and trailing silence (below thresholdDb under the peak),
// keeping marginMs of it and fading the edges so no click is left.
std::vector<float> trimSilence(const std::vector<float>& in, double sampleRate,
                               double thresholdDb = -40.0, double marginMs = 8.0);

// Scales to an RMS level (in dB under full scale) with the peak kept below peakLimit.
void normalize(std::vector<float>& s, double rmsDb = -15.0, double peakLimit = 0.95);
double peak(const std::vector<float>& s);
double rmsDb(const std::vector<float>& s);

// Loudness in LUFS (EBU R 128, libebur128). An item shorter than the 400 ms
// gating block has no gated measure: its K-weighted level over the whole
// item, ungated, stands in.
double loudness(const std::vector<float>& s, double sampleRate);
// The loudness every generated sound is brought to: speech, tones and bells alike.
constexpr double kSpeechLufs = -18.0;
// Scales to a loudness, the gain limited so the peak stays below peakLimit;
// returns the gain applied.
double normalizeLoudness(std::vector<float>& s, double sampleRate, double targetLufs = kSpeechLufs,
                         double peakLimit = 0.98);

// Moves each end inwards to the nearest zero crossing (within 2 ms) and
// fades it in or out over fadeMs, so a sound starts and stops without a click.
void edgesAtZero(std::vector<float>& s, double sampleRate, double fadeMs = 3.0);

// 8-bit unsigned samples, 128 silence.
std::vector<std::uint8_t> toUnsigned8(const std::vector<float>& s);

// A canonical 44-byte-header PCM wave file, 8-bit mono.
std::vector<std::uint8_t> waveImage(const std::vector<std::uint8_t>& samples, unsigned sampleRate);
bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Reads a table of tab-separated columns; "#" starts a comment line, empty
// lines are skipped. Returns false when the file cannot be read.
bool readTable(const std::string& path, std::vector<std::vector<std::string>>& rows, std::string& error);

}  // namespace soundgen
