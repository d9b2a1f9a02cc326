#include "TestFolder.hpp"
#include "platform/desktop/Platform.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace platform;

TEST(Text, Cp1252RoundTripsThroughUtf8) {
    std::string all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    std::string utf8 = cp1252ToUtf8(all);
    EXPECT_TRUE(isValidUtf8(utf8));
    std::string back = utf8ToCp1252(utf8);
    // The five bytes Windows-1252 leaves undefined come back as themselves
    // through their C1 code points.
    EXPECT_EQ(back, all);
    EXPECT_EQ(cp1252ToUtf8("\x80\xE7"), "\xE2\x82\xAC\xC3\xA7");
}

TEST(Text, CharactersOutsideCp1252BecomeQuestionMarks) {
    EXPECT_EQ(utf8ToCp1252("a\xE2\x86\x92" "b"), "a?b");  // an arrow
    EXPECT_EQ(utf8ToCp1252("\xFF\xFE"), "??");            // not UTF-8 at all
    EXPECT_EQ(utf8ToCp1252("\xC3"), "?");                 // cut sequence
}

// What the speech interfaces and the braille display are given: every
// Windows-1252 byte as its own character, in wide text and back in UTF-8.
TEST(Text, WideTextsCarryEveryCp1252Character) {
    std::string all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    const std::wstring wide = wideFromCp1252(all);
    ASSERT_EQ(wide.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto byte = static_cast<unsigned char>(all[i]);
        EXPECT_EQ(static_cast<char32_t>(wide[i]), fromCp1252(byte)) << int(byte);
        EXPECT_EQ(toCp1252(fromCp1252(byte)), all[i]) << int(byte);
    }
    EXPECT_EQ(wideFromCp1252("\x80\x93\x94\x85\xE7"), L"\u20AC\u201C\u201D\u2026\u00E7");
    EXPECT_EQ(utf8FromWide(wide), cp1252ToUtf8(all));
    EXPECT_EQ(wideFromUtf8(cp1252ToUtf8(all)), wide);
    // Beyond the first plane, and what is no character at all.
    EXPECT_EQ(utf8FromWide(L"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(utf8FromWide(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(utf8FromWide(std::wstring(1, static_cast<wchar_t>(0x110000))), "\xEF\xBF\xBD");
    // A byte that begins no sequence, and a sequence cut short, each come in as U+FFFD.
    EXPECT_EQ(wideFromUtf8("a\xFF" "b\xC3"), L"a\uFFFDb\uFFFD");
    EXPECT_EQ(wideFromUtf8("\xF0\x9F\x98\x80\xE2\x80"), L"\U0001F600\uFFFD\uFFFD");
}

// A file's text: valid UTF-8 gives what utf8ToCp1252 gives, less a byte
// order mark; anything else is taken as Windows-1252, byte for byte.
TEST(Text, DecodedTextIsUtf8OnlyWhenAllOfItIs) {
    struct Case {
        std::string raw, text;
        bool utf8;
    };
    const std::string longAscii(40, 'a');
    const Case cases[] = {
        {"", "", true},
        {"\xEF\xBB\xBF" "a\xC3\xA7\xE2\x80\x9C" "b", "a\xE7\x93" "b", true},
        {longAscii + "\xE2\x86\x92" + longAscii, longAscii + "?" + longAscii, true},
        {longAscii + "\xE7" + longAscii, longAscii + "\xE7" + longAscii, false},
        {"a\xC3", "a\xC3", false},                  // cut at the end
        {"\xC0\xAF", "\xC0\xAF", false},            // overlong
        {"\xED\xA0\x80", "\xED\xA0\x80", false},    // a surrogate
        {"\xF4\x90\x80\x80", "\xF4\x90\x80\x80", false},  // past U+10FFFF
    };
    for (const Case& c : cases) {
        bool utf8 = !c.utf8;
        EXPECT_EQ(decodeText(std::string(c.raw), &utf8), c.text) << c.raw;
        EXPECT_EQ(utf8, c.utf8) << c.raw;
        EXPECT_EQ(isValidUtf8(c.raw), c.utf8) << c.raw;
    }
}

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testsupport::testFolder("files");
    }
    void write(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    fs::path dir;
};

TEST_F(Files, TextFilesAreUtf8WhenValidElseCp1252) {
    write(dir / "u.txt", "\xEF\xBB\xBF" "a\xC3\xA7\xC3\xA3o\r\n");
    write(dir / "w.txt", "a\xE7\xE3o\r\n");
    bool utf8 = false;
    EXPECT_EQ(readTextFile((dir / "u.txt").string(), &utf8).value(), "a\xE7\xE3o\r\n");
    EXPECT_TRUE(utf8);
    EXPECT_EQ(readTextFile((dir / "w.txt").string(), &utf8).value(), "a\xE7\xE3o\r\n");
    EXPECT_FALSE(utf8);
    EXPECT_FALSE(readTextFile((dir / "none.txt").string()).has_value());
    EXPECT_FALSE(readTextFile(dir.string()).has_value());  // a folder opens, but is no file
    EXPECT_EQ(splitLines("a\r\nb\n\nc"), (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(splitLines("a\n"), std::vector<std::string>{"a"});
}

TEST_F(Files, WindowsNamesBecomeHostPaths) {
    write(dir / "Som" / "Letras" / "_65.WAV", "x");
    std::string base = dir.string();
    // Backslashes, a drive letter and a single case-insensitive match.
    EXPECT_EQ(hostPath("c:" + base + "\\som\\letras\\_65.wav"), base + "/Som/Letras/_65.WAV");
    EXPECT_TRUE(fileExists(base + "\\SOM\\LETRAS\\_65.wav"));
    EXPECT_FALSE(fileExists(base + "\\som\\letras\\_66.wav"));
    // The built-in defaults lead into the data folder.
    ::setenv("AURIVA_HOME", base.c_str(), 1);
    EXPECT_EQ(hostPath("c:\\orafon\\som\\letras\\_65.wav"), base + "/Som/Letras/_65.WAV");
    EXPECT_EQ(hostPath("\\orafon\\modelo.mdl"), base + "/modelo.mdl");
}

TEST_F(Files, AnAccentedDataFolderIsTakenAsItStands) {
    // The folder's name is the host's (UTF-8); the rest of the name is the program's.
    const std::string home = (dir / "jo\xC3\xA3o").string();
    write(fs::path(home) / "som" / "a\xC3\xA7\xC3\xA3o.wav", "x");
    ::setenv("AURIVA_HOME", home.c_str(), 1);
    EXPECT_EQ(hostPath("c:\\orafon\\som\\a\xE7\xE3o.wav"), home + "/som/a\xC3\xA7\xC3\xA3o.wav");
    EXPECT_TRUE(fileExists("\\orafon\\SOM\\A\xE7\xE3O.WAV"));
}

TEST_F(Files, ProgramsStartOnTheirOwnAndAFailureIsReported) {
    EXPECT_TRUE(startProgram("true", "x", dir.string()));
    EXPECT_FALSE(startProgram((dir / "no-such-program").string(), "x", ""));
    EXPECT_FALSE(startProgram("true", "", (dir / "no-such-folder").string()));
    // Nothing is left behind for us to reap: the program belongs to the system.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(Files, ProfileStringsFollowTheWindowsReader) {
    write(dir / "win" / "AURIVA.INI",
          "[Video]\r\nFonte = Courier  \r\nVazio=\r\n; comment\r\n[TRADUTOR]\r\nvelocidade=4\r\n"
          "[NAVIRA]\r\nCABE\xC7" "ALHO=Minha p\xE1gina\r\n[tradutor]\r\nSAPI=N\r\n");
    ::setenv("AURIVA_WINDIR", (dir / "win").c_str(), 1);
    EXPECT_EQ(windowsFolder(), (dir / "win").string());
    EXPECT_EQ(getProfileString("VIDEO", "FONTE", "x", "AURIVA.INI"), "Courier");
    EXPECT_EQ(getProfileString("VIDEO", "VAZIO", "default", "AURIVA.INI"), "");
    EXPECT_EQ(getProfileString("VIDEO", "MISSING", "default", "AURIVA.INI"), "default");
    EXPECT_EQ(getProfileString("Tradutor", "VELOCIDADE", "", "AURIVA.INI"), "4");
    EXPECT_EQ(getProfileString("TRADUTOR", "SAPI", "", "AURIVA.INI"), "N");  // a section may repeat
    EXPECT_EQ(getProfileString("NAVIRA", "cabe\xE7" "alho", "", "AURIVA.INI"), "Minha p\xE1gina");
    EXPECT_EQ(getProfileString("VIDEO", "FONTE", "", "AURIVA.INI", 4), "Cou");
    EXPECT_EQ(getProfileString("VIDEO", "FONTE", "dflt", (dir / "none.ini").string()), "dflt");
}

// The settings file is kept between values, but a change to it, or another
// file moved over it, is seen at the next value asked for.
TEST_F(Files, SettingsChangedDuringTheRunAreSeen) {
    const fs::path ini = dir / "win" / "AURIVA.INI";
    write(ini, "[S]\nK=um\n");
    ::setenv("AURIVA_WINDIR", (dir / "win").c_str(), 1);
    EXPECT_EQ(getProfileString("S", "K", "", "AURIVA.INI"), "um");
    write(ini, "[S]\nK=do\n");  // same size
    EXPECT_EQ(getProfileString("S", "K", "", "AURIVA.INI"), "do");
    write(dir / "novo.ini", "[S]\nK=tr\n");
    fs::rename(dir / "novo.ini", ini);
    EXPECT_EQ(getProfileString("S", "K", "", "AURIVA.INI"), "tr");
    fs::remove(ini);
    EXPECT_EQ(getProfileString("S", "K", "nada", (dir / "win" / "AURIVA.INI").string()), "nada");
}

TEST_F(Files, HostileSettingsFilesGiveValuesNotCrashes) {
    std::string longLine(100000, 'x');
    std::string binary;
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>(i * 37);
    write(dir / "bad.ini", "KEY=no section\n[S]\nK=" + longLine + "\n" + binary + "\n[S]\nK=second\n");
    std::string f = (dir / "bad.ini").string();
    EXPECT_EQ(getProfileString("S", "K", "", f).size(), 254u);
    EXPECT_EQ(getProfileString("", "KEY", "d", f), "d");
    EXPECT_EQ(getProfileString("S", "NONE", "d", f), "d");
}
