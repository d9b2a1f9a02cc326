// Helpers for driving the synthesizer through its C interface.
#pragma once

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "mbrola_api.h"

namespace mbrtest {

inline std::string voicePath() {
    const char* home = std::getenv("AURIVA_HOME");
    return std::string(home && *home ? home : MBROLA_TEST_DATA) + "/mbrola/nv1";
}

// Everything that is ready now.
inline std::vector<short> drain() {
    std::vector<short> out;
    short buf[1000];
    int n;
    while ((n = read_MBR(buf, 1000)) > 0) out.insert(out.end(), buf, buf + n);
    return out;
}

// Writes the text, flushes and reads every sample.
inline std::vector<short> speak(const std::string& text) {
    std::vector<short> out;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t nl = text.find('\n', from);
        std::string line = text.substr(from, nl == std::string::npos ? std::string::npos : nl + 1 - from);
        from = nl == std::string::npos ? text.size() : nl + 1;
        write_MBR(line.c_str());
        auto got = drain();
        out.insert(out.end(), got.begin(), got.end());
    }
    flush_MBR();
    auto got = drain();
    out.insert(out.end(), got.begin(), got.end());
    return out;
}

inline double rms(const std::vector<short>& x, std::size_t a, std::size_t b) {
    double s = 0;
    for (std::size_t i = a; i < b && i < x.size(); ++i) s += double(x[i]) * x[i];
    return b > a ? std::sqrt(s / double(b - a)) : 0;
}

// Fundamental frequency of x[a, a + n) by normalised autocorrelation: the
// shortest lag that comes within 10 % of the best one (no octave errors),
// refined between samples.
inline double pitchAt(const std::vector<short>& x, std::size_t a, std::size_t n, int rate = 16000) {
    int lo = rate / 400, hi = rate / 60;
    std::vector<double> r(hi + 2, 0.0);
    for (int L = lo; L <= hi + 1; ++L) {
        double s = 0, e0 = 0, e1 = 0;
        for (std::size_t i = a; i < a + n && i + L < x.size(); ++i) {
            s += double(x[i]) * x[i + L];
            e0 += double(x[i]) * x[i];
            e1 += double(x[i + L]) * x[i + L];
        }
        r[L] = s / std::sqrt(e0 * e1 + 1e-9);
    }
    double best = 0;
    for (int L = lo; L <= hi; ++L) best = std::max(best, r[L]);
    int L = lo;
    while (L < hi && r[L] < 0.9 * best) ++L;
    while (L < hi && r[L + 1] > r[L]) ++L;
    double d = r[L - 1] - 2 * r[L] + r[L + 1];
    double lag = L + (d < 0 ? 0.5 * (r[L - 1] - r[L + 1]) / d : 0);
    return rate / lag;
}

}  // namespace mbrtest
