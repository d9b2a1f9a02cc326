// Text as the program holds it (Windows-1252 bytes) and as the world gives
// and takes it (UTF-8; the wide texts of the speech interfaces). The one
// table of Windows-1252 and the one UTF-8 encoder, used by every room and
// layer; nothing here touches a file or keeps a state.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The character of a Windows-1252 byte. The five bytes the code page leaves
// undefined stand for their C1 code points, so that they come back as they were.
char32_t fromCp1252(unsigned char byte);
// The Windows-1252 byte of a character; "?" for one the code page lacks.
char toCp1252(char32_t c);
// The UTF-8 bytes of a character, appended.
void appendUtf8(std::string& out, char32_t c);

std::string cp1252ToUtf8(const std::string&);
// Characters outside Windows-1252 become "?", and so does each byte that
// begins no well-formed sequence.
std::string utf8ToCp1252(const std::string&);
bool isValidUtf8(const std::string&);

// Text as the program reads every text file: UTF-8 (a leading byte order
// mark dropped) when it is valid UTF-8, Windows-1252 otherwise; characters
// outside Windows-1252 become "?". One pass; ASCII is copied as it stands.
std::string decodeText(std::string&& raw, bool* wasUtf8 = nullptr);

// The lines of a text without their LF or CR LF; a last line without an end
// counts, and nothing follows a final LF.
std::vector<std::string> splitLines(const std::string& text);

// Wide texts, one code point a wchar_t. A byte that begins no well-formed
// UTF-8 sequence comes in, and a wide character that is no code point goes
// out, as U+FFFD.
std::wstring wideFromCp1252(const std::string& text);
std::wstring wideFromUtf8(const std::string& text);
std::string utf8FromWide(const std::wstring& text);

}  // namespace platform
