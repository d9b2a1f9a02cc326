// The diphone voice file: one binary file, little-endian throughout.
//
//   offset  size  contents
//   0       8     magic "NAVDIF1\0"
//   8       4     sample rate (16000)
//   12      4     source pitch period in samples, float32 (the voice is recorded
//                 at one constant pitch; every pitch mark is about this far apart)
//   16      4     phoneme count P
//   20      4     diphone count D
//   24      4     pitch mark count M
//   28      4     sample count S
//   32      16    voice name, zero-padded
//   48      64    description, zero-padded
//   112     P*8   phonemes: name[4] (zero-padded), voiced (0/1), 3 bytes zero
//   ...     D*28  diphones, sorted by (left, right):
//                   u16 left, u16 right        phoneme indexes
//                   u32 first sample           into the sample block
//                   u32 length                 samples stored, margins included
//                   u16 start, u16 boundary, u16 end
//                                              offsets inside the diphone: the unit
//                                              proper is [start, end), the left
//                                              phoneme ends at boundary; the margins
//                                              outside let frames near the cuts be whole
//                   u16 reserved (0)
//                   u32 first mark, u32 mark count
//                                              pitch marks: offsets inside the diphone,
//                                              ascending, one about every period
//   ...     M*2   pitch marks (u16)
//   ...     S*2   samples (int16, mono)
//
// The diphone list (".dfn") beside it names the same diphones as text, one
// "left-right" a line, for the front end's gap filling.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace navdif {

inline constexpr char kMagic[8] = {'N', 'A', 'V', 'D', 'I', 'F', '1', 0};
inline constexpr std::size_t kHeaderSize = 112;
inline constexpr std::size_t kPhonemeRecord = 8;
inline constexpr std::size_t kDiphoneRecord = 28;

struct Phoneme {
    std::string name;  // at most 3 characters
    bool voiced = false;
};

struct Diphone {
    uint16_t left = 0, right = 0;
    uint32_t firstSample = 0, length = 0;
    uint16_t start = 0, boundary = 0, end = 0;
    uint32_t firstMark = 0, markCount = 0;
};

struct Voice {
    uint32_t rate = 16000;
    float period = 0;
    std::string name, description;
    std::vector<Phoneme> phonemes;
    std::vector<Diphone> diphones;  // sorted by (left, right)
    std::vector<uint16_t> marks;
    std::vector<int16_t> samples;
};

namespace detail {
inline void put16(std::string& out, uint16_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char(v >> 8));
}
inline void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}
inline uint16_t get16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t get32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void putText(std::string& out, const std::string& s, std::size_t width) {
    std::string t = s.substr(0, width - 1);
    t.resize(width, '\0');
    out += t;
}
inline std::string getText(const unsigned char* p, std::size_t width) {
    std::size_t n = 0;
    while (n < width && p[n]) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}
}  // namespace detail

inline std::string serialize(const Voice& v) {
    using namespace detail;
    std::string out(kMagic, kMagic + 8);
    put32(out, v.rate);
    uint32_t periodBits;
    std::memcpy(&periodBits, &v.period, 4);
    put32(out, periodBits);
    put32(out, uint32_t(v.phonemes.size()));
    put32(out, uint32_t(v.diphones.size()));
    put32(out, uint32_t(v.marks.size()));
    put32(out, uint32_t(v.samples.size()));
    putText(out, v.name, 16);
    putText(out, v.description, 64);
    for (const auto& p : v.phonemes) {
        putText(out, p.name, 4);
        out.push_back(p.voiced ? 1 : 0);
        out.append(3, '\0');
    }
    for (const auto& d : v.diphones) {
        put16(out, d.left);
        put16(out, d.right);
        put32(out, d.firstSample);
        put32(out, d.length);
        put16(out, d.start);
        put16(out, d.boundary);
        put16(out, d.end);
        put16(out, 0);
        put32(out, d.firstMark);
        put32(out, d.markCount);
    }
    for (uint16_t m : v.marks) put16(out, m);
    for (int16_t s : v.samples) put16(out, uint16_t(s));
    return out;
}

// Every offset and count is checked, so a damaged file is refused rather than read past.
inline bool parse(const unsigned char* p, std::size_t size, Voice& v, std::string& error) {
    using namespace detail;
    if (size < kHeaderSize || std::memcmp(p, kMagic, 8) != 0) {
        error = "not a diphone voice file";
        return false;
    }
    v.rate = get32(p + 8);
    uint32_t periodBits = get32(p + 12);
    std::memcpy(&v.period, &periodBits, 4);
    uint64_t np = get32(p + 16), nd = get32(p + 20), nm = get32(p + 24), ns = get32(p + 28);
    v.name = getText(p + 32, 16);
    v.description = getText(p + 48, 64);
    uint64_t need = kHeaderSize + np * kPhonemeRecord + nd * kDiphoneRecord + nm * 2 + ns * 2;
    if (need != size || np == 0 || np > 0xFFFF || v.rate < 8000 || v.rate > 48000 ||
        !(v.period > 8.0f && v.period < 2000.0f)) {
        error = "voice file damaged (sizes)";
        return false;
    }
    const unsigned char* q = p + kHeaderSize;
    v.phonemes.clear();
    for (uint64_t i = 0; i < np; ++i, q += kPhonemeRecord) {
        Phoneme ph{getText(q, 4), q[4] != 0};
        if (ph.name.empty()) {
            error = "voice file damaged (phoneme name)";
            return false;
        }
        v.phonemes.push_back(ph);
    }
    v.diphones.clear();
    for (uint64_t i = 0; i < nd; ++i, q += kDiphoneRecord) {
        Diphone d;
        d.left = get16(q);
        d.right = get16(q + 2);
        d.firstSample = get32(q + 4);
        d.length = get32(q + 8);
        d.start = get16(q + 12);
        d.boundary = get16(q + 14);
        d.end = get16(q + 16);
        d.firstMark = get32(q + 20);
        d.markCount = get32(q + 24);
        if (d.left >= np || d.right >= np || uint64_t(d.firstSample) + d.length > ns ||
            d.start > d.boundary || d.boundary > d.end || d.end > d.length ||
            uint64_t(d.firstMark) + d.markCount > nm ||
            (!v.diphones.empty() && std::make_pair(v.diphones.back().left, v.diphones.back().right) >=
                                        std::make_pair(d.left, d.right))) {
            error = "voice file damaged (diphone " + std::to_string(i) + ")";
            return false;
        }
        v.diphones.push_back(d);
    }
    v.marks.resize(nm);
    for (uint64_t i = 0; i < nm; ++i, q += 2) v.marks[i] = get16(q);
    for (const auto& d : v.diphones)
        for (uint32_t k = 0; k < d.markCount; ++k)
            if (v.marks[d.firstMark + k] >= d.length) {
                error = "voice file damaged (pitch mark)";
                return false;
            }
    v.samples.resize(ns);
    for (uint64_t i = 0; i < ns; ++i, q += 2) v.samples[i] = int16_t(get16(q));
    return true;
}

}  // namespace navdif
