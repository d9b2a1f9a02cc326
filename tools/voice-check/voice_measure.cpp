// Measures how a voice sounds from its wave files, without ears: abrupt cuts,
// loudness and the melody at the end of each sentence.
//
//   voice-measure [--list] WAV...
//     per file and over all: cuts a minute, loudness (LUFS), end movement
//     (semitones; a file whose name ends in "q.wav" is a question) and the
//     pitch movement inside voiced stretches.
//   voice-measure --track WAV...
//     the same with the pitch track, every 10 ms.
//   voice-measure --loudness [--list] WAV...
//     only the loudness of each file, with the spread of all of them.
//
// An abrupt cut is a sample above 0.1 of full scale next to at least 2 ms
// below 0.01: sound that stops dead, or starts from nothing at full level,
// which the ear hears as a click.

#include "platform/desktop/WaveFile.hpp"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Sound {
    std::vector<double> samples;  // mono, -1 … 1
    unsigned rate = 0;
};

bool readWave(const std::string& path, Sound& out) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto wave = platform::wavefile::read(bytes.data(), bytes.size());
    if (!wave.playable()) return false;
    const unsigned bits = wave.format.bitsPerSample, channels = std::max<unsigned>(1, wave.format.channels);
    if (bits != 8 && bits != 16) return false;
    out.rate = wave.format.sampleRate;
    const std::size_t frame = channels * (bits / 8);
    const std::size_t n = wave.data.bytes / frame;
    out.samples.resize(n);
    const std::uint8_t* d = bytes.data() + wave.data.offset;
    for (std::size_t i = 0; i < n; ++i) {
        double sum = 0;
        for (unsigned c = 0; c < channels; ++c) {
            const std::uint8_t* s = d + i * frame + c * (bits / 8);
            sum += bits == 8 ? (s[0] - 128) / 128.0 : static_cast<std::int16_t>(s[0] | (s[1] << 8)) / 32768.0;
        }
        out.samples[i] = sum / channels;
    }
    return out.rate > 0;
}

// Counts the places where a loud sample touches 2 ms of near silence.
int abruptCuts(const Sound& s) {
    const std::size_t quiet = std::max<std::size_t>(1, s.rate / 500);
    const auto& x = s.samples;
    // run[i]: how many samples from i on are below 0.01.
    std::vector<std::size_t> after(x.size() + 1, 0), before(x.size() + 1, 0);
    for (std::size_t i = x.size(); i-- > 0;) after[i] = std::fabs(x[i]) < 0.01 ? after[i + 1] + 1 : 0;
    for (std::size_t i = 0; i < x.size(); ++i) before[i + 1] = std::fabs(x[i]) < 0.01 ? before[i] + 1 : 0;
    int cuts = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (std::fabs(x[i]) <= 0.1) continue;
        if (after[i + 1] >= quiet) ++cuts;   // sound stops dead
        if (before[i] >= quiet) ++cuts;      // sound starts at full level
    }
    return cuts;
}

// Integrated loudness (EBU R 128). Items shorter than the 400 ms gating
// block have no gated measure: their K-weighted level over the whole item,
// ungated, stands in (libebur128's window loudness over the item's length).
double loudness(const Sound& s, bool& whole) {
    const unsigned long ms = static_cast<unsigned long>(s.samples.size() * 1000 / s.rate);
    whole = ms < 400;
    ebur128_state* st = ebur128_init(1, s.rate, EBUR128_MODE_I);
    if (!st) return -HUGE_VAL;
    if (whole) ebur128_set_max_window(st, std::max(1ul, ms));
    ebur128_add_frames_double(st, s.samples.data(), s.samples.size());
    double l = -HUGE_VAL;
    if (whole) ebur128_loudness_window(st, std::max(1ul, ms), &l);
    else ebur128_loudness_global(st, &l);
    ebur128_destroy(&st);
    return l;
}

// Pitch every 10 ms by normalised autocorrelation, 60–450 Hz; 0 when unvoiced.
std::vector<double> pitchTrack(const Sound& s) {
    const std::size_t hop = s.rate / 100, win = s.rate * 3 / 100;
    const std::size_t minLag = s.rate / 450, maxLag = s.rate / 60;
    double peak = 0;
    for (double v : s.samples) peak = std::max(peak, std::fabs(v));
    std::vector<double> f0;
    for (std::size_t at = 0; at + win + maxLag < s.samples.size(); at += hop) {
        const double* x = s.samples.data() + at;
        double energy = 0;
        for (std::size_t i = 0; i < win; ++i) energy += x[i] * x[i];
        if (std::sqrt(energy / win) < peak * 0.03) {
            f0.push_back(0);
            continue;
        }
        double best = 0;
        std::size_t bestLag = 0;
        std::vector<double> r(maxLag + 2, 0);
        for (std::size_t lag = minLag; lag <= maxLag + 1; ++lag) {
            double xy = 0, yy = 0;
            for (std::size_t i = 0; i < win; ++i) {
                xy += x[i] * x[i + lag];
                yy += x[i + lag] * x[i + lag];
            }
            r[lag] = xy / std::sqrt(energy * yy + 1e-12);
        }
        // The first strong peak, not the highest: octave errors fall low.
        double top = 0;
        for (std::size_t lag = minLag; lag <= maxLag; ++lag) top = std::max(top, r[lag]);
        for (std::size_t lag = minLag + 1; lag <= maxLag; ++lag)
            if (r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1] && r[lag] > 0.85 * top) {
                best = r[lag];
                bestLag = lag;
                break;
            }
        f0.push_back(best > 0.6 && bestLag ? double(s.rate) / bestLag : 0);
    }
    // A lone voiced frame among unvoiced ones is noise.
    for (std::size_t i = 1; i + 1 < f0.size(); ++i)
        if (f0[i] > 0 && f0[i - 1] == 0 && f0[i + 1] == 0) f0[i] = 0;
    return f0;
}

double semitones(double from, double to) { return 12 * std::log2(to / from); }

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The melody's last move: over the last 400 ms of voiced speech (the last
// stressed syllable and what follows it in most Portuguese words), from its
// highest (statement) or lowest (question) point to the last 30 ms.
double endMovement(const std::vector<double>& f0, bool question) {
    std::vector<double> voiced;
    for (double f : f0)
        if (f > 0) voiced.push_back(f);
    if (voiced.size() < 20) return NAN;
    const std::size_t span = std::min<std::size_t>(40, voiced.size());
    std::vector<double> tail(voiced.end() - 3, voiced.end());
    const double end = median(tail);
    // Smoothed over 3 frames so one octave slip does not decide.
    double ref = question ? 1e9 : 0;
    for (std::size_t i = voiced.size() - span; i + 3 <= voiced.size() - 3; ++i) {
        const double m = median({voiced[i], voiced[i + 1], voiced[i + 2]});
        ref = question ? std::min(ref, m) : std::max(ref, m);
    }
    return semitones(ref, end);
}

// Mean range (semitones) of pitch within voiced stretches of 80 ms or more:
// near 0 when every syllable holds one note.
double insideMovement(const std::vector<double>& f0) {
    double sum = 0;
    int n = 0;
    for (std::size_t i = 0; i < f0.size();) {
        if (f0[i] == 0) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < f0.size() && f0[j] > 0) ++j;
        if (j - i >= 8) {
            std::vector<double> run(f0.begin() + long(i) + 1, f0.begin() + long(j) - 1);
            std::sort(run.begin(), run.end());
            const double lo = run[run.size() / 10], hi = run[run.size() * 9 / 10];
            if (semitones(lo, hi) < 6) {  // beyond that it is a tracking slip
                sum += semitones(lo, hi);
                ++n;
            }
        }
        i = j;
    }
    return n ? sum / n : NAN;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const double at = p * (v.size() - 1);
    const auto i = static_cast<std::size_t>(at);
    return i + 1 < v.size() ? v[i] + (v[i + 1] - v[i]) * (at - i) : v[i];
}

bool endsWith(const std::string& s, const std::string& t) {
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool onlyLoudness = false, list = false, track = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--loudness") onlyLoudness = true;
        else if (a == "--list") list = true;
        else if (a == "--track") track = list = true;
        else files.push_back(a);
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: voice-measure [--loudness] [--list] WAV...\n");
        return 2;
    }
    double seconds = 0;
    long cuts = 0;
    std::vector<double> levels, falls, rises, inside;
    int shortOnes = 0;
    for (const auto& f : files) {
        Sound s;
        if (!readWave(f, s)) {
            std::fprintf(stderr, "voice-measure: %s is not a wave file we read\n", f.c_str());
            return 1;
        }
        bool whole = false;
        const double l = loudness(s, whole);
        shortOnes += whole;
        if (std::isfinite(l)) levels.push_back(l);
        if (onlyLoudness) {
            if (list) std::printf("%7.2f LUFS%s  %s\n", l, whole ? "*" : " ", f.c_str());
            continue;
        }
        const double secs = double(s.samples.size()) / s.rate;
        const int c = abruptCuts(s);
        const auto f0 = pitchTrack(s);
        const bool question = endsWith(f, "q.wav");
        if (track) {
            for (std::size_t i = 0; i < f0.size(); ++i) std::printf("%s%.0f", i % 20 ? " " : "\n", f0[i]);
            std::printf("\n");
        }
        const double end = endMovement(f0, question);
        const double in = insideMovement(f0);
        seconds += secs;
        cuts += c;
        if (std::isfinite(end)) (question ? rises : falls).push_back(end);
        if (std::isfinite(in)) inside.push_back(in);
        if (list)
            std::printf("%6.2f s  %3d cuts  %7.2f LUFS  end %+6.2f st  inside %.2f st  %s\n", secs, c, l, end, in,
                        f.c_str());
    }
    const double med = percentile(levels, 0.5);
    std::printf("files %zu", files.size());
    if (!onlyLoudness) std::printf(", %.1f s of sound", seconds);
    std::printf("\nloudness: median %.2f LUFS, 2nd-98th percentile %.2f … %.2f (spread %.2f dB), min %.2f max %.2f",
                med, percentile(levels, 0.02), percentile(levels, 0.98),
                percentile(levels, 0.98) - percentile(levels, 0.02), percentile(levels, 0), percentile(levels, 1));
    if (shortOnes) std::printf("; %d under 400 ms measured whole, ungated", shortOnes);
    std::printf("\n");
    if (onlyLoudness) return 0;
    std::printf("abrupt cuts: %ld, %.2f a minute\n", cuts, seconds > 0 ? cuts * 60.0 / seconds : 0.0);
    if (!falls.empty())
        std::printf("statements: end movement median %+.2f st (worst %+.2f, %zu sentences)\n", percentile(falls, 0.5),
                    percentile(falls, 1), falls.size());
    if (!rises.empty())
        std::printf("questions: end movement median %+.2f st (worst %+.2f, %zu sentences)\n", percentile(rises, 0.5),
                    percentile(rises, 0), rises.size());
    if (!inside.empty())
        std::printf("pitch inside voiced stretches: mean range %.2f st\n",
                    [&] { double s = 0; for (double v : inside) s += v; return s / inside.size(); }());
    return 0;
}
