/*
 * Converts text between Windows-1252 bytes, UTF-8 and wide strings, and cuts it into lines.
 * Characters beyond ASCII pass through single code points: fromCp1252 and toCp1252 map one with
 * the kHigh table, sequence reads one from UTF-8 and appendUtf8 writes one. The string functions
 * loop over these and settle what malformed input becomes: a question mark, U+FFFD, or the raw
 * bytes handed back as they came. Nothing is shared but constant tables, so the calls need no
 * order.
 */
#include "Text.hpp"

#include <cstdint>
#include <cstring>

namespace platform {

namespace {

// Windows-1252 bytes 0x80..0x9F; 0 marks the five undefined ones.
const char16_t kHigh[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// One well-formed sequence of two to four bytes led by s[i] (i < n, s[i] not
// ASCII): its character and how many bytes it takes, or 0.
inline std::size_t sequence(const unsigned char* s, std::size_t n, std::size_t i, char32_t& c) {
    const unsigned char b0 = s[i];
    std::size_t more;
    // The lead byte gives the length and the top bits. E2 82 AC: the lead announces two more bytes
    // and leaves 2, then 02 and 2C are shifted in, which makes 0x20AC.
    if ((b0 & 0xE0) == 0xC0) { c = b0 & 0x1F; more = 1; }
    else if ((b0 & 0xF0) == 0xE0) { c = b0 & 0x0F; more = 2; }
    else if ((b0 & 0xF8) == 0xF0) { c = b0 & 0x07; more = 3; }
    else return 0;
    // i + more is the index of the last byte, so a sequence cut off by the end is refused before
    // anything past it is read.
    if (i + more >= n) return 0;
    for (std::size_t k = 1; k <= more; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (s[i + k] & 0x3F);
    }
    static const char32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
    // The least value for each length refuses overlong forms: C0 80 decodes to 0, below 0x80.
    // Surrogates and values past 0x10FFFF are refused too.
    if (c < minimum[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return more + 1;
}

// Unsigned, so that tests such as b[i] < 0x80 hold where char is signed. The pointer lasts only
// while the string is unchanged.
const unsigned char* bytesOf(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

char32_t fromCp1252(unsigned char byte) {
    if (byte < 0x80 || byte >= 0xA0) return byte;
    return kHigh[byte - 0x80] ? kHigh[byte - 0x80] : byte;
}

char toCp1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    // In 0x80..0x9F a C1 code point keeps its value only where the table has a 0. At the other
    // positions the byte means another character: 0x80 is the euro sign, so U+0080 becomes "?".
    if (c < 0xA0) return kHigh[c - 0x80] ? '?' : static_cast<char>(c);
    // From here c is above 0xFF, so the zeros in the table can't match it.
    for (int k = 0; k < 32; ++k)
        if (kHigh[k] == c) return static_cast<char>(0x80 + k);
    return '?';
}

// The caller passes a valid code point; utf8FromWide replaces others beforehand. U+00E9 takes the
// second branch: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string cp1252ToUtf8(const std::string& s) {
    std::string out;
    out.reserve(s.size() + s.size() / 4);
    for (unsigned char c : s) appendUtf8(out, fromCp1252(c));
    return out;
}

std::string utf8ToCp1252(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    const unsigned char* b = bytesOf(s);
    for (std::size_t i = 0; i < s.size();) {
        if (b[i] < 0x80) {
            out += static_cast<char>(b[i++]);
            continue;
        }
        char32_t c;
        const std::size_t length = sequence(b, s.size(), i, c);
        out += length ? toCp1252(c) : '?';
        // After a bad byte the scan moves on by one only, so a good character right behind it is
        // still read.
        i += length ? length : 1;
    }
    return out;
}

bool isValidUtf8(const std::string& s) {
    const unsigned char* b = bytesOf(s);
    char32_t c;
    for (std::size_t i = 0; i < s.size();) {
        if (b[i] < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = sequence(b, s.size(), i, c);
        if (!length) return false;
        i += length;
    }
    return true;
}

std::string decodeText(std::string&& raw, bool* wasUtf8) {
    const unsigned char* s = bytesOf(raw);
    const std::size_t n = raw.size();
    std::size_t i = 0;
    // The byte order mark is only skipped, not removed from raw: if the text turns out not to be
    // UTF-8, raw goes back with it.
    if (n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) i = 3;
    // Decoded text is never longer than its UTF-8, so one buffer of that size holds it.
    std::string out(n - i, '\0');
    char* o = out.data();
    while (i < n) {
        // Eight ASCII bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, s + i, 8);
            // A set top bit in any of the eight bytes means a character beyond ASCII; the code
            // below then goes byte by byte up to it.
            if (w & 0x8080808080808080ull) break;
            std::memcpy(o, s + i, 8);
            o += 8;
            i += 8;
        }
        if (i >= n) break;
        if (s[i] < 0x80) {
            *o++ = static_cast<char>(s[i++]);
            continue;
        }
        char32_t c;
        const std::size_t length = sequence(s, n, i, c);
        if (!length) {
            if (wasUtf8) *wasUtf8 = false;
            // Decoding wrote to out alone, so raw is still whole here and is returned as
            // Windows-1252.
            return std::move(raw);
        }
        *o++ = toCp1252(c);
        i += length;
    }
    if (wasUtf8) *wasUtf8 = true;
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A line feed at the very end leaves start at text.size(), so no empty line follows it, while
    // empty lines in between are kept: "a\n\nb" gives three lines.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::wstring wideFromCp1252(const std::string& text) {
    std::wstring out;
    out.reserve(text.size());
    for (unsigned char c : text) out += static_cast<wchar_t>(fromCp1252(c));
    return out;
}

std::wstring wideFromUtf8(const std::string& s) {
    std::wstring out;
    out.reserve(s.size());
    const unsigned char* b = bytesOf(s);
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = b[i];
        const std::size_t length = c < 0x80 ? 1 : sequence(b, s.size(), i, c);
        out += length ? static_cast<wchar_t>(c) : L'\xFFFD';
        i += length ? length : 1;
    }
    return out;
}

std::string utf8FromWide(const std::wstring& text) {
    std::string out;
    for (wchar_t w : text) {
        auto cp = static_cast<std::uint32_t>(w);
        // Through the unsigned cast a negative wchar_t becomes a huge value and is caught by the
        // same upper limit.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        appendUtf8(out, cp);
    }
    return out;
}

}  // namespace platform
