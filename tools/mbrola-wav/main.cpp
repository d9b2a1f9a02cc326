// mbrola-wav VOICE PHONEMES.pho OUT.wav: speaks a file of phoneme lines into a
// WAV file through the library's C interface, for checking a voice by ear or
// by spectrogram, and reports the sharpest jump in the sound against its
// surroundings (a click at a join stands far above 1).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "mbrola_api.h"
#include "platform/desktop/WaveFile.hpp"

namespace {

void put(std::ofstream& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(char((v >> (8 * i)) & 0xFF));
}

void drain(std::vector<short>& all) {
    short buf[4096];
    int n;
    while ((n = read_MBR(buf, 4096)) > 0) all.insert(all.end(), buf, buf + n);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: mbrola-wav VOICE PHONEMES OUT.wav\n";
        return 2;
    }
    if (init_MBR(argv[1]) != 0) {
        char why[256];
        lastErrorStr_MBR(why, sizeof why);
        std::cerr << "mbrola-wav: " << why << "\n";
        return 1;
    }
    std::ifstream in(argv[2]);
    if (!in) {
        std::cerr << "mbrola-wav: cannot read " << argv[2] << "\n";
        return 1;
    }
    std::vector<short> all;
    std::string line;
    while (std::getline(in, line)) {
        line += "\n";
        write_MBR(line.c_str());
        if (lastError_MBR()) {
            char why[256];
            lastErrorStr_MBR(why, sizeof why);
            std::cerr << "mbrola-wav: " << why << "\n";
            return 1;
        }
        drain(all);
    }
    flush_MBR();
    drain(all);

    std::ofstream out(argv[3], std::ios::binary);
    const uint32_t rate = uint32_t(getFreq_MBR()), bytes = uint32_t(all.size() * 2);
    uint8_t header[platform::wavefile::kHeaderBytes];
    platform::wavefile::writeHeader(header, bytes, rate, 1, 16, 2);
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    for (short s : all) put(out, uint16_t(s), 2);
    if (!out) {
        std::cerr << "mbrola-wav: cannot write " << argv[3] << "\n";
        return 1;
    }

    // Second differences: the sharpest one against the sharpest within 20 ms either side.
    std::vector<double> d2(all.size(), 0.0);
    for (std::size_t i = 1; i + 1 < all.size(); ++i) d2[i] = std::abs(double(all[i + 1]) - 2 * all[i] + all[i - 1]);
    const std::size_t w = rate / 50, near = rate / 500;
    double worst = 0;
    std::size_t at = 0;
    for (std::size_t i = w; i + w < all.size(); ++i) {
        if (d2[i] < 500) continue;
        double around = 0;
        for (std::size_t k = i - w; k < i + w; ++k)
            if (k + near < i || k > i + near) around = std::max(around, d2[k]);
        double r = d2[i] / (around + 1);
        if (r > worst) worst = r, at = i;
    }
    std::printf("%zu samples (%.1f ms); sharpest jump %.2f times its surroundings at %.1f ms\n", all.size(),
                all.size() * 1000.0 / rate, worst, at * 1000.0 / rate);
    close_MBR();
    return 0;
}
