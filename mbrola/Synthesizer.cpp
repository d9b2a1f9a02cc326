#include "Synthesizer.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <tuple>

#include "mbrola_api.h"

namespace navmbr {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Phonemes waiting for a later pitch target before they are spoken anyway.
constexpr std::size_t kMaxHeld = 24;
constexpr double kMaxDurationMs = 60000;
// No phoneme line is this long; a text that never ends its line must not fill the buffer.
constexpr std::size_t kMaxLine = 1024;
// Room kept for a flush, so that one always fits.
constexpr std::size_t kFlushReserve = 16;
// Alignments remembered (a few megabytes at most) before starting afresh.
constexpr std::size_t kMaxAlignments = 1 << 16;

// The blank-separated words of a line (blanks as the C locale has them); a
// stream would do the same at several times the cost, once per phoneme.
std::vector<std::string> words(const std::string& s) {
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::vector<std::string> w;
    std::size_t i = 0;
    while (true) {
        while (i < s.size() && blank(s[i])) ++i;
        if (i == s.size()) return w;
        std::size_t j = i;
        while (j < s.size() && !blank(s[j])) ++j;
        w.emplace_back(s, i, j - i);
        i = j;
    }
}

bool number(const std::string& s, double& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && errno == 0 && std::isfinite(v);
}

// The sample loops below are the voice's whole cost; each is built for the
// wider vector units too, the copy used picked when the library loads.
#define NAVMBR_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))

// f[i] += g w[i] src[i] (src[-i] when turned round) for 0 <= i < count.
NAVMBR_VECTOR_CLONES
void windowInto(float* f, const float* w, const int16_t* src, int count, float g, bool reversed) {
    if (!reversed)
        for (int i = 0; i < count; ++i) f[i] += g * w[i] * float(src[i]);
    else
        for (int i = 0; i < count; ++i) f[i] += g * w[i] * float(src[-i]);
}

// out[i] += a f[i] + b f[i - 1] for 0 <= i < count: a frame placed between two samples.
NAVMBR_VECTOR_CLONES
void layOn(float* out, const float* f, int count, float a, float b) {
    for (int i = 0; i < count; ++i) out[i] += a * f[i] + b * f[i - 1];
}

// Clipped, and rounded half away from zero as std::round would, but without
// a call or a branch per sample (a float less its whole part is exact).
NAVMBR_VECTOR_CLONES
void toSamples(int16_t* out, const float* acc, int count, float volume) {
    for (int i = 0; i < count; ++i) {
        float v = acc[i] * volume;
        v = v < -32768.0f ? -32768.0f : v;
        v = v > 32767.0f ? 32767.0f : v;
        const int whole = int(v);
        const float rest = v - float(whole);
        out[i] = int16_t(whole + int(rest >= 0.5f) - int(rest <= -0.5f));
    }
}

// Eight floats side by side; the compiler maps them onto whatever vector
// registers the processor has.
typedef float Floats8 __attribute__((vector_size(32)));
inline void load8(Floats8& v, const float* p) { std::memcpy(&v, p, sizeof v); }

// The normalised correlation of a (n samples) with b at every lag from
// -reach to reach: the best value, the value at lag 0 and the best lag. b
// holds n + 2 reach + 3 samples; the last 3 are read, never used.
NAVMBR_VECTOR_CLONES
std::tuple<double, double, int> correlate(const float* fa, int n, const float* fb, int reach) {
    double ea = 0;
    for (int i = 0; i < n; ++i) ea += double(fa[i]) * fa[i];
    double eb = 0;
    for (int i = 0; i < n; ++i) eb += double(fb[i]) * fb[i];
    double atZero = 0, best = -2;
    int bestLag = 0;
    // Four lags at a time, so that their sums go on side by side; each lag's
    // sum is still eight partial sums added in the same order.
    constexpr int kLags = 4;
    for (int lag0 = -reach; lag0 <= reach; lag0 += kLags) {
        const int count = std::min(kLags, reach - lag0 + 1);
        Floats8 acc[kLags] = {};
        const float* y0 = fb + (lag0 + reach);
        int i = 0;
        for (; i + 8 <= n; i += 8) {
            Floats8 a, y;
            load8(a, fa + i);
            for (int j = 0; j < kLags; ++j) {
                load8(y, y0 + j + i);
                acc[j] += a * y;
            }
        }
        float part[kLags][8];
        std::memcpy(part, acc, sizeof part);
        for (int j = 0; j < count; ++j) {
            const int lag = lag0 + j;
            const float* y = fb + (lag + reach);
            double dot = 0;
            for (int t = i; t < n; ++t) dot += double(fa[t]) * y[t];
            for (float v : part[j]) dot += v;
            double c = dot / std::sqrt(ea * eb + 1e-9);
            if (lag == 0) atZero = c;
            if (c > best) best = c, bestLag = lag;
            // Slide b's energy window by one sample.
            if (lag < reach) {
                double out = y[0], in = y[n];
                eb += in * in - out * out;
            }
        }
    }
    return {best, atZero, bestLag};
}

}  // namespace

int Synthesizer::init(const std::string& path, const std::string& rename, const std::string& clone) {
    close();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail(MBR_ERR_DATABASE, "cannot open the voice file " + path);
        return error_;
    }
    // A voice is a few megabytes; anything far larger is not one and is not read into memory.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || size > (std::streamoff(256) << 20)) {
        fail(MBR_ERR_FORMAT, path + ": not a voice file (size)");
        return error_;
    }
    in.seekg(0, std::ios::beg);
    std::string bytes(std::size_t(size), '\0');
    in.read(bytes.data(), size);
    if (in.gcount() != size) {
        fail(MBR_ERR_DATABASE, "cannot read the voice file " + path);
        return error_;
    }
    navdif::Voice v;
    std::string why;
    if (!navdif::parse(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), v, why)) {
        fail(MBR_ERR_FORMAT, path + ": " + why);
        return error_;
    }
    std::map<std::string, int> names;
    for (std::size_t i = 0; i < v.phonemes.size(); ++i) names[v.phonemes[i].name] = int(i);
    if (!names.count("_")) {
        fail(MBR_ERR_FORMAT, path + ": the voice has no silence phoneme");
        return error_;
    }
    // Renaming and cloning: pairs of names; a bad list refuses the voice.
    auto pairs = [&](const std::string& list, bool keepOld) {
        auto w = words(list);
        if (w.size() % 2) return false;
        for (std::size_t i = 0; i < w.size(); i += 2) {
            auto it = names.find(w[i]);
            if (it == names.end()) return false;
            int ph = it->second;
            if (!keepOld) names.erase(it);
            names[w[i + 1]] = ph;
        }
        return true;
    };
    if (!pairs(rename, false) || !pairs(clone, true)) {
        fail(MBR_ERR_ARGUMENT, "the renaming list names phonemes the voice lacks or is not in pairs");
        return error_;
    }
    voice_ = std::move(v);
    names_ = std::move(names);
    alignments_.clear();
    const std::size_t P = voice_.phonemes.size();
    table_.assign(P * P, -1);
    for (std::size_t i = 0; i < voice_.diphones.size(); ++i)
        table_[voice_.diphones[i].left * P + voice_.diphones[i].right] = int(i);
    silence_ = -1;
    for (std::size_t i = 0; i < P; ++i)
        if (voice_.phonemes[i].name == "_") silence_ = int(i);
    half_ = int(std::ceil(voice_.period));
    window_.assign(2 * half_, 0.0f);
    for (int k = -half_ + 1; k < half_; ++k) window_[k + half_] = float(0.5 * (1.0 + std::cos(kPi * k / half_)));
    loaded_ = true;
    error_ = 0;
    errorText_.clear();
    reset();
    return 0;
}

void Synthesizer::close() {
    loaded_ = false;
    voice_ = navdif::Voice();
    names_.clear();
    alignments_.clear();
    table_.clear();
    reset();
}

void Synthesizer::reset() {
    partial_.clear();
    used_ = 0;
    queue_.clear();
    totalMs_ = 0;
    lastParsed_ = prev_ = silence_ < 0 ? 0 : silence_;
    curve_.clear();
    nextMark_ = 0;
    synthesizedTo_ = 0;
    acc_.clear();
    accHead_ = 0;
    accStart_ = 0;
    final_ = 0;
    lastFrameD_ = lastFrameMark_ = -1;
    repeats_ = 0;
    carriedD_ = -1;
    carriedOffset_ = 0;
    error_ = 0;
    errorText_.clear();
}

void Synthesizer::fail(int code, const std::string& text) {
    error_ = code;
    errorText_ = text;
}

void Synthesizer::setFreq(int hz) {
    if (hz < 8000 || hz > 48000) return;
    freq_ = hz;
    // What is queued was timed at the old rate.
    reset();
}

int Synthesizer::diphone(int left, int right) const {
    const std::size_t P = voice_.phonemes.size();
    if (left < 0 || right < 0 || std::size_t(left) >= P || std::size_t(right) >= P) return -1;
    return table_[left * P + right];
}

int Synthesizer::write(const char* text) {
    if (!text) {
        fail(MBR_ERR_ARGUMENT, "no text");
        return 0;
    }
    if (!loaded_) {
        fail(MBR_ERR_NOT_READY, "no voice loaded");
        return 0;
    }
    std::size_t len = std::char_traits<char>::length(text);
    if (len > MBR_INPUT_BUFFER_SIZE) {
        fail(MBR_ERR_TOO_LONG, "text of " + std::to_string(len) + " bytes is longer than the input buffer");
        return 0;
    }
    const std::size_t room = MBR_INPUT_BUFFER_SIZE + (flushing_ ? kFlushReserve : 0);
    if (error_ || used_ + len > room) return 0;
    used_ += len;
    partial_.append(text, len);
    std::size_t from = 0, nl;
    while (!error_ && (nl = partial_.find('\n', from)) != std::string::npos) {
        parseLine(partial_.substr(from, nl - from), nl + 1 - from);
        from = nl + 1;
    }
    if (error_) {
        // What follows the rejected line is dropped with it.
        used_ -= partial_.size() - from;
        partial_.clear();
    } else {
        partial_.erase(0, from);
        if (partial_.size() > kMaxLine) {
            fail(MBR_ERR_SYNTAX, "line longer than " + std::to_string(kMaxLine) + " bytes");
            used_ -= partial_.size();
            partial_.clear();
        }
    }
    return int(len);
}

int Synthesizer::flush() {
    if (!loaded_) {
        fail(MBR_ERR_NOT_READY, "no voice loaded");
        return 0;
    }
    // A last line without its line end is complete at a flush.
    std::string text = partial_.empty() ? "#\n" : "\n#\n";
    flushing_ = true;
    int taken = write(text.c_str());
    flushing_ = false;
    return taken ? 1 : 0;
}

void Synthesizer::parseLine(const std::string& raw, std::size_t bytes) {
    std::string line = raw;
    if (auto c = line.find(';'); c != std::string::npos) line.erase(c);
    auto w = words(line);
    if (w.empty()) {
        used_ -= bytes;
        return;
    }
    Item it;
    it.bytes = bytes;
    if (w[0][0] == '#') {
        it.flush = true;
        // The last phoneme goes on into silence: that pair must exist too.
        if (diphone(lastParsed_, silence_) < 0 && !noError_) {
            fail(MBR_ERR_DIPHONE, "no diphone " + voice_.phonemes[lastParsed_].name + "-_");
            used_ -= bytes;
            return;
        }
        lastParsed_ = silence_;
        queue_.push_back(it);
        return;
    }
    double ms;
    if (w.size() < 2 || !number(w[1], ms) || ms < 0 || ms > kMaxDurationMs || w.size() % 2) {
        fail(MBR_ERR_SYNTAX, "not a phoneme line: " + raw);
        used_ -= bytes;
        return;
    }
    std::vector<std::pair<double, double>> targets;
    for (std::size_t i = 2; i + 1 < w.size(); i += 2) {
        double pos, hz;
        if (!number(w[i], pos) || !number(w[i + 1], hz) || hz <= 0 || hz > 2000) {
            fail(MBR_ERR_SYNTAX, "bad pitch target in: " + raw);
            used_ -= bytes;
            return;
        }
        targets.push_back({std::clamp(pos, 0.0, 100.0), hz});
    }
    auto found = names_.find(w[0]);
    if (found == names_.end()) {
        if (!noError_) {
            fail(MBR_ERR_PHONEME, "unknown phoneme " + w[0]);
            used_ -= bytes;
            return;
        }
        it.ph = silence_;
    } else {
        it.ph = found->second;
    }
    if (diphone(lastParsed_, it.ph) < 0) {
        if (!noError_) {
            fail(MBR_ERR_DIPHONE, "no diphone " + voice_.phonemes[lastParsed_].name + "-" + voice_.phonemes[it.ph].name);
            used_ -= bytes;
            return;
        }
        it.leftMissing = true;
    }
    it.start = std::llround(totalMs_ * freq_ / 1000.0);
    totalMs_ += ms;
    it.len = std::llround(totalMs_ * freq_ / 1000.0) - it.start;
    std::sort(targets.begin(), targets.end());
    for (auto& [pos, hz] : targets) {
        double t = it.start + pos / 100.0 * it.len;
        // Points keep their order in time even when a line repeats a position.
        if (!curve_.empty() && t < curve_.back().t) t = curve_.back().t;
        curve_.push_back({t, hz});
    }
    lastParsed_ = it.ph;
    queue_.push_back(it);
}

double Synthesizer::f0At(double t) const {
    if (curve_.empty()) return 0;
    if (t <= curve_.front().t) return curve_.front().hz;
    if (t >= curve_.back().t) return curve_.back().hz;
    auto it = std::upper_bound(curve_.begin(), curve_.end(), t, [](double v, const PitchPoint& p) { return v < p.t; });
    const PitchPoint& b = *it;
    const PitchPoint& a = *(it - 1);
    if (b.t - a.t <= 0) return b.hz;
    return a.hz + (b.hz - a.hz) * (t - a.t) / (b.t - a.t);
}

// A phoneme is spoken once the one after it is known, and, when voiced, once
// the pitch curve reaches past its end (or no later target can come).
bool Synthesizer::ready(std::size_t i) const {
    if (i + 1 >= queue_.size()) return false;
    const Item& x = queue_[i];
    if (!voice_.phonemes[x.ph].voiced) return true;
    if (!curve_.empty() && curve_.back().t >= double(x.start + x.len)) return true;
    for (std::size_t k = i + 1; k < queue_.size(); ++k)
        if (queue_[k].flush) return true;
    return queue_.size() - i > kMaxHeld;
}

void Synthesizer::pump() {
    while (!queue_.empty()) {
        Item x = queue_.front();
        if (x.flush) {
            endChunk();
            used_ -= x.bytes;
            queue_.pop_front();
            continue;
        }
        if (!ready(0)) break;
        const Item& next = queue_[1];
        int nextPh = next.flush ? silence_ : next.ph;
        bool rightMissing = next.flush ? diphone(x.ph, silence_) < 0 : next.leftMissing;
        synthesizePhone(x, prev_, nextPh, x.leftMissing, rightMissing);
        prev_ = x.ph;
        used_ -= x.bytes;
        queue_.pop_front();
    }
    // Pitch points already behind the synthesis are no longer needed (one is kept for interpolation).
    std::size_t drop = 0;
    while (drop + 1 < curve_.size() && curve_[drop + 1].t < double(synthesizedTo_) - 4.0 * half_) ++drop;
    if (drop) curve_.erase(curve_.begin(), curve_.begin() + drop);
}

void Synthesizer::endChunk() {
    // Everything up to the end of the last phoneme is complete; the tail of the
    // last frames is silence fading out and would only lengthen the text.
    growTo(synthesizedTo_);
    final_ = synthesizedTo_;
    acc_.resize(std::size_t(synthesizedTo_ - accStart_));
    nextMark_ = double(synthesizedTo_);
    prev_ = silence_;
    curve_.clear();
    lastFrameD_ = lastFrameMark_ = -1;
    carriedD_ = -1;
    carriedOffset_ = 0;
}

void Synthesizer::growTo(int64_t end) {
    if (end > accStart_ + int64_t(acc_.size())) acc_.resize(std::size_t(end - accStart_), 0.0f);
}

Synthesizer::Segment Synthesizer::half(int d, bool phonemeOnLeft, double t0, double t1) const {
    // A phoneme's first part is the end of the diphone that leads into it, its
    // second part the beginning of the diphone that leads out of it.
    Segment s;
    s.d = d;
    s.t0 = t0;
    s.t1 = t1;
    if (d < 0) return s;
    const navdif::Diphone& dp = voice_.diphones[d];
    s.middleFirst = phonemeOnLeft;
    if (phonemeOnLeft) {
        s.src0 = dp.start;
        s.src1 = dp.boundary;
    } else {
        s.src0 = dp.boundary;
        s.src1 = dp.end;
    }
    const uint16_t* m = voice_.marks.data() + dp.firstMark;
    s.markLo = int(std::lower_bound(m, m + dp.markCount, uint16_t(s.src0)) - m);
    s.markHi = int(std::lower_bound(m, m + dp.markCount, uint16_t(s.src1)) - m);
    if (s.markLo >= s.markHi) {  // a half too short to hold a mark: take the nearest ones at all
        s.markLo = 0;
        s.markHi = int(dp.markCount);
    }
    return s;
}

int Synthesizer::nearestMark(const Segment& s, double src) const {
    const navdif::Diphone& dp = voice_.diphones[s.d];
    if (dp.markCount == 0) return -1;
    const uint16_t* m = voice_.marks.data() + dp.firstMark;
    const int lo = s.markLo, hi = s.markHi;
    int i = int(std::lower_bound(m + lo, m + hi, uint16_t(std::clamp(src, 0.0, 65535.0))) - m);
    if (i >= hi) return m[hi - 1];
    if (i > lo && std::abs(m[i - 1] - src) <= std::abs(m[i] - src)) return m[i - 1];
    return m[i];
}

std::tuple<int, int, double> Synthesizer::bracketMarks(const Segment& s, double src) const {
    const navdif::Diphone& dp = voice_.diphones[s.d];
    const uint16_t* m = voice_.marks.data() + dp.firstMark;
    const int lo = s.markLo, hi = s.markHi;  // the diphone has marks: the caller sees to it
    int i = int(std::upper_bound(m + lo, m + hi, uint16_t(std::clamp(src, 0.0, 65535.0))) - m) - 1;
    if (i < lo) return {m[lo], m[lo], 0.0};
    if (i + 1 >= hi) return {m[hi - 1], m[hi - 1], 0.0};
    return {m[i], m[i + 1], (src - m[i]) / double(m[i + 1] - m[i])};
}

int Synthesizer::alignment(const Segment& a, int offsetA, const Segment& b) const {
    // The diphones were cut from different words, so their pitch marks may sit
    // at different points of the period: move b's frames to where they match
    // a's last frame best, so the cross-fade adds pulses that coincide.
    if (a.d < 0 || b.d < 0) return 0;
    // The answer depends only on the two diphones and a's offset, and the
    // same phoneme in the same company comes back all the time.
    const bool cacheable = a.d < (1 << 24) && b.d < (1 << 24) && offsetA >= -32768 && offsetA < 32768;
    const uint64_t key = (uint64_t(a.d) << 40) | (uint64_t(uint16_t(offsetA)) << 24) | uint64_t(b.d);
    if (cacheable) {
        if (auto it = alignments_.find(key); it != alignments_.end()) return it->second;
    }
    const int lag = computeAlignment(a, offsetA, b);
    if (cacheable) {
        if (alignments_.size() >= kMaxAlignments) alignments_.clear();
        alignments_.emplace(key, lag);
    }
    return lag;
}

int Synthesizer::computeAlignment(const Segment& a, int offsetA, const Segment& b) const {
    int ma = nearestMark(a, a.src1), mb = nearestMark(b, b.src0);
    if (ma < 0 || mb < 0) return 0;
    const navdif::Diphone& da = voice_.diphones[a.d];
    const navdif::Diphone& db = voice_.diphones[b.d];
    const int H = half_, n = 2 * H - 1, reach = H / 2;
    // a's frame, and b's samples over every lag, copied out once (zeros beyond the stored sound).
    auto fetch = [&](const navdif::Diphone& d, int from, int count, std::vector<float>& out) {
        const int16_t* src = voice_.samples.data() + d.firstSample;
        out.assign(std::size_t(count), 0.0f);
        const int lo = std::max(0, -from), hi = std::min(count, int(d.length) - from);
        for (int i = lo; i < hi; ++i) out[std::size_t(i)] = src[from + i];
    };
    fetch(da, ma + offsetA - H + 1, n, scratchA_);
    fetch(db, mb - reach - H + 1, n + 2 * reach + 3, scratchB_);
    const auto [best, atZero, bestLag] = correlate(scratchA_.data(), n, scratchB_.data(), reach);
    // Only a clear improvement moves them: unlike sounds have no common phase.
    return best > 0.5 && best > atZero + 0.05 ? bestLag : 0;
}

void Synthesizer::addFrame(int d, int mark0, double gain0, int mark1, double gain1, double t, bool reversed) {
    const navdif::Diphone& dp = voice_.diphones[d];
    const int16_t* x = voice_.samples.data() + dp.firstSample;
    const int H = half_, len = int(dp.length);
    const int64_t base = int64_t(std::floor(t));
    const float frac = float(t - double(base));
    growTo(base + H + 2);
    // The frame is windowed into frame_ first (zero where the diphone has no
    // sound), then laid onto the output between two samples in one pass, so
    // both loops run straight through without a test per sample.
    const int n = 2 * H - 1;
    frame_.assign(std::size_t(n + 2), 0.0f);  // a zero either side: the shifted reads below
    float* f = frame_.data() + 1;
    const float* w = window_.data() + 1;     // window of k = -H + 1 .. H - 1
    auto layer = [&](int mark, float g) {
        if (g == 0.0f) return;
        // k runs over -H + 1 .. H - 1; the sample read is mark + k (mark - k turned round).
        int lo = 0, hi = n;
        if (!reversed) {
            lo = std::max(lo, -(mark - H + 1));
            hi = std::min(hi, len - (mark - H + 1));
            if (lo < hi) windowInto(f + lo, w + lo, x + (mark - H + 1 + lo), hi - lo, g, false);
        } else {
            lo = std::max(lo, mark + H - 1 - (len - 1));
            hi = std::min(hi, mark + H);
            if (lo < hi) windowInto(f + lo, w + lo, x + (mark + H - 1 - lo), hi - lo, g, true);
        }
    };
    layer(mark0, float(gain0));
    layer(mark1, float(gain1));
    // Output sample base + k - accStart_ gets (1 - frac) of frame sample k and
    // frac of frame sample k - 1; what was already read out cannot change.
    const int64_t first = base - H + 1 - accStart_;
    const int from = first < 0 ? int(std::min<int64_t>(-first, n + 1)) : 0;
    layOn(acc_.data() + (first + from), f + from, n + 1 - from, 1.0f - frac, frac);
}

void Synthesizer::synthesizePhone(const Item& x, int prev, int next, bool leftMissing, bool rightMissing) {
    // A missing pair goes through silence: the phoneme comes out of or fades into "_".
    int dl = leftMissing ? diphone(silence_, x.ph) : diphone(prev, x.ph);
    int dr = rightMissing ? diphone(x.ph, silence_) : diphone(x.ph, next);
    const double T = double(x.start), N = double(x.len);
    synthesizedTo_ = x.start + x.len;
    if (x.len <= 0) return;
    double la = dl >= 0 ? voice_.diphones[dl].end - voice_.diphones[dl].boundary : 0;
    double lb = dr >= 0 ? voice_.diphones[dr].boundary - voice_.diphones[dr].start : 0;
    if (la + lb <= 0) la = lb = 1;
    double Na = std::round(N * la / (la + lb));
    Segment A = half(dl, false, T, T + Na);
    Segment B = half(dr, true, T + Na, T + N);
    const double join = T + Na;
    const double P = voice_.period;
    // The two diphones are cross-faded over a few periods around the join.
    const double fade = std::min({1.5 * P, Na / 2, (N - Na) / 2});
    const bool voiced = voice_.phonemes[x.ph].voiced;
    const int offsetA = dl >= 0 && dl == carriedD_ ? carriedOffset_ : 0;
    const int offsetB = voiced ? alignment(A, offsetA, B) : 0;
    carriedD_ = dr;
    carriedOffset_ = offsetB;
    // Lengthening goes into the steady middle of the phoneme (where the
    // diphones were cut); the half next to the neighbouring phoneme keeps its
    // own pace, so bursts and transitions are not drawn out.
    auto source = [](const Segment& s, double t) {
        if (s.t1 <= s.t0) return t < s.t0 ? s.src0 : s.src1;
        const double L = s.src1 - s.src0, N = s.t1 - s.t0, u = std::clamp(t - s.t0, 0.0, N);
        if (N <= L) return s.src0 + u * L / N;
        const double kept = 0.5 * L;  // source length played at its own pace
        if (!s.middleFirst) return u < kept ? s.src0 + u : s.src0 + kept + (u - kept) * (L - kept) / (N - kept);
        const double steady = N - kept;
        return u < steady ? s.src0 + u * (L - kept) / steady : s.src0 + (L - kept) + (u - steady);
    };
    while (nextMark_ < T + N) {
        double t = nextMark_;
        double hop = P;
        if (voiced) {
            double f0 = f0At(t);
            hop = f0 > 0 ? freq_ / f0 : P;
        }
        double wB = t < join ? 0.0 : 1.0;
        if (fade > 0 && std::abs(t - join) < fade) wB = 0.5 + (t - join) / (2 * fade);
        struct Part {
            const Segment* s;
            double w;
        } parts[2] = {{&A, 1.0 - wB}, {&B, wB}};
        for (auto& p : parts) {
            if (p.w <= 0 || p.s->d < 0) continue;
            // A diphone without marks has no frames to give.
            if (voice_.diphones[p.s->d].markCount == 0) continue;
            const int offset = p.s == &A ? offsetA : offsetB;
            const double src = source(*p.s, t);
            if (voiced) {
                // A lengthened voiced sound moves between neighbouring periods
                // gradually rather than in steps of repeated frames.
                auto [m0, m1, alpha] = bracketMarks(*p.s, src);
                addFrame(p.s->d, m0 + offset, p.w * (1 - alpha), m1 + offset, alpha > 0 ? p.w * alpha : 0.0, t, false);
                continue;
            }
            const int m = nearestMark(*p.s, src);
            // A lengthened unvoiced sound repeats frames; turning every other one
            // round keeps the repetition from sounding as a buzz.
            bool reversed = false;
            if (p.w >= 1.0) {
                if (p.s->d == lastFrameD_ && m == lastFrameMark_) reversed = (++repeats_ % 2) == 1;
                else repeats_ = 0;
                lastFrameD_ = p.s->d;
                lastFrameMark_ = m;
            }
            addFrame(p.s->d, m + offset, p.w, m + offset, 0.0, t, reversed);
        }
        nextMark_ += hop;
    }
    // Frames still to come start at the next mark: what lies before it is complete.
    final_ = std::max<int64_t>(final_, std::min<int64_t>(synthesizedTo_, int64_t(std::floor(nextMark_)) - half_ - 1));
}

int Synthesizer::read(int16_t* out, int n) {
    if (!loaded_) {
        fail(MBR_ERR_NOT_READY, "no voice loaded");
        return MBR_ERR_NOT_READY;
    }
    if (error_) return error_;
    if (n < 0 || (!out && n > 0)) {
        fail(MBR_ERR_ARGUMENT, "no buffer");
        return MBR_ERR_ARGUMENT;
    }
    pump();
    int64_t available = final_ - (accStart_ + int64_t(accHead_));
    int count = int(std::min<int64_t>(n, std::max<int64_t>(available, 0)));
    growTo(accStart_ + int64_t(accHead_) + count);
    toSamples(out, acc_.data() + accHead_, count, volume_);
    accHead_ += std::size_t(count);
    if (accHead_ > 65536 && accHead_ * 2 > acc_.size()) {
        acc_.erase(acc_.begin(), acc_.begin() + std::ptrdiff_t(accHead_));
        accStart_ += int64_t(accHead_);
        accHead_ = 0;
    }
    return count;
}

bool Synthesizer::info(int index, std::string& text) const {
    if (!loaded_) return false;
    switch (index) {
    case 0: text = voice_.name; return true;
    case 1: text = voice_.description; return true;
    case 2:
        text = std::to_string(voice_.rate) + " Hz, " + std::to_string(voice_.phonemes.size()) + " phonemes, " +
               std::to_string(voice_.diphones.size()) + " diphones";
        return true;
    case 3:
        text.clear();
        for (auto& [name, ph] : names_) text += (text.empty() ? "" : " ") + name;
        return true;
    default: return false;
    }
}

}  // namespace navmbr
