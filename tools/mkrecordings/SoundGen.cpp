/*
 * Collects espeak-ng's output as float samples, full scale at 1, and shapes such samples until
 * they can become 8-bit sound. start() has to succeed before anything is synthesized; synthesize()
 * then lends its own result to the callback through the one module state, so only one synthesis
 * can be under way at a time. The sample functions keep no state and take the rate as an argument.
 * mkvoice resamples each cut, moves its ends to zero crossings, measures all cuts together for a
 * single gain and converts to bytes last.
 */
#include "SoundGen.hpp"

#include "platform/base/ModuleState.hpp"
#include "platform/desktop/WaveFile.hpp"

#include <ebur128.h>
#include <espeak-ng/speak_lib.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace soundgen {

namespace {

struct State {
    // Doubles as the started flag: 0 means espeak-ng is not ready for use.
    int rate = 0;                  // espeak-ng's, once it has started
    Synthesis* current = nullptr;  // what the synthesis under way collects
};

State& state() { return platform::moduleState<State>(reset); }

// espeak-ng calls this block by block during a synthesis; returning 0 tells it to go on.
int onSynth(short* wav, int count, espeak_EVENT* events) {
    Synthesis* current = state().current;
    if (!current) return 0;
    for (espeak_EVENT* e = events; e && e->type != espeakEVENT_LIST_TERMINATED; ++e) {
        if (e->type == espeakEVENT_PHONEME) {
            // A mnemonic may fill all eight bytes of id.string without a terminator; the ninth
            // byte here stays zero and ends the name.
            char name[9] = {};
            std::memcpy(name, e->id.string, 8);
            current->phonemes.push_back({name, static_cast<std::size_t>(std::max(0, e->sample))});
        }
    }
    // The final call brings no samples, only a null wav. Otherwise 16-bit values scale to -1 up to
    // just under 1: 16384 becomes 0.5.
    if (wav)
        for (int i = 0; i < count; ++i) current->samples.push_back(wav[i] / 32768.0f);
    return 0;
}
}  // namespace

void reset() {
    if (state().rate > 0) espeak_Terminate();
    platform::renewState<State>();
}

bool start(const std::string& dataPath, const std::string& voice, int wordsPerMinute, std::string& error) {
    // Once started, later calls succeed at once and their voice and speed are ignored; reset()
    // must come first to change them.
    if (state().rate > 0) return true;
    int r = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, dataPath.empty() ? nullptr : dataPath.c_str(),
                              espeakINITIALIZE_PHONEME_EVENTS | espeakINITIALIZE_DONT_EXIT);
    if (r <= 0) {
        error = "espeak-ng could not start";
        return false;
    }
    if (espeak_SetVoiceByName(voice.c_str()) != EE_OK) {
        error = "espeak-ng has no voice " + voice;
        return false;
    }
    if (wordsPerMinute > 0) espeak_SetParameter(espeakRATE, wordsPerMinute, 0);
    espeak_SetSynthCallback(onSynth);
    // Set last, so a nonzero rate also means that the voice and the callback are in place.
    state().rate = r;
    return true;
}

int rate() { return state().rate; }

Synthesis synthesize(const std::string& text, bool phonemeInput) {
    Synthesis out;
    state().current = &out;
    unsigned flags = espeakCHARS_UTF8 | (phonemeInput ? espeakPHONEMES : 0);
    espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, flags, nullptr, nullptr);
    // The callback writes into the local result, so synthesis must be over before the pointer is
    // cleared and the result returned.
    espeak_Synchronize();
    state().current = nullptr;
    return out;
}

std::string textToPhonemes(const std::string& text) {
    std::string out;
    // Each call transcribes one clause and moves p past it, setting p to null at the end of the
    // text; the clauses are joined by single spaces.
    const void* p = text.c_str();
    while (p) {
        const char* ph = espeak_TextToPhonemes(&p, espeakCHARS_UTF8, 0);
        if (ph) {
            if (!out.empty()) out += ' ';
            out += ph;
        }
    }
    return out;
}

std::vector<float> resample(const std::vector<float>& in, double fromRate, double toRate) {
    if (in.empty() || fromRate == toRate) return in;
    // Room for the rounded-up length and a few samples more: 1001 samples from 22050 to 11025 Hz
    // give 501 + 16 = 517. The count soxr reports then cuts the vector to what was really written.
    std::size_t outLen = static_cast<std::size_t>(std::ceil(in.size() * toRate / fromRate)) + 16;
    std::vector<float> out(outLen);
    std::size_t done = 0;
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t err = soxr_oneshot(fromRate, toRate, 1, in.data(), in.size(), nullptr, out.data(),
                                    out.size(), &done, &io, &q, nullptr);
    if (err) return {};
    out.resize(done);
    return out;
}

double peak(const std::vector<float>& s) {
    double p = 0;
    for (float v : s) p = std::max(p, static_cast<double>(std::fabs(v)));
    return p;
}

// Silence and empty input give -200 instead of minus infinity, so callers can calculate with the
// result.
double rmsDb(const std::vector<float>& s) {
    if (s.empty()) return -200;
    double sum = 0;
    for (float v : s) sum += double(v) * v;
    double r = std::sqrt(sum / s.size());
    return r > 0 ? 20 * std::log10(r) : -200;
}

std::vector<float> trimSilence(const std::vector<float>& in, double sampleRate, double thresholdDb,
                               double marginMs) {
    double p = peak(in);
    if (p <= 0) return {};
    // Frames of 5 ms, so that a single noisy sample does not count as sound.
    const std::size_t frame = std::max<std::size_t>(1, static_cast<std::size_t>(sampleRate * 0.005));
    // With -40 dB and a peak of 0.5 the limit is 0.005. It is compared with a frame's mean
    // absolute value: at 22050 Hz a frame has 110 samples, so a lone click of height p averages
    // about 0.009 p and stays under the limit of 0.01 p.
    const double limit = p * std::pow(10.0, thresholdDb / 20.0);
    auto loud = [&](std::size_t f) {
        double sum = 0;
        std::size_t n = 0;
        for (std::size_t j = f * frame; j < std::min(in.size(), (f + 1) * frame); ++j, ++n) sum += std::fabs(in[j]);
        return n && sum / n > limit;
    };
    // Rounded up so that a partial last frame is examined too; loud() averages over just the
    // samples that exist in it.
    const std::size_t frames = (in.size() + frame - 1) / frame;
    std::size_t f0 = 0, f1 = frames;
    while (f0 < frames && !loud(f0)) ++f0;
    while (f1 > f0 && !loud(f1 - 1)) --f1;
    if (f0 >= f1) return {};
    std::size_t first = f0 * frame, last = std::min(in.size(), f1 * frame);
    const std::size_t margin = static_cast<std::size_t>(sampleRate * marginMs / 1000.0);
    // Tested before subtracting, since an unsigned difference below zero would wrap to a huge
    // index.
    first = first > margin ? first - margin : 0;
    last = std::min(in.size(), last + margin);
    if (last <= first) return {};
    std::vector<float> out(in.begin() + first, in.begin() + last);
    // At most a quarter of the sound at each end, so the two ramps cannot overlap in a short item.
    const std::size_t fade = std::min(out.size() / 4, static_cast<std::size_t>(sampleRate * 0.003));
    for (std::size_t i = 0; i < fade; ++i) {
        float g = float(i) / fade;
        out[i] *= g;
        out[out.size() - 1 - i] *= g;
    }
    return out;
}

void normalize(std::vector<float>& s, double targetDb, double peakLimit) {
    double p = peak(s);
    if (p <= 0) return;
    double g = std::pow(10.0, (targetDb - rmsDb(s)) / 20.0);
    // The peak limit wins over the target: raising -25 dB to -15 dB asks for a gain of 3.16, but a
    // peak of 0.5 under a limit of 0.95 allows 1.9.
    g = std::min(g, peakLimit / p);
    for (float& v : s) v = static_cast<float>(v * g);
}

double loudness(const std::vector<float>& s, double sampleRate) {
    if (s.empty()) return -HUGE_VAL;
    const auto rate = static_cast<unsigned long>(sampleRate);
    const unsigned long ms = static_cast<unsigned long>(s.size() * 1000 / rate);
    const bool whole = ms < 400;
    ebur128_state* st = ebur128_init(1, rate, EBUR128_MODE_I);
    if (!st) return -HUGE_VAL;
    // The window is set before any frames go in, because changing it discards audio already held.
    // The minimum of 1 covers items under a millisecond, whose length truncates to 0.
    if (whole) ebur128_set_max_window(st, std::max(1ul, ms));
    ebur128_add_frames_float(st, s.data(), s.size());
    double l = -HUGE_VAL;
    if (whole) ebur128_loudness_window(st, std::max(1ul, ms), &l);
    else ebur128_loudness_global(st, &l);
    ebur128_destroy(&st);
    return l;
}

// mkvoice passes a joined copy of all units and applies the returned gain to each unit itself.
// Silence or a loudness that is not finite leaves the samples alone and returns 1.
double normalizeLoudness(std::vector<float>& s, double sampleRate, double targetLufs, double peakLimit) {
    const double p = peak(s), l = loudness(s, sampleRate);
    if (p <= 0 || !std::isfinite(l)) return 1;
    const double g = std::min(std::pow(10.0, (targetLufs - l) / 20.0), peakLimit / p);
    for (float& v : s) v = static_cast<float>(v * g);
    return g;
}

void edgesAtZero(std::vector<float>& s, double sampleRate, double fadeMs) {
    const std::size_t reach = static_cast<std::size_t>(sampleRate * 0.002);
    // True when samples i and i + 1 lie on different sides of zero, with zero itself counted as
    // negative. In 0.2, 0.1, -0.1 the crossing is at i = 1, and the sound would start at sample 2.
    auto crossing = [&](std::size_t i) { return i + 1 < s.size() && (s[i] <= 0) != (s[i + 1] <= 0); };
    std::size_t first = 0, last = s.size();
    for (std::size_t i = 0; i < std::min(reach, s.size()); ++i)
        if (crossing(i)) {
            first = i + 1;
            break;
        }
    // Searches backwards from the end but stops at the new start, so the ends cannot pass each
    // other. An end with no crossing in reach stays where it was.
    for (std::size_t k = 1; k < reach && k < s.size(); ++k) {
        const std::size_t i = s.size() - 1 - k;
        if (i <= first) break;
        if (crossing(i)) {
            last = i + 1;
            break;
        }
    }
    // Empty input leaves here.
    if (last <= first) return;
    s = std::vector<float>(s.begin() + long(first), s.begin() + long(last));
    const std::size_t fade = std::min(s.size() / 4, static_cast<std::size_t>(sampleRate * fadeMs / 1000.0));
    for (std::size_t i = 0; i < fade; ++i) {
        const float g = float(i) / float(fade);
        s[i] *= g;
        s[s.size() - 1 - i] *= g;
    }
}

std::vector<std::uint8_t> toUnsigned8(const std::vector<float>& s) {
    std::vector<std::uint8_t> out(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // 0 maps to 128, 1 to 255 and -1 to 1. Clamping comes before the narrowing: 1.2 gives 280,
        // which would otherwise wrap to 24.
        long v = std::lround(s[i] * 127.0) + 128;
        out[i] = static_cast<std::uint8_t>(std::clamp(v, 0L, 255L));
    }
    return out;
}

std::vector<std::uint8_t> waveImage(const std::vector<std::uint8_t>& samples, unsigned sampleRate) {
    std::vector<std::uint8_t> img(platform::wavefile::kHeaderBytes + samples.size());
    platform::wavefile::writeHeader(img.data(), static_cast<std::uint32_t>(samples.size()), sampleRate, 1, 8, 1);
    std::copy(samples.begin(), samples.end(), img.begin() + platform::wavefile::kHeaderBytes);
    return img;
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A path that could not be opened also ends here as false, since writing to a failed stream
    // does nothing.
    return static_cast<bool>(out);
}

// Rows are appended to whatever the caller's vector already holds.
bool readTable(const std::string& path, std::vector<std::vector<std::string>>& rows, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cols;
        std::size_t start = 0;
        while (true) {
            auto tab = line.find('\t', start);
            // Empty columns are kept, so positions stay fixed: two tabs in a row yield an empty
            // string between them, and a line with n tabs has n + 1 columns.
            cols.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        rows.push_back(std::move(cols));
    }
    return true;
}

}  // namespace soundgen
