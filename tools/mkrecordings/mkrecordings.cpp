// Builds the installation's recordings from readable tables: each row names a
// file and gives either the Portuguese text espeak-ng speaks, or, after "=",
// a computed sound (telephone tones, short bells).
//
//   mkrecordings --out DATA [--voice V] --dir som/letras TABLE... --dir som/navira TABLE... [--stamp FILE]

#include "SoundGen.hpp"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr unsigned kRate = 11025;
constexpr double kPi = 3.14159265358979323846;

// "f1+f2:ms ..." : notes of steady sine sums, as telephone tones are.
// "sino f:ms ...": bell notes, a few partials dying away.
bool computed(const std::string& spec, std::vector<float>& out, std::string& error) {
    // The first word picks the timbre and the remaining words are notes laid end to end. "tons
    // 350+440:200" gives one note of 2205 samples in which both sines sound together.
    std::istringstream in(spec);
    std::string kind;
    in >> kind;
    const bool bell = kind == "sino";
    if (!bell && kind != "tons") {
        error = "unknown computed sound: " + kind;
        return false;
    }
    std::string note;
    while (in >> note) {
        auto colon = note.find(':');
        if (colon == std::string::npos) {
            error = "note without duration: " + note;
            return false;
        }
        std::vector<double> freqs;
        // Inside this loop the stream's name hides the filesystem alias fs.
        std::stringstream fs(note.substr(0, colon));
        std::string f;
        while (std::getline(fs, f, '+')) freqs.push_back(std::stod(f));
        const double ms = std::stod(note.substr(colon + 1));
        const std::size_t n = static_cast<std::size_t>(kRate * ms / 1000.0);
        // A 5 ms ramp is 55 samples, or a quarter of a shorter note so that rise and fall stay
        // apart. Under 4 samples it is 0, and neither test below then divides by it.
        const std::size_t ramp = std::min<std::size_t>(n / 4, kRate * 5 / 1000);
        for (std::size_t i = 0; i < n; ++i) {
            // Time restarts with each note, so phase and decay do too; the ramps smooth the seams
            // between notes.
            const double t = double(i) / kRate;
            double v = 0;
            // A bell uses just the first frequency of its note. After 0.1 s the fundamental is
            // down to about 0.41 of its start and the third partial to about 0.09.
            if (bell) {
                // Partials 1, 2 and 3 with faster decay for the higher ones.
                const double f0 = freqs[0];
                v = std::sin(2 * kPi * f0 * t) * std::exp(-t * 9) +
                    0.35 * std::sin(2 * kPi * 2 * f0 * t) * std::exp(-t * 16) +
                    0.15 * std::sin(2 * kPi * 3 * f0 * t) * std::exp(-t * 24);
            } else {
                for (double fr : freqs) v += std::sin(2 * kPi * fr * t);
                // Dividing by the number of sines keeps the mix within -1 to 1.
                v /= freqs.size();
            }
            double g = 1;
            if (i < ramp) g = double(i) / ramp;
            if (n - i <= ramp) g = std::min(g, double(n - i) / ramp);
            out.push_back(static_cast<float>(v * g));
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string outDir, voice = "pt-br", stamp, dir;
    std::vector<std::pair<std::string, std::string>> tables;  // (folder, table)
    // Arguments are read in order, and a table takes the folder of the last --dir before it.
    // Anything not recognised, including an option with no value after it, is taken as a table
    // name.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--out" && i + 1 < argc) outDir = argv[++i];
        else if (a == "--voice" && i + 1 < argc) voice = argv[++i];
        else if (a == "--dir" && i + 1 < argc) dir = argv[++i];
        else if (a == "--stamp" && i + 1 < argc) stamp = argv[++i];
        else tables.emplace_back(dir, a);
    }
    if (outDir.empty() || tables.empty()) {
        std::fprintf(stderr, "usage: mkrecordings --out DATA --dir FOLDER TABLE... [--stamp FILE]\n");
        return 2;
    }
    std::string error;
    // The engine starts at the first spoken row, so tables of computed sounds alone need neither
    // espeak-ng's data nor the voice.
    bool espeakStarted = false;
    int written = 0;
    for (auto& [folder, table] : tables) {
        // Fresh for each table, because readTable appends.
        std::vector<std::vector<std::string>> rows;
        if (!soundgen::readTable(table, rows, error)) {
            std::fprintf(stderr, "mkrecordings: %s\n", error.c_str());
            return 1;
        }
        fs::create_directories(fs::path(outDir) / folder);
        for (auto& row : rows) {
            // This also guarantees that the first character of the text, tested below, exists.
            if (row.size() < 2 || row[0].empty() || row[1].empty()) {
                std::fprintf(stderr, "mkrecordings: %s: a row needs a name and a text\n", table.c_str());
                return 1;
            }
            std::vector<float> sound;
            if (row[1][0] == '=') {
                if (!computed(row[1].substr(1), sound, error)) {
                    std::fprintf(stderr, "mkrecordings: %s: %s\n", table.c_str(), error.c_str());
                    return 1;
                }
                // Tones and bells as loud as the speech around them.
                soundgen::normalizeLoudness(sound, kRate);
            } else {
                if (!espeakStarted && !soundgen::start("", voice, 0, error)) {
                    std::fprintf(stderr, "mkrecordings: %s\n", error.c_str());
                    return 1;
                }
                espeakStarted = true;
                auto syn = soundgen::synthesize(row[1], true);
                // The order matters: trimming and edge cuts change what is measured, so the
                // loudness is set last, on the samples that will be written.
                sound = soundgen::resample(syn.samples, soundgen::rate(), kRate);
                sound = soundgen::trimSilence(sound, kRate);
                soundgen::edgesAtZero(sound, kRate);
                soundgen::normalizeLoudness(sound, kRate);
            }
            // Catches both branches: a computed sound without notes, or speech that came back
            // empty, failed to resample or was trimmed away as silence.
            if (sound.empty()) {
                std::fprintf(stderr, "mkrecordings: %s: %s gave no sound\n", table.c_str(), row[0].c_str());
                return 1;
            }
            // The extension is joined to the name as text, so a dot inside the name survives. A
            // repeated name in the same folder overwrites the earlier file and is counted again.
            auto path = fs::path(outDir) / folder / (row[0] + ".wav");
            if (!soundgen::writeFile(path.string(), soundgen::waveImage(soundgen::toUnsigned8(sound), kRate))) {
                std::fprintf(stderr, "mkrecordings: cannot write %s\n", path.c_str());
                return 1;
            }
            ++written;
        }
    }
    // Every failure returns earlier, so the stamp is written only after all the rows have been
    // processed, and a build can take it as the mark of a complete run.
    if (!stamp.empty()) std::ofstream(stamp) << written << " recordings\n";
    return 0;
}
