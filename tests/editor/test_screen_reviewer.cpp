#include "EditorFixture.hpp"

#include "speaking/ScreenReviewer.hpp"
#include "speech/SpeechState.hpp"
#include "speech/SynthDispatcher.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using fixture::charLength;
using fixture::kBeep;
using fixture::kClick;
using fixture::messageLength;
using Sizes = std::vector<std::size_t>;

namespace {
std::vector<std::string> g_said;
bool fakeStart(std::int32_t, std::int32_t, std::int32_t, const std::string&) { return true; }
void fakeSpeak(const std::string& t) { g_said.push_back(t); }
bool fakeBusy(bool) { return false; }
void fakeNothing() {}
const SynthDispatcher::Client kFake{fakeStart, fakeSpeak, fakeBusy, fakeNothing, fakeNothing};
}  // namespace

class Reviewer : public fixture::Console {
protected:
    Sizes review(const std::string& script) {
        keys(script);
        platform::headless::clearSoundLog();
        ScreenReviewer::reviewScreen();
        return blockSizes();
    }
};

TEST_F(Reviewer, EscAtOnceGivesThreeErrorSounds) {
    AuCrt::moveCursor(7, 4);
    EXPECT_EQ(review("key Esc\n"), (Sizes{kBeep, kBeep, kBeep}));
    EXPECT_EQ(AuCrt::cursorColumn(), 7);
    EXPECT_EQ(AuCrt::cursorRow(), 4);
}

TEST_F(Reviewer, EdgesOfTheRowAreCorrectedWithTheErrorSound) {
    AuCrt::moveCursor(1, 2);
    EXPECT_EQ(review("key Left\nkey Esc\n"), (Sizes{kBeep, kBeep, kBeep, kBeep, kBeep}));
    put(1, 2, std::string(80, 'a'));
    AuCrt::moveCursor(80, 2);
    // Right on column 80 says it and goes to 81; Right at 81 says a space
    // and the column comes back to 80.
    EXPECT_EQ(review("key Right\nkey Right\nkey Esc\n"),
              (Sizes{kBeep, charLength('a'), charLength(' '), kBeep, kBeep, kBeep}));
}

TEST_F(Reviewer, ARepeatedCharacterIsSaidThreeTimesThenClicks) {
    put(1, 3, std::string(20, '-'));
    AuCrt::moveCursor(1, 3);
    Sizes s = review("key F1\nkey Esc\n");
    EXPECT_EQ(count(s, charLength('-')), 3u);
    EXPECT_EQ(count(s, kClick), 3u);
}

TEST_F(Reviewer, WordsWithoutVowelsAreSpelled) {
    put(1, 3, "HTML Html");
    AuCrt::moveCursor(1, 3);
    Sizes spelled = review("key F1\nkey Esc\n");
    EXPECT_EQ(spelled.size(), 4u + 3u);  // H, T, M, L one by one, and the three error sounds
    AuCrt::moveCursor(6, 3);
    Sizes spoken = review("key F1\nkey Esc\n");
    EXPECT_EQ(spoken.size(), 1u + 3u);  // one sound for the word
}

TEST_F(Reviewer, F6GoesToALineAndColumn) {
    Sizes s = review("key F6\ntext 0310\nkey Ctrl+K\nkey Esc\n");
    // The position is said as "3 10".
    EXPECT_NE(std::find(s.begin(), s.end(), messageLength("_tres")), s.end());
    EXPECT_NE(std::find(s.begin(), s.end(), messageLength("_dez")), s.end());
    AuCrt::moveCursor(5, 5);
    s = review("key F6\ntext 1x\nkey Ctrl+K\nkey Esc\n");
    EXPECT_EQ(count(s, kBeep), 2u + 3u);
    EXPECT_NE(std::find(s.begin(), s.end(), messageLength("_cinco")), s.end());
}

TEST_F(Reviewer, SearchStartsAfterTheCursor) {
    put(1, 5, "alvo aqui");
    AuCrt::moveCursor(10, 5);
    Sizes s = review("key F5\ntext alvo\nkey Enter\nkey Esc\n");
    EXPECT_EQ(count(s, kBeep), 2u + 3u);
    EXPECT_EQ(ScreenReviewer::searchText(), "alvo");
    put(1, 9, "outro alvo");
    AuCrt::moveCursor(10, 5);
    s = review("key Ctrl+F5\nkey Esc\n");
    EXPECT_EQ(count(s, kClick), 1u);
    EXPECT_EQ(count(s, kBeep), 3u);
}

TEST_F(Reviewer, FTWithASynthesizerSpeaksRowsFromTheirStart) {
    SynthDispatcher::setClient(4, &kFake);
    ASSERT_TRUE(SynthDispatcher::synthStart(0, 0, 0, 4, ""));
    SpeechState::state().synthActive = true;
    put(1, 5, std::string(29, 'x') + "fim da linha");
    put(1, 6, "seguinte");
    AuCrt::moveCursor(30, 5);
    g_said.clear();
    review("text f\ntext t\nkey Esc\n");
    ASSERT_GE(g_said.size(), 21u);
    EXPECT_EQ(g_said[0].substr(0, 12), "fim da linha");
    EXPECT_EQ(g_said[0].size(), 51u);  // columns 30 to 80
    EXPECT_EQ(g_said[1].substr(0, 8), "seguinte");
    EXPECT_EQ(g_said[1].size(), 80u);
    SpeechState::state().synthActive = false;
}

TEST_F(Reviewer, DownOnTheLastRowClicksAndBeeps) {
    AuCrt::moveCursor(1, 25);
    Sizes s = review("key Down\nkey Esc\n");
    EXPECT_EQ(s, (Sizes{kBeep, kClick, kBeep, kBeep, kBeep}));
}

// A character alone in column 80 is left unsaid and the row still ends. Each
// case runs in a child that an alarm ends, so a reviewer stuck on the column
// fails the case instead of holding up the suite.
TEST_F(Reviewer, ACharacterInTheLastColumnEndsTheRow) {
    struct Case {
        const char* name;
        int column;  // where the text is written on row 1
        const char* text;
        int cursor;  // the cursor's column on row 1
        const char* script;
        Sizes expected;
    };
    const Case cases[] = {
        {"Space, b alone", 80, "b", 1, "key Space\nkey Esc\n", {kBeep, kClick, kBeep, kBeep}},
        {"Space, - then !", 79, "-!", 1, "key Space\nkey Esc\n", {kBeep, charLength('-'), kClick, kBeep, kBeep}},
        // A word that reaches column 80 is still said whole.
        {"Space, -b", 79, "-b", 1, "key Space\nkey Esc\n",
         {kBeep, charLength('-'), charLength('b'), kClick, kBeep, kBeep}},
        {"F L from column 80", 80, "b", 80, "text f\ntext l\nkey Esc\n", {kBeep, kClick, kBeep, kBeep}},
        {"F1 from column 1", 80, "b", 1, "key F1\nkey Esc\n", {kBeep, kClick, kBeep, kBeep}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AuCrt::clearScreen();
        put(c.column, 1, c.text);
        AuCrt::moveCursor(c.cursor, 1);
        std::string expected = "spoken:";
        for (std::size_t n : c.expected) expected += " " + std::to_string(n);
        EXPECT_EXIT(
            {
                ::alarm(10);
                std::string said = "spoken:";
                for (std::size_t n : review(c.script)) said += " " + std::to_string(n);
                std::fprintf(stderr, "%s.\n", said.c_str());
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), expected + "\\.");
    }
}
