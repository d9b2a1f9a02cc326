#include "EditorFixture.hpp"

#include "platform/base/ModuleState.hpp"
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
// What the fake synthesizer was given; empty at each test's start.
struct Said {
    std::vector<std::string> texts;
};
void resetSaid() { platform::renewState<Said>(); }
std::vector<std::string>& saidToSynthesizer() { return platform::moduleState<Said>(resetSaid).texts; }

bool fakeStart(std::int32_t, std::int32_t, std::int32_t, const std::string&) { return true; }
void fakeSpeak(const std::string& t) { saidToSynthesizer().push_back(t); }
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
    saidToSynthesizer().clear();
    review("text f\ntext t\nkey Esc\n");
    ASSERT_GE(saidToSynthesizer().size(), 21u);
    EXPECT_EQ(saidToSynthesizer()[0].substr(0, 12), "fim da linha");
    EXPECT_EQ(saidToSynthesizer()[0].size(), 51u);  // columns 30 to 80
    EXPECT_EQ(saidToSynthesizer()[1].substr(0, 8), "seguinte");
    EXPECT_EQ(saidToSynthesizer()[1].size(), 80u);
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

// ---------------------------------------------------------------- fields (Ctrl+F1, Tab, IC, TC, FC)

// A field is the run of cells on the review row that share the review cell's
// attribute and hold no delimiter. With an external synthesizer a stretch is
// handed over whole, so what it is given shows where the field begins and ends.
class ReviewerField : public Reviewer {
protected:
    struct Piece {
        std::uint8_t attr;
        std::string text;
    };

    void SetUp() override {
        Reviewer::SetUp();
        SynthDispatcher::setClient(4, &kFake);
        ASSERT_TRUE(SynthDispatcher::synthStart(0, 0, 0, 4, ""));
        SpeechState::state().synthActive = true;
        // The blank cells keep the attribute the screen was cleared with.
        plain = AuCrt::currentAttr();
        marked = static_cast<std::uint8_t>(plain ^ 0x70);
    }
    void TearDown() override {
        SpeechState::state().synthActive = false;
        Reviewer::TearDown();
    }

    std::uint8_t plain = 0, marked = 0;

    // Row 3 from column 1, each piece in its own attribute.
    static void row3(const std::vector<Piece>& pieces) {
        const std::uint8_t before = AuCrt::currentAttr();
        AuCrt::moveCursor(1, 3);
        for (const Piece& p : pieces) {
            AuCrt::currentAttr() = p.attr;
            AuCrt::writeText(p.text);
        }
        AuCrt::currentAttr() = before;
    }

    // What the synthesizer is given for the keys, from (column, 3).
    std::vector<std::string> said(int column, const std::string& script) {
        AuCrt::moveCursor(column, 3);
        saidToSynthesizer().clear();
        review(script + "key Esc\n");
        return saidToSynthesizer();
    }

    // The field's text as the row holds it: columns from..to, blanks included.
    static std::string columns(const std::string& text, int from, int to) {
        std::string row = text;
        row.resize(80, ' ');
        return row.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
    }
};

TEST_F(ReviewerField, EndsAtADelimiterOnEitherSide) {
    const std::string text = "Nome: Ana Silva|Idade";
    row3({{plain, text}});
    struct Case {
        int column;
        std::string expected;
    } cases[] = {
        {8, " Ana Silva"},                 // columns 6 to 15, between ':' and '|'
        {6, " Ana Silva"},                 // from the field's first cell
        {15, " Ana Silva"},                // from its last
        {1, "Nome"},                       // from column 1 to the ':'
        {17, columns(text, 17, 80)},       // after the '|' to the row's end
    };
    for (const Case& c : cases)
        EXPECT_EQ(said(c.column, "key Ctrl+F1\n"), std::vector<std::string>{c.expected}) << "column " << c.column;
}

TEST_F(ReviewerField, DelimitersAreSignsAndBoxDrawing) {
    for (const char* d : {"!", ":", "?", "|", "\xB0", "\xC4", "\xDF"}) {
        AuCrt::clearScreen();
        row3({{plain, std::string("ab") + d + "cd"}});
        EXPECT_EQ(said(1, "key Ctrl+F1\n"), std::vector<std::string>{"ab"}) << int(static_cast<unsigned char>(*d));
        EXPECT_EQ(said(5, "key Ctrl+F1\n"), std::vector<std::string>{columns("cd", 1, 77)})
            << int(static_cast<unsigned char>(*d));
    }
    for (const char* other : {"\xAF", "\xE0", ".", "-", " "}) {
        AuCrt::clearScreen();
        const std::string text = std::string("ab") + other + "cd";
        row3({{plain, text}});
        EXPECT_EQ(said(1, "key Ctrl+F1\n"), std::vector<std::string>{columns(text, 1, 80)})
            << int(static_cast<unsigned char>(*other));
    }
}

TEST_F(ReviewerField, EndsWhereTheAttributeChanges) {
    row3({{plain, "abc"}, {marked, "def"}, {plain, "ghi"}});
    EXPECT_EQ(said(5, "key Ctrl+F1\n"), std::vector<std::string>{"def"});
    EXPECT_EQ(said(4, "key Ctrl+F1\n"), std::vector<std::string>{"def"});
    EXPECT_EQ(said(6, "key Ctrl+F1\n"), std::vector<std::string>{"def"});
    EXPECT_EQ(said(3, "key Ctrl+F1\n"), std::vector<std::string>{"abc"});
    EXPECT_EQ(said(7, "key Ctrl+F1\n"), std::vector<std::string>{columns("ghi", 1, 74)});
    // Blanks in another attribute end a field too.
    AuCrt::clearScreen();
    row3({{plain, "um"}, {marked, "  "}, {plain, "dois"}});
    EXPECT_EQ(said(1, "key Ctrl+F1\n"), std::vector<std::string>{"um"});
}

TEST_F(ReviewerField, ReachesBothEndsOfTheRow) {
    put(1, 3, "a");
    put(80, 3, "z");
    const std::string whole = columns("a", 1, 79) + "z";
    EXPECT_EQ(said(40, "key Ctrl+F1\n"), std::vector<std::string>{whole});
    EXPECT_EQ(said(1, "key Ctrl+F1\n"), std::vector<std::string>{whole});
    EXPECT_EQ(said(80, "key Ctrl+F1\n"), std::vector<std::string>{whole});
    // A delimiter in column 80 or in column 1 is left out.
    put(80, 3, "|");
    EXPECT_EQ(said(40, "key Ctrl+F1\n"), std::vector<std::string>{columns("a", 1, 79)});
    put(1, 3, ":");
    EXPECT_EQ(said(40, "key Ctrl+F1\n"), std::vector<std::string>{columns("", 2, 79)});
}

TEST_F(ReviewerField, OnADelimiterOnlyTheErrorSound) {
    row3({{plain, "ab|cd"}});
    AuCrt::moveCursor(3, 3);
    saidToSynthesizer().clear();
    EXPECT_EQ(review("key Ctrl+F1\nkey Esc\n"), (Sizes{kBeep, kBeep, kBeep, kBeep}));
    EXPECT_TRUE(saidToSynthesizer().empty());
}

TEST_F(ReviewerField, ThePositionIsKept) {
    row3({{plain, "Nome: Ana Silva|Idade"}});
    EXPECT_EQ(said(8, "key Ctrl+F1\nkey Ctrl+K\n"), (std::vector<std::string>{" Ana Silva", "3 8"}));
}

TEST_F(ReviewerField, ReadingCommandsTakeTheFieldsEnds) {
    row3({{plain, "Nome: Ana Silva|Idade"}});
    struct Case {
        const char* command;
        const char* expected;
    } cases[] = {
        {"i c", " Ana"},      // the field's first column to the review column
        {"t c", " Ana Silva"},
        {"l c", " Ana Silva"},
        {"f c", "a Silva"},   // the review column to the field's last
    };
    for (const Case& c : cases) {
        std::string script;
        for (char k : std::string(c.command))
            if (k != ' ') script += std::string("text ") + k + "\n";
        EXPECT_EQ(said(9, script), std::vector<std::string>{c.expected}) << c.command;
    }
}

TEST_F(ReviewerField, TabGoesToTheNextFieldOrTheLineEnd) {
    row3({{plain, "um|dois|tres"}});
    EXPECT_EQ(said(1, "key Tab\nkey Ctrl+F1\n"), std::vector<std::string>{"dois"});
    EXPECT_EQ(said(4, "key Tab\nkey Ctrl+F1\n"), std::vector<std::string>{columns("tres", 1, 72)});
    // The last field ends at column 80: Tab goes just after the row's text.
    EXPECT_EQ(said(9, "key Tab\nkey Ctrl+K\n"), std::vector<std::string>{"3 13"});
}

// Without a synthesizer the field is read word by word with the recorded voice.
TEST_F(Reviewer, FieldIsReadWordByWord) {
    put(1, 3, "ab|HTML|cd");
    AuCrt::moveCursor(5, 3);
    EXPECT_EQ(review("key Ctrl+F1\nkey Esc\n"),
              (Sizes{kBeep, charLength('H'), charLength('T'), charLength('M'), charLength('L'), kClick, kBeep,
                     kBeep}));
}
