// Name helpers shared by the platform's readers and backends.
#pragma once

#include <string>

namespace platform::names {

// Case folding for names in settings and registry files: ASCII and the
// Latin-1 letters of Windows-1252, as the Windows readers fold them.
inline std::string fold(const std::string& s) {
    std::string out = s;
    for (char& ch : out) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 'a' && c <= 'z') c -= 32;
        else if (c >= 0xE0 && c <= 0xFE && c != 0xF7) c -= 32;
        ch = static_cast<char>(c);
    }
    return out;
}

// Lower case for ASCII letters only (file names, key and font names).
inline std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

// Without blanks, tabs and carriage returns at either end.
inline std::string trim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
    return s.substr(a, b - a);
}

}  // namespace platform::names
