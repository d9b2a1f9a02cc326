// Inputs at the extremes, each with the result the readers promise: very
// long lines, very many topics, rules and exceptions, an index that points
// past its samples, numbers of ten thousand digits, NUL bytes and text that
// is not UTF-8. Sizes are the real ones; each case runs in well under a
// second, so the table stays in every build's tests.
#include "TestFolder.hpp"

#include "console/AuCrt.hpp"
#include "pagegen/PageBody.hpp"
#include "pagegen/PageHeader.hpp"
#include "pagegen/PageState.hpp"
#include "platform/desktop/Platform.hpp"
#include "platform/desktop/headless/Headless.hpp"
#include "recvoice/DiphoneVoice.hpp"
#include "recvoice/LetterRules.hpp"
#include "recvoice/VoiceUnits.hpp"
#include "sound/Settings.hpp"
#include "tts/TtsEngine.hpp"
#include "tts/uttsExcessoes.hpp"
#include "tts/uttsInic.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// Binary mode keeps the \r\n line ends and NUL bytes that the tests look for. A file that cannot
// be opened gives an empty string, so the failure only shows in what the caller then expects.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The unnamed stream closes at the end of its statement, so the bytes are on disk before the path
// is returned and a call can stand directly inside a loader's arguments. An older file of the same
// name is replaced.
fs::path writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

// Counts matches that do not overlap, each search going on after the previous match. `what` must
// not be empty, or the search would never move on.
std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// A number written in letters, so that the word is one word: 0 is a, 9 is j.
std::string letters(int n) {
    std::string s = std::to_string(n);
    // 14999 becomes "bejjj" and 15000 becomes "bfaaa". A negative number would turn its sign into
    // something that is no letter.
    for (char& c : s) c = char('a' + (c - '0'));
    return s;
}

// The literal is split after \x87 because the A that follows is a hex digit and would be taken
// into the escape.
const std::string kTemplate =
    "<<<CABE\xC3\x87" "ALHO>>>\n<html><title>[T\xC3\x8DTULO]</title><body>\n<<<FIM>>>\n"
    "<<<T\xC3\x93PICO>>>\n<h2>[T\xC3\x93PICO]</h2>\n<<<FIM>>>\n"
    "<<<ASSINATURA>>>\n<address>[T\xC3\x93PICO]</address></body></html>\n<<<FIM>>>\n";

// Gives each test a settings folder and a description-to-page helper. Tests that need settings
// write AURIVA.INI over the empty one before the first call that reads it.
class Pathological : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::testFolder("patol");
        fs::create_directories(dir_ / "win");
        ::setenv("AURIVA_WINDIR", (dir_ / "win").c_str(), 1);
        writeFile(dir_ / "win" / "AURIVA.INI", "");
    }

    // The page a description becomes, as the program writes it after its dialogue.
    std::string convert(const std::string& description, const std::string& templ = kTemplate) {
        auto& p = PageState::page();
        // EXPECT and not ASSERT, since a fatal assertion cannot stand in a function that returns a
        // value. After a failure here the conversion still runs.
        EXPECT_TRUE(p.pageFile.open(writeFile(dir_ / "p.pag", description).string()));
        EXPECT_TRUE(p.output.create((dir_ / "p.htm").string()));
        p.templatePath = writeFile(dir_ / "m.mdl", templ).string();
        PageHeader::loadDefaults();
        PageHeader::readHeaderLines();
        PageBody::convertBody();
        // Nothing closes the output in between, so the tests count on convertBody having put the
        // whole page on disk when it returns.
        return readAll(dir_ / "p.htm");
    }

    fs::path dir_;
};

// ---------------------------------------------------------------- pages

TEST_F(Pathological, PageLineOfAMillionCharactersIsWrittenWhole) {
    const std::string line(1000000, 'a');
    const std::string html = convert("T\xC3\x8DTULO: x\n\n" + line + "\nfim\n");
    // The description's lines end in \n and the page's in \r\n. Finding the line between two such
    // ends shows that no break was put inside it, and "fim" shows that reading went on after it.
    EXPECT_NE(html.find("\r\n" + line + "\r\n"), std::string::npos);
    EXPECT_NE(html.find("fim\r\n"), std::string::npos);
}

TEST_F(Pathological, HundredThousandTopicsAreAllWrittenInOrder) {
    constexpr int kTopics = 100000;
    // The leading blank line leaves the header empty, so the first topic already belongs to the
    // body.
    std::string description = "\n";
    for (int i = 0; i < kTopics; ++i) description += "*t" + std::to_string(i) + "\n";
    const std::string html = convert(description);
    EXPECT_EQ(occurrences(html, "<h2>t"), std::size_t(kTopics));
    EXPECT_LT(html.find("<h2>t0</h2>"), html.find("<h2>t99999</h2>"));
    // The signature names the last topic.
    EXPECT_NE(html.find("<address>t99999</address>"), std::string::npos);
}

TEST_F(Pathological, NulBytesInAPageLineGoThroughAsTheyAre) {
    // The s suffix gives the string its full length; as a plain literal it would end at the NUL.
    const std::string html = convert("\nantes\0depois\n"s);
    EXPECT_NE(html.find("antes\0depois\r\n"s), std::string::npos);
}

TEST_F(Pathological, PageThatIsNotUtf8IsReadAsWindows1252) {
    // E7 would open a three-byte UTF-8 sequence, but E3 cannot continue one, so these bytes are
    // not UTF-8. The 80 tells Windows-1252, where it is the euro sign, from Latin-1, where it is a
    // control character.
    const std::string html = convert("\ncora\xE7\xE3o \xFF\x80\n");
    // The template is UTF-8, so the page is: ç, ã, ÿ and € in UTF-8.
    EXPECT_NE(html.find("cora\xC3\xA7\xC3\xA3o \xC3\xBF\xE2\x82\xAC\r\n"), std::string::npos);
}

// ---------------------------------------------------------------- settings

TEST_F(Pathological, SettingsValueOfAMillionCharactersIsReadWholeOrCut) {
    const std::string value(1000000, 'v');
    writeFile(dir_ / "win" / "AURIVA.INI", "[NAVIRA]\nMODELO=" + value + "\nARQPAG=x\n");
    EXPECT_EQ(Settings::readIniValue("NAVIRA", "MODELO"), std::string(254, 'v'));
    // The size of 80 counts the closing NUL, which leaves 79 characters. The short key after the
    // long line must still be found, so the part cut off may not be taken for lines of its own.
    EXPECT_EQ(platform::getProfileString("NAVIRA", "MODELO", "", "AURIVA.INI", 80), std::string(79, 'v'));
    EXPECT_EQ(Settings::readIniValue("NAVIRA", "ARQPAG"), "x");
}

TEST_F(Pathological, NumberOfTenThousandDigitsInASettingStopsAtTheLargestInt) {
    // A value is read at most 79 characters long, and a number stops at its
    // last digit that keeps it an int.
    writeFile(dir_ / "win" / "AURIVA.INI", "[VIDEO]\nCORLETRA=" + std::string(10000, '9') + "\n");
    AuCrt::ensureWindow();
    AuCrt::writeText("x");
    // Nine nines fit an int and a tenth would not, so the number stops at 999999999, which is
    // 0x3B9AC9FF. Its low four bits, the text colour in the attribute, are 15.
    EXPECT_EQ(AuCrt::attrAt(1, 1) & 0x0F, 999999999 & 0x0F);
}

TEST_F(Pathological, FontOfTenThousandDigitsIsHeldAtTheLargestCell) {
    // The window is 80 cells by 25 of that size, which no int would hold.
    writeFile(dir_ / "win" / "AURIVA.INI",
              "[VIDEO]\nALTURALETRA=" + std::string(10000, '9') + "\nLARGURALETRA=-" + std::string(10000, '1') +
                  "\n");
    AuCrt::ensureWindow();
    // The height is first read as 999999999, and 80 times a number of that order passes the
    // largest int. The width stops at -1111111111, ten digits still fitting, and is held at the
    // same limit with its sign kept.
    EXPECT_EQ(AuCrt::settings().fontHeight, 32767);
    EXPECT_EQ(AuCrt::settings().fontWidth, -32767);
}

TEST_F(Pathological, NulBytesAndBadUtf8InSettingsLeaveTheOtherKeysReadable) {
    writeFile(dir_ / "win" / "AURIVA.INI",
              "[NAVIRA]\nMODELO=a\0b\nDIRNAVIRA=p\xE1gina\xFF\nARQPAG=ok\n"s);
    EXPECT_EQ(Settings::readIniValue("NAVIRA", "MODELO"), "a\0b"s);
    EXPECT_EQ(Settings::readIniValue("NAVIRA", "DIRNAVIRA"), "p\xE1gina\xFF");  // as Windows-1252
    EXPECT_EQ(Settings::readIniValue("NAVIRA", "ARQPAG"), "ok");
}

// ---------------------------------------------------------------- the recorded voice's rules

TEST_F(Pathological, HundredThousandLetterRulesAreAllKept) {
    std::string rules;
    // The outputs run from a0 to a9 over and over, so the answer tells which rule was used: only a
    // first-match search gives a0.
    for (int i = 0; i < 100000; ++i) rules += "(A)=a" + std::to_string(i % 10) + "\n";
    rules += "(B)=b\n";
    ASSERT_TRUE(LetterRules::loadLetterRules(writeFile(dir_ / "r.rgr", rules).string()));
    EXPECT_EQ(LetterRules::ruleCount(), 100001u);
    // The first rule of a letter wins.
    EXPECT_EQ(LetterRules::textToPhonetic("ab"), "[a0/b]");
}

TEST_F(Pathological, TwentyThousandExceptionsKeepTheFirstFifteenThousand) {
    std::string exceptions;
    for (int i = 0; i < 20000; ++i) exceptions += "pa" + letters(i) + "o=a\n";
    ASSERT_TRUE(LetterRules::loadLetterRules(writeFile(dir_ / "r.rgr", "(A)=a\n").string()));
    ASSERT_TRUE(LetterRules::loadLetterExceptions(writeFile(dir_ / "e.exc", exceptions).string()));
    EXPECT_EQ(LetterRules::exceptionCount(), LetterRules::maxExceptions);
    // The numbering starts at 0, so 14999 is the fifteen thousandth entry and the last one kept.
    // 15000 is the first one dropped, and its word falls back to the letter rules.
    EXPECT_EQ(LetterRules::textToPhonetic("pa" + letters(14999) + "o"), "[a]");
    EXPECT_NE(LetterRules::textToPhonetic("pa" + letters(15000) + "o"), "[a]");
}

TEST_F(Pathological, WordOfAMillionLettersIsCutIntoWordsOfAtMost255) {
    ASSERT_TRUE(LetterRules::loadLetterRules(writeFile(dir_ / "r.rgr", "(A)=a\n").string()));
    const std::string out = LetterRules::textToPhonetic(std::string(1000000, 'a'));
    // Every letter is spoken, in words of at most 255 letters, each with its
    // stressed vowel in capitals.
    EXPECT_EQ(occurrences(out, "a") + occurrences(out, "A"), 1000000u);
    // Each word opens one bracket. 3921 full words take 999855 letters and the remaining 145 make
    // one more, so the rounded-up division gives 3922.
    EXPECT_EQ(occurrences(out, "["), (1000000u + 254) / 255);
}

TEST_F(Pathological, NumberOfTenThousandDigitsIsSpelledDigitByDigit) {
    ASSERT_TRUE(LetterRules::loadLetterRules(writeFile(dir_ / "r.rgr", "").string()));
    const std::string out = LetterRules::textToPhonetic(std::string(10000, '7'));
    EXPECT_EQ(occurrences(out, " /_7"), 10000u);
}

TEST_F(Pathological, NulBytesInTextAreSpelledAsTheCodeOneWord) {
    ASSERT_TRUE(LetterRules::loadLetterRules(writeFile(dir_ / "r.rgr", "(A)=a\n").string()));
    const std::string out = LetterRules::textToPhonetic("a\0a"s);
    EXPECT_EQ(occurrences(out, "a"), 2u);
    // The two letters stay words of their own with the spelled code between them, which makes at
    // least three brackets.
    EXPECT_GE(occurrences(out, "["), 3u);
}

// ---------------------------------------------------------------- the recorded voice's database

TEST_F(Pathological, IndexPointingPastItsSamplesPlaysSilence) {
    fs::create_directories(dir_ / "dif");
    writeFile(dir_ / "dif" / "regras.rgr", "(K)=k\n(A)=a\n(Z)=z\n");
    writeFile(dir_ / "dif" / "portug.exc", "");
    writeFile(dir_ / "win" / "AURIVA.INI",
              "[TRADUTOR]\nDIRDIFONES=" + (dir_ / "dif").string() + "\n");
    auto index = [](std::uint32_t offset) {
        return VoiceUnits::encodeIndexRecord({"$KA", 400, offset});
    };
    // Writes the voice's files anew, starts it, speaks one syllable and counts the samples that
    // come from the recording. Each sample in the file is 0x90, so that value in the sound log
    // marks recorded sound.
    auto played = [&](std::uint32_t offset) {
        writeFile(dir_ / "dif" / "VOZ.IND", index(offset));
        writeFile(dir_ / "dif" / "VOZ.DIF", std::string(1000, char(0x90)));
        DiphoneVoice::setVoiceName("VOZ");
        DiphoneVoice::setVoiceTiming(0, 400, 100);
        EXPECT_EQ(DiphoneVoice::startRecordedVoice(), 0);
        // Cleared after the start and before speaking, so that blocks from an earlier call are not
        // counted again.
        platform::headless::clearSoundLog();
        DiphoneVoice::speakPhonetic("[ka]", false);
        DiphoneVoice::stopRecordedVoice();
        std::size_t voiced = 0;
        for (const auto& block : platform::headless::soundBlocks())
            voiced += std::size_t(std::count_if(block.begin(), block.end(), [](std::uint8_t b) { return b == 0x90; }));
        return voiced;
    };
    // The control case: with an offset inside the file the piece is heard, so the zeros below come
    // from the offset and not from a voice that never plays.
    EXPECT_GT(played(0), 0u);
    EXPECT_EQ(played(601), 0u);          // 601 + 400 passes the 1000 bytes
    // In 32 bits 0xFFFFFFFF + 400 wraps to 399, which would look as if it lay inside the 1000
    // bytes.
    EXPECT_EQ(played(0xFFFFFFFFu), 0u);  // and no offset wraps round
}

// ---------------------------------------------------------------- the built-in voice

std::string upperAscii(std::string s) {
    // The cast is needed because toupper is undefined for a negative char.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The phoneme lines without the comments that name the words.
std::vector<std::string> sounds(std::vector<std::string> lines) {
    // Two words with the same pronunciation would otherwise differ in the comment line that names
    // them. Empty lines stay.
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const std::string& l) { return !l.empty() && l[0] == ';'; }),
                lines.end());
    return lines;
}

class PathologicalTts : public Pathological {
protected:
    // An empty argument stands for the shipped file; the other three tables are the shipped ones
    // in each case. A failed ASSERT leaves only this function, and the test that called it goes
    // on.
    void load(const std::string& rules, const std::string& exceptions) {
        const std::string d = std::string(AURIVA_FUZZ_SOURCE_DIR) + "/data/zanfotts/";
        ASSERT_FALSE(TtsEngine::LoadTables(rules.empty() ? d + "portug.nrl" : rules,
                                           exceptions.empty() ? d + "portug.exc" : exceptions, d + "portug.abr",
                                           d + "portug.pro", d + "portug.dfn"));
    }
    // Runs after a failed test too, so the tables of one test are closed before the next one loads
    // its own.
    void TearDown() override { TtsEngine::TtsClose(); }
};

TEST_F(PathologicalTts, HundredThousandRulesAreAllKept) {
    std::string rules = readAll(std::string(AURIVA_FUZZ_SOURCE_DIR) + "/data/zanfotts/portug.nrl");
    const std::size_t shipped = [&] {
        load(writeFile(dir_ / "n.nrl", rules).string(), "");
        return uttsInic::RuleCount();
    }();
    for (int i = 0; i < 100000; ++i) rules += "(\xE7\xE7" + std::to_string(i) + ")=s\n";
    load(writeFile(dir_ / "n.nrl", rules).string(), "");
    // The shipped rules are counted by a load of their own. The exact sum also shows that the
    // second load replaces the first instead of adding to it.
    EXPECT_EQ(uttsInic::RuleCount(), shipped + 100000);
    EXPECT_FALSE(TtsEngine::TextToLines("casa", 1.0, 0.8).empty());
}

TEST_F(PathologicalTts, TwentyThousandExceptionsKeepTheFirstFifteenThousand) {
    std::string exceptions;
    for (int i = 0; i < 20000; ++i) exceptions += "PA" + upperAscii(letters(i)) + "O=KAZA\n";
    load("", writeFile(dir_ / "e.exc", exceptions).string());
    EXPECT_EQ(uttsExcessoes::ExceptionCount(), uttsExcessoes::MaxExceptions);
    // The exceptions give KAZA, which must sound as "casa" does through the rules, so equal sounds
    // prove that the exception was used.
    const auto casa = sounds(TtsEngine::TextToLines("casa", 1.0, 0.8));
    EXPECT_EQ(sounds(TtsEngine::TextToLines("pa" + letters(14999) + "o", 1.0, 0.8)), casa);
    EXPECT_NE(sounds(TtsEngine::TextToLines("pa" + letters(15000) + "o", 1.0, 0.8)), casa);
}

TEST_F(PathologicalTts, NumberOfTenThousandDigitsIsReadFifteenDigitsAtATime) {
    load("", "");
    const auto lines = TtsEngine::TextToLines(std::string(10000, '7'), 1.0, 0.8);
    const auto group = TtsEngine::TextToLines(std::string(15, '7'), 1.0, 0.8);
    // 666 groups of fifteen and one of ten, each read as a number.
    EXPECT_GT(lines.size(), 600 * group.size());
    // There are 667 groups in all. The bounds lie on both sides of that because the shorter last
    // group need not give as many lines as a full one.
    EXPECT_LT(lines.size(), 700 * group.size());
}

TEST_F(PathologicalTts, NulBytesAndControlCharactersAreSkippedLikeBlanks) {
    load("", "");
    // The literal is split after \x1f because the c of "casa" is a hex digit. Three such
    // characters in a row must count as one blank, and the lines that name the words are compared
    // too.
    EXPECT_EQ(TtsEngine::TextToLines("casa\0\x01\x1f" "casa"s, 1.0, 0.8),
              TtsEngine::TextToLines("casa casa", 1.0, 0.8));
}

}  // namespace
