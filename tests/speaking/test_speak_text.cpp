/*
 * Checks what SpeechOutput::speakText() plays for numbers, words, hyphens, web addresses and
 * repeated characters. The fixture gives its recordings different lengths, 1000 plus the code for
 * a character and 300 upwards for the messages, so the block sizes in the sound log tell which
 * were played and in what order. Recordings joined into one sound appear as one block with the sum
 * of their lengths.
 */
#include "SpeakingFixture.hpp"

#include "console/AuCrt.hpp"
#include "speaking/SpeechOutput.hpp"
#include "speaking/SpeechStartup.hpp"
#include "speech/SpeechState.hpp"

using fixture::charLength;
using fixture::messageLength;
using Sizes = std::vector<std::size_t>;

class SpeakText : public fixture::Started {
protected:
    Sizes spoken(const std::string& text) {
        platform::headless::clearSoundLog();
        SpeechOutput::speakText(text);
        return blockSizes();
    }
    // Length of several messages joined in one block. A name not listed in messageNames() adds 0,
    // so a misspelt one shows up only as a wrong sum.
    static std::size_t word(std::initializer_list<const char*> names) {
        std::size_t n = 0;
        for (auto* name : names) n += messageLength(name);
        return n;
    }
};

TEST_F(SpeakText, NumbersAreWordsUpToSixDigitsAndSpelledBeyond) {
    // A leading zero is said on its own, so "0800" gives a block of 300 and one of 530. Six digits
    // make a single joined block, while seven are spelled in seven. A hyphen is minus only before
    // the number; between digits it makes the whole text spelled out.
    struct Case {
        const char* text;
        Sizes blocks;
    } cases[] = {
        {"0800", {messageLength("_zero"), messageLength("_oitocen")}},
        {"123456", {word({"_cento", "_e", "_vinte", "_e", "_tres", "_mil", "_e", "_quatroc", "_e", "_cinquen", "_e", "_seis"})}},
        {"1234567", {charLength('1'), charLength('2'), charLength('3'), charLength('4'), charLength('5'),
                     charLength('6'), charLength('7')}},
        {"12-34", {charLength('1'), charLength('2'), charLength('-'), charLength('3'), charLength('4')}},
        {"-5", {messageLength("_MENOS"), messageLength("_cinco")}},
    };
    for (auto& c : cases) EXPECT_EQ(spoken(c.text), c.blocks) << c.text;
}

TEST_F(SpeakText, WordRunsGoThroughTheRulesInOnePiece) {
    // With an empty rule file every letter is spoken from its recording, and a
    // run of words is one sound.
    EXPECT_EQ(spoken("ab"), Sizes{charLength('A') + charLength('B')});
    // A hyphen inside a compound word is not sounded: two runs, no hyphen.
    EXPECT_EQ(spoken("ab-ab"), (Sizes{charLength('A') + charLength('B'), charLength('A') + charLength('B')}));
    // A hyphen between blanks is sounded (then the comma pause).
    const auto start = platform::tickMs();
    // The hyphen gets a block of its own, and the pause leaves no trace in the log, so it is
    // measured by the clock.
    EXPECT_EQ(spoken("a - a"), (Sizes{charLength('A'), charLength('-'), charLength('A')}));
    EXPECT_GE(platform::tickMs() - start, 150u);
    // www is spelled; the colon of :// is sounded, not paused.
    Sizes www = spoken("www.x");
    ASSERT_GE(www.size(), 3u);
    EXPECT_EQ((Sizes{www[0], www[1], www[2]}), (Sizes{charLength('w'), charLength('w'), charLength('w')}));
    Sizes url = spoken("ftp://x");
    ASSERT_EQ(url.size(), 5u);
    EXPECT_EQ((Sizes{url[1], url[2], url[3]}), (Sizes{charLength(':'), charLength('/'), charLength('/')}));
}

TEST_F(SpeakText, RepeatedCharactersTurnIntoClicks) {
    // Smaller than every recording in the fixture, so a click cannot be mistaken for one. Four
    // repeats are sounded and the next ones click; the run of five hyphens ends with the hyphen
    // sounded once more.
    const std::size_t click = 256;
    EXPECT_EQ(spoken("!!!!!!"), (Sizes{charLength('!'), charLength('!'), charLength('!'), charLength('!'), click, click}));
    EXPECT_EQ(spoken("-----"), (Sizes{charLength('-'), charLength('-'), charLength('-'), charLength('-'), click,
                                      charLength('-')}));
}

TEST_F(SpeakText, AKeyStopsSpeechAndStaysQueued) {
    AuCrt::ensureWindow();
    platform::headless::addScript("after 50 key Esc\n");
    // Seven digits are spelled as separate sounds, so speech can break off between them when Esc
    // arrives after 50 ms.
    Sizes s = spoken("1234567");
    EXPECT_LT(s.size(), 3u);
    ASSERT_TRUE(AuCrt::keyWaiting());
    // 27 is Esc: stopping the speech must leave the key for the program to read.
    EXPECT_EQ(AuCrt::readKeyCode(), 27);
}

TEST_F(SpeakText, WriteLineAndSpeakShowsTheText) {
    SpeechOutput::writeLineAndSpeak("ab");
    EXPECT_EQ(AuCrt::charAt(1, 1), 'a');
    // charAt() takes the column first, then the row, both counted from 1.
    EXPECT_EQ(AuCrt::charAt(2, 1), 'b');
    EXPECT_EQ(AuCrt::cursorRow(), 2);
    EXPECT_EQ(AuCrt::cursorColumn(), 1);
    // No clearing is needed before this, since Started::SetUp() ends with an empty log.
    EXPECT_EQ(blockSizes(), Sizes{charLength('A') + charLength('B')});
}
