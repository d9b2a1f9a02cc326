// Builds the diphone voice from espeak-ng's Brazilian voice held at one
// constant pitch: every pair of phonemes is spoken inside a carrier word, cut
// at the phoneme events from the middle of the first phoneme to the middle of
// the second, resampled to 16 kHz and given pitch marks one period apart.
//
//   mbrola-voice --espeak-data DIR --phonemes fonemas.tsv --map mbrola-voz.tsv
//                --name nv1 --out DIR [--missing FILE] [--verbose]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "SoundGen.hpp"
#include "platform/base/ModuleState.hpp"
#include "voice_format.hpp"

namespace {

constexpr int kRate = 16000;
// The synthesizer's sentences measure this much away from the diphones taken
// all together (pauses, overlapping frames).
constexpr double kSynthesisOffsetDb = 0.5;
const char* kVariant = "pt-br+nvplano";

struct Entry {
    std::string sampa, espeak, coda;
    bool voiced = false;
};

struct Event {
    std::string name;
    int sample;
};

// The last carrier word spoken: espeak-ng's sound (-1 … 1), the same as
// 16-bit samples, and its phoneme events.
struct State {
    std::vector<float> sound;
    std::vector<short> pcm;
    std::vector<Event> events;
};

void reset();
State& state() { return platform::moduleState<State>(reset); }
void reset() { platform::renewState<State>(); }

// A table of tab-separated columns. The voice cannot be made without one, so
// a file that cannot be read ends the program.
std::vector<std::vector<std::string>> readTsv(const std::string& path) {
    std::vector<std::vector<std::string>> rows;
    std::string error;
    if (std::filesystem::is_directory(path) || !soundgen::readTable(path, rows, error)) {
        std::cerr << "mbrola-voice: cannot read " << path << "\n";
        std::exit(1);
    }
    return rows;
}

bool isStop(const std::string& s) {
    static const char* stops[] = {"p", "b", "t", "d", "k", "g", "tS", "dZ"};
    for (auto* x : stops)
        if (s == x) return true;
    return false;
}

bool isVowel(const std::string& espeak) {
    static const char* v[] = {"i", "e", "E", "a", "&", "O", "o", "u", "i~", "e~", "&~", "o~", "u~"};
    for (auto* x : v)
        if (espeak == x) return true;
    return false;
}

// The last carrier word at 16 kHz, in 16-bit sample units.
std::vector<float> resample(double from) {
    std::vector<float> out = soundgen::resample(state().sound, from, kRate);
    if (out.empty()) {
        std::cerr << "mbrola-voice: the sound cannot be resampled to " << kRate << " Hz\n";
        std::exit(1);
    }
    for (float& v : out) v *= 32768.0f;
    return out;
}

double correlation(const std::vector<float>& x, long a, long b, long n) {
    double s = 0, ea = 0, eb = 0;
    for (long i = 0; i < n; ++i) {
        if (a + i < 0 || b + i < 0 || a + i >= long(x.size()) || b + i >= long(x.size())) continue;
        double u = x[a + i], v = x[b + i];
        s += u * v;
        ea += u * u;
        eb += v * v;
    }
    return s / std::sqrt(ea * eb + 1e-9);
}

// The source period at 16 kHz, from a long steady vowel: the correlation peak
// twenty periods away, so that the fraction of a sample is measured too.
double measurePeriod(const std::vector<float>& x, long from, long to, double guess) {
    const int periods = 20;
    long n = long(2 * guess);
    double best = -2;
    long bestLag = 0;
    std::vector<double> c;
    long lo = long(periods * guess * 0.95), hi = long(periods * guess * 1.05);
    for (long lag = lo; lag <= hi; ++lag) {
        double sum = 0;
        int k = 0;
        for (long t = from; t + lag + n < to; t += n, ++k) sum += correlation(x, t, t + lag, n);
        double v = k ? sum / k : -1;
        c.push_back(v);
        if (v > best) best = v, bestLag = lag;
    }
    double frac = 0;
    std::size_t i = std::size_t(bestLag - lo);
    if (i > 0 && i + 1 < c.size()) {
        double d = c[i - 1] - 2 * c[i] + c[i + 1];
        if (d < 0) frac = 0.5 * (c[i - 1] - c[i + 1]) / d;
    }
    return (bestLag + frac) / periods;
}

// Pitch marks one period apart: in each voiced stretch the grid is laid on
// the excitation peaks (so frames are centred on a pulse), elsewhere it runs on.
std::vector<long> pitchMarks(const std::vector<float>& x, double P) {
    long n = long(x.size());
    long win = long(std::lround(P));
    // Short-term energy, smoothed over about 2 ms.
    std::vector<double> e(n, 0.0);
    {
        const int half = 16;
        double acc = 0;
        std::vector<double> sq(n);
        for (long i = 0; i < n; ++i) sq[i] = double(x[i]) * x[i];
        for (long i = 0; i < std::min<long>(n, half); ++i) acc += sq[i];
        for (long i = 0; i < n; ++i) {
            if (i + half < n) acc += sq[i + half];
            if (i - half - 1 >= 0) acc -= sq[i - half - 1];
            e[i] = acc;
        }
    }
    double peak = 0;
    for (long i = 0; i + win < n; i += win) {
        double r = 0;
        for (long k = 0; k < win; ++k) r += double(x[i + k]) * x[i + k];
        peak = std::max(peak, r / win);
    }
    // Voicing per period-long frame: periodic and not too quiet.
    long frames = n / win;
    std::vector<char> voiced(frames, 0);
    for (long f = 0; f < frames; ++f) {
        long a = f * win;
        double r = 0;
        for (long k = 0; k < win && a + k < n; ++k) r += double(x[a + k]) * x[a + k];
        r /= win;
        voiced[f] = r > peak * 0.003 && correlation(x, a - win / 2, a - win / 2 + long(std::lround(P)), 2 * win) > 0.6;
    }
    std::vector<long> marks;
    double pos = P / 2;
    long f = 0;
    while (f < frames) {
        if (!voiced[f]) {
            while (pos < (f + 1) * win) marks.push_back(std::lround(pos)), pos += P;
            ++f;
            continue;
        }
        long g = f;
        while (g < frames && voiced[g]) ++g;
        double a = double(f * win), b = double(g * win);
        // The phase whose grid points gather the most energy.
        double bestPhase = 0, bestSum = -1;
        for (int ph = 0; ph < win; ++ph) {
            double s = 0;
            for (double t = a + ph; t < b; t += P) s += e[std::min<long>(n - 1, long(t))];
            if (s > bestSum) bestSum = s, bestPhase = ph;
        }
        double t = a + bestPhase;
        // Do not crowd the last mark of the stretch before.
        if (!marks.empty() && t - marks.back() < 0.5 * P) t += P;
        for (; t < b; t += P) marks.push_back(std::lround(t));
        pos = t;
        f = g;
    }
    return marks;
}

struct Cut {
    long start, end, cut;  // in 16 kHz samples
};

struct Carrier {
    std::string text;
    std::vector<std::string> names;  // expected event names
    int first;                       // index of the diphone's left phoneme
};

double rms(const std::vector<short>& x, long a, long b) {
    a = std::max<long>(a, 0);
    b = std::min<long>(b, long(x.size()));
    if (b <= a) return 0;
    double s = 0;
    for (long i = a; i < b; ++i) s += double(x[i]) * x[i];
    return std::sqrt(s / (b - a));
}

}  // namespace

int main(int argc, char** argv) {
    std::string dataDir, phonemesFile, mapFile, name = "nv1", outDir, missingFile;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--espeak-data") dataDir = next();
        else if (a == "--phonemes") phonemesFile = next();
        else if (a == "--map") mapFile = next();
        else if (a == "--name") name = next();
        else if (a == "--out") outDir = next();
        else if (a == "--missing") missingFile = next();
        else if (a == "--verbose") verbose = true;
        else {
            std::cerr << "mbrola-voice: unknown argument " << a << "\n";
            return 2;
        }
    }
    if (dataDir.empty() || phonemesFile.empty() || mapFile.empty() || outDir.empty()) {
        std::cerr << "usage: mbrola-voice --espeak-data DIR --phonemes TSV --map TSV --name NAME --out DIR\n";
        return 2;
    }

    // The phoneme set and its voicing, then the espeak-ng code of each.
    std::vector<Entry> set;
    for (auto& r : readTsv(phonemesFile))
        if (r.size() >= 3) set.push_back({r[0], "", "", r[2] == "yes"});
    if (set.empty()) {
        std::cerr << "mbrola-voice: no phonemes in " << phonemesFile << "\n";
        return 1;
    }
    std::map<std::string, std::string> codes, codas;
    for (auto& r : readTsv(mapFile))
        if (r.size() >= 2) {
            codes[r[0]] = r[1];
            codas[r[0]] = r.size() >= 3 && r[2] != "-" && !r[2].empty() ? r[2] : r[1];
        }
    for (auto& e : set) {
        if (!codes.count(e.sampa)) {
            std::cerr << "mbrola-voice: no espeak-ng code for phoneme " << e.sampa << " in " << mapFile << "\n";
            return 1;
        }
        e.espeak = codes[e.sampa];
        e.coda = codas[e.sampa];
    }
    std::sort(set.begin(), set.end(), [](const Entry& a, const Entry& b) { return a.sampa < b.sampa; });

    std::string error;
    if (!soundgen::start(dataDir, kVariant, 0, error)) {
        std::cerr << "mbrola-voice: espeak-ng could not start with the data in " << dataDir << "\n";
        return 1;
    }
    const int srcRate = soundgen::rate();
    const std::vector<Event>& spoken = state().events;
    const std::vector<short>& pcm = state().pcm;
    auto speak = [&](const std::string& phonemes) {
        soundgen::Synthesis said = soundgen::synthesize("[[" + phonemes + "]]", true);
        State& st = state();
        st.sound = std::move(said.samples);
        st.pcm.clear();
        for (float v : st.sound) st.pcm.push_back(short(std::lround(v * 32768.0f)));
        // espeak-ng glides from i into a following vowel with a phoneme of its own; it belongs to the i.
        st.events.clear();
        for (auto& e : said.phonemes)
            if (e.name != ";" || st.events.empty()) st.events.push_back({e.name, int(e.sample)});
    };

    // The source period, from a long steady vowel.
    speak("t|'a|a|a|a|a|a");
    if (spoken.size() < 4) {
        std::cerr << "mbrola-voice: espeak-ng gave " << spoken.size() << " phoneme events for the steady vowel\n";
        return 1;
    }
    double P;
    {
        auto x = resample(srcRate);
        double ratio = double(kRate) / srcRate;
        long a = long(spoken[1].sample * ratio), b = long(spoken[spoken.size() - 3].sample * ratio);
        P = measurePeriod(x, a, b, kRate / 109.0);
    }
    if (verbose) std::cerr << "source period " << P << " samples (" << kRate / P << " Hz)\n";

    navdif::Voice voice;
    voice.rate = kRate;
    voice.period = float(P);
    voice.name = name;
    voice.description = "Brazilian Portuguese diphones cut from espeak-ng at constant pitch";
    for (auto& e : set) voice.phonemes.push_back({e.sampa, e.voiced});

    // Frames reach a period beyond a mark, and the synthesizer may move a frame
    // by up to half a period to line it up with the diphone before it.
    const long margin = long(std::ceil(1.5 * P)) + 2;
    std::vector<std::string> missing;
    for (std::size_t li = 0; li < set.size(); ++li)
        for (std::size_t ri = 0; ri < set.size(); ++ri) {
            const Entry& L = set[li];
            const Entry& R = set[ri];
            navdif::Diphone d;
            d.left = uint16_t(li);
            d.right = uint16_t(ri);
            if (L.sampa == "_" && R.sampa == "_") {
                // Silence to silence needs no recording.
                long len = long(4 * P) + 2 * margin;
                d.firstSample = uint32_t(voice.samples.size());
                d.length = uint32_t(len);
                d.start = uint16_t(margin);
                d.boundary = uint16_t(margin + long(2 * P));
                d.end = uint16_t(margin + long(4 * P));
                d.firstMark = uint32_t(voice.marks.size());
                for (double t = P / 2; t < len; t += P) voice.marks.push_back(uint16_t(std::lround(t)));
                d.markCount = uint32_t(voice.marks.size() - d.firstMark);
                voice.samples.resize(voice.samples.size() + len, 0);
                voice.diphones.push_back(d);
                continue;
            }
            // Carrier: "t 'a" gives every word the same stressed start, then the
            // pair, then "a t a" keeps the pair inside the word.
            Carrier c;
            std::vector<std::string> ph = {"t", "'a"};
            auto stressed = [](const Entry& e) { return isVowel(e.espeak) ? "," + e.espeak : e.espeak; };
            c.first = 2;
            if (L.sampa == "_") {
                ph.push_back("_:");
                ph.push_back(stressed(R));
            } else if (R.sampa == "_") {
                ph.push_back(L.coda == L.espeak ? stressed(L) : L.coda);
                ph.push_back("_:");
            } else {
                bool coda = !isVowel(R.espeak);
                ph.push_back(coda && L.coda != L.espeak ? L.coda : stressed(L));
                ph.push_back(isVowel(L.espeak) ? R.espeak : stressed(R));
            }
            for (auto* s : {"a", "t", "a"}) ph.push_back(s);
            for (std::size_t k = 0; k < ph.size(); ++k) {
                c.text += (k ? "|" : "") + ph[k];
                std::string n = ph[k];
                if (!n.empty() && (n[0] == '\'' || n[0] == ',')) n.erase(0, 1);
                if (auto slash = n.find('/'); slash != std::string::npos) n.erase(slash);
                c.names.push_back(n);
            }
            speak(c.text);
            bool ok = spoken.size() >= c.names.size();
            for (std::size_t k = 0; ok && k < c.names.size(); ++k) ok = spoken[k].name == c.names[k];
            if (!ok) {
                if (verbose) {
                    std::cerr << "  " << L.sampa << "-" << R.sampa << ": " << c.text << " ->";
                    for (auto& e : spoken) std::cerr << " " << e.name;
                    std::cerr << "\n";
                }
                missing.push_back(L.sampa + "-" + R.sampa);
                continue;
            }
            // Segments at 22050 Hz; a stop begins at its closure, which espeak-ng
            // counts into the phoneme before it.
            auto segment = [&](int k) {
                long s = spoken[k].sample, e = spoken[k + 1].sample;
                long burst = s;
                const std::string& code = c.names[k];
                if (isStop(code)) {
                    long prevStart = spoken[k - 1].sample;
                    double level = rms(pcm, prevStart, s);
                    long limit = std::max(prevStart + (s - prevStart) / 2, s - srcRate / 10);
                    const long step = srcRate / 400;
                    long t = s;
                    while (t - step >= limit && rms(pcm, t - step, t) < 0.2 * level) t -= step;
                    if (level < 50) t = std::max(limit, s - srcRate * 6 / 100);
                    s = t;
                }
                double ratio = double(kRate) / srcRate;
                Cut cut;
                cut.start = std::lround(s * ratio);
                cut.end = std::lround(e * ratio);
                cut.cut = isStop(code) ? std::lround((s + burst) / 2.0 * ratio) : (cut.start + cut.end) / 2;
                return cut;
            };
            Cut a = segment(c.first), b = segment(c.first + 1);
            // A stop's closure taken from the phoneme before it ends that phoneme.
            a.end = std::min(a.end, b.start);
            if (!isStop(c.names[c.first])) a.cut = (a.start + a.end) / 2;
            const long minimum = kRate / 125;  // 8 ms
            if (a.end - a.start < minimum || b.end - b.start < minimum) {
                if (verbose) std::cerr << "  " << L.sampa << "-" << R.sampa << ": too short\n";
                missing.push_back(L.sampa + "-" + R.sampa);
                continue;
            }
            long from = a.cut - margin, to = b.cut + margin;
            if (to - from > 65535) {  // offsets inside a diphone are 16-bit
                if (verbose) std::cerr << "  " << L.sampa << "-" << R.sampa << ": too long\n";
                missing.push_back(L.sampa + "-" + R.sampa);
                continue;
            }
            auto x = resample(srcRate);
            auto marks = pitchMarks(x, P);
            d.firstSample = uint32_t(voice.samples.size());
            d.length = uint32_t(to - from);
            d.start = uint16_t(margin);
            d.boundary = uint16_t(b.start - from);
            d.end = uint16_t(b.cut - from);
            for (long t = from; t < to; ++t) {
                float v = (t >= 0 && t < long(x.size())) ? x[t] : 0.0f;
                voice.samples.push_back(int16_t(std::clamp(std::lround(v), -32768L, 32767L)));
            }
            d.firstMark = uint32_t(voice.marks.size());
            for (long m : marks)
                if (m >= from && m < to) voice.marks.push_back(uint16_t(m - from));
            d.markCount = uint32_t(voice.marks.size() - d.firstMark);
            voice.diphones.push_back(d);
        }

    {
        // As loud as the recorded voice and the recordings: one gain for the
        // whole voice, from the loudness of all its diphones together.
        std::vector<float> all(voice.samples.begin(), voice.samples.end());
        for (float& v : all) v /= 32768.0f;
        const double gain = soundgen::normalizeLoudness(all, kRate, soundgen::kSpeechLufs + kSynthesisOffsetDb, 0.97);
        for (auto& v : voice.samples) v = int16_t(std::clamp(std::lround(v * gain), -32768L, 32767L));
    }
    std::filesystem::create_directories(outDir);
    std::string dbPath = outDir + "/" + name;
    {
        std::string bytes = navdif::serialize(voice);
        std::ofstream out(dbPath + ".tmp", std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out) {
            std::cerr << "mbrola-voice: cannot write " << dbPath << "\n";
            return 1;
        }
    }
    std::filesystem::rename(dbPath + ".tmp", dbPath);
    {
        const std::string dfnPath = outDir + "/" + name + ".dfn";
        std::ofstream dfn(dfnPath, std::ios::binary);
        dfn << "; Diphones of the voice " << name << ", one a line.\r\n";
        for (auto& d : voice.diphones)
            dfn << voice.phonemes[d.left].name << "-" << voice.phonemes[d.right].name << "\r\n";
        dfn.close();
        if (!dfn) {
            std::cerr << "mbrola-voice: cannot write " << dfnPath << "\n";
            return 1;
        }
    }
    if (!missingFile.empty()) {
        std::ofstream rep(missingFile, std::ios::binary);
        for (auto& m : missing) rep << m << "\n";
        rep.close();
        if (!rep) {
            std::cerr << "mbrola-voice: cannot write " << missingFile << "\n";
            return 1;
        }
    }
    std::cerr << "mbrola-voice: " << voice.diphones.size() << " diphones of " << set.size() * set.size()
              << " pairs, " << missing.size() << " missing, " << voice.samples.size() * 2 / 1024 << " KiB -> "
              << dbPath << "\n";
    return 0;
}
