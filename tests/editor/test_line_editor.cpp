/*
 * Checks the speaking line editor by queuing a key script, letting the editor run through it, and
 * comparing the returned key code, the caller's string and the sounds made. Sounds are told apart
 * by block size alone: a click, a beep, or the length of a character or message. The keys are
 * queued before the call, which returns only when one of them ends editing, so a script closes
 * with Enter or another ending key.
 */
#include "EditorFixture.hpp"

#include "speaking/LineEditor.hpp"

#include <algorithm>

using fixture::charLength;
using fixture::kBeep;
using fixture::kClick;
using fixture::messageLength;
using Sizes = std::vector<std::size_t>;

class Editor : public fixture::Console {
protected:
    // The log is cleared just before the call, so blockSizes() then holds this edit's sounds
    // alone. maxLength limits the text, while the field stays 40 columns wide.
    std::uint8_t edit(std::string& text, const std::string& script, int maxLength = 40, bool editable = true) {
        keys(script);
        platform::headless::clearSoundLog();
        return LineEditor::editLine(text, 1, 3, maxLength, 40, editable);
    }
};

TEST_F(Editor, TheFirstKeyReplacesAProposedTextWithTwoClicks) {
    std::string text = "abc";
    EXPECT_EQ(edit(text, "text x\nkey Enter\n"), 13);
    EXPECT_EQ(text, "x");
    EXPECT_EQ(blockSizes(), (Sizes{kClick, kClick, charLength('x')}));

    // Moving first keeps the proposal: Right puts the cursor after "a", so x is inserted there.
    text = "abc";
    edit(text, "key Right\ntext x\nkey Enter\n");
    EXPECT_EQ(text, "axbc");

    text = "abc";
    // edit() adds its keys behind this line, so the clipboard is filled before Ctrl+V, which as
    // first key also replaces the text.
    keys("clipboard zz\n");
    edit(text, "key Ctrl+V\nkey Enter\n");
    EXPECT_EQ(text, "zz");
}

// With a limit of 3, a character typed at the end is refused with a beep, but one typed inside
// goes in and the last falls off: "abc" becomes "axb".
TEST_F(Editor, AFullBufferRefusesAndPushesOut) {
    std::string text = "abc";
    edit(text, "key End\ntext d\nkey Enter\n", 3);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(count(blockSizes(), kBeep), 1u);
    edit(text, "key Right\ntext x\nkey Enter\n", 3);
    EXPECT_EQ(text, "axb");
}

TEST_F(Editor, BackspaceAndLeftAtTheStartBeep) {
    std::string text;
    edit(text, "key Backspace\nkey Left\nkey Enter\n");
    EXPECT_EQ(blockSizes(), (Sizes{kBeep, kBeep}));
}

TEST_F(Editor, KeysThatEndEditingAreReturned) {
    struct Case {
        const char* key;
        int code;
    } cases[] = {{"Up", 72}, {"Down", 80}, {"PgUp", 73}, {"PgDn", 81}, {"Insert", 82}, {"Tab", 9},
                 {"Esc", 27}, {"Ctrl+Enter", 10}, {"F2", 60}, {"Ctrl+F9", 102}};
    for (auto& c : cases) {
        std::string text = "mantido";
        EXPECT_EQ(edit(text, std::string("key ") + c.key + "\n"), c.code) << c.key;
        EXPECT_EQ(text, "mantido") << c.key;
    }
    // Alt with a function key is the system's (the window's default handling):
    // it never reaches the editor, which goes on until Enter.
    std::string text = "mantido";
    EXPECT_EQ(edit(text, "key Alt+F1\nkey Enter\n"), 13);
    EXPECT_EQ(text, "mantido");
}

// Unlike editLine, which leaves the text alone on Esc, readLine empties it, dropping even the old
// "velho". The cursor still goes to the next row, where the second read takes place.
TEST_F(Editor, ReadLineWithEscGivesNothingAndBlanksTheField) {
    put(1, 5, "Nome: ");
    keys("text abc\nkey Esc\n");
    std::string text = "velho";
    LineEditor::readLine(text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(row(5), "Nome:");
    EXPECT_EQ(AuCrt::cursorRow(), 6);
    keys("text abc\nkey Enter\n");
    LineEditor::readLine(text);
    EXPECT_EQ(text, "abc");
}

TEST_F(Editor, PastingTakesTheFirstLineOfTheClipboard) {
    std::string text;
    platform::setClipboardText("linha um\r\nlinha dois");
    edit(text, "key Ctrl+V\nkey Enter\n");
    EXPECT_EQ(text, "linha um");
}

TEST_F(Editor, ABottomRowFieldNeverScrollsTheWindow) {
    put(1, 1, "topo");
    // 90 characters fill the 80-column field, yet only 79 show: a character written in the last
    // cell of row 25 would scroll "topo" away.
    std::string text(90, 'x');
    keys("key Enter\n");
    LineEditor::editLine(text, 1, 25, 90, 80, true);
    EXPECT_EQ(row(1), "topo");
    EXPECT_EQ(row(25), std::string(79, 'x'));
}

TEST_F(Editor, LeadingBlanksStayTrailingOnesGo) {
    std::string text = "  ab  ";
    edit(text, "key Enter\n");
    EXPECT_EQ(text, "  ab");
}

TEST_F(Editor, F1SaysTheNextItemEachTime) {
    std::string text = "casa 12";
    edit(text, "key F1\nkey F1\nkey F1\nkey Enter\n");
    // The word (its letters through the empty rules, in one sound), then the
    // number as words, then nothing is left: the error beep.
    std::size_t casa = charLength('C') + charLength('A') + charLength('S') + charLength('A');
    Sizes s = blockSizes();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[1], messageLength("_doze"));
    EXPECT_EQ(s[2], kBeep);
    EXPECT_EQ(s[0], casa);
}

TEST_F(Editor, EchoOffSilencesTypingButNotDeleting) {
    std::string text;
    // The x typed with echo off makes no sound; Backspace still says the delete message and then
    // the deleted character.
    edit(text, "key F4\ntext x\nkey Backspace\nkey F4\nkey Enter\n");
    EXPECT_EQ(blockSizes(), (Sizes{messageLength("_FALDLG"), messageLength("_DEL"), charLength('x'),
                                   messageLength("_FALACI")}));
    EXPECT_EQ(text, "");
}

TEST_F(Editor, ANonEditableFieldOnlyMoves) {
    std::string text = "fixo";
    edit(text, "key End\ntext x\nkey Ctrl+D\nkey Ctrl+S\nkey Ctrl+U\nkey Ctrl+Y\nkey Home\nkey Delete\n"
               "key End\nkey Backspace\nkey Enter\n",
         40, false);
    EXPECT_EQ(text, "fixo");
}

// A key without Shift clears the selection before it acts, so only
// Shift+Delete deletes what is selected.
TEST_F(Editor, SelectionWithShiftCopiesAndDeletes) {
    std::string text = "abcdef";
    edit(text, "key Right\nkey Shift+Right\nkey Shift+Right\nkey Ctrl+C\nkey Shift+Delete\nkey Enter\n");
    EXPECT_EQ(text, "adef");
    std::string clip;
    platform::getClipboardText(clip);
    EXPECT_EQ(clip, "bc");
}

TEST_F(Editor, WordsAreDeletedWithTheirBlanks) {
    std::string text = "um dois tres";
    // One of the two blanks around "dois" goes with it, so a single blank is left between the
    // others.
    edit(text, "key Ctrl+Right\nkey Ctrl+Backspace\nkey Enter\n");
    EXPECT_EQ(text, "um tres");
}

TEST_F(Editor, F12OpensTheWordUnderTheCursorAsOneArgument) {
    std::vector<std::string> args;
    platform::setLauncher([&](const std::string& program, const std::string& argument, const std::string&) {
        args.push_back(program + "|" + argument);
        return true;
    });
    writeIni("[AURIVA]\nPROG.HTM=navegador\n");
    const std::string word = "www.exemplo.br/?a=1;rm$(id)|`id`&x'y";
    std::string text = "veja " + word + " agora";
    // The text has 47 characters, over the default limit of 40. The word must reach the launcher
    // as one unchanged argument, its shell signs neither split nor escaped.
    edit(text, "key Ctrl+Right\nkey F12\nkey Enter\n", 80);
    EXPECT_EQ(args, std::vector<std::string>{"navegador|" + word});
    // Nothing to open: the error sound.
    text = "  ";
    args.clear();
    edit(text, "key F12\nkey Enter\n");
    EXPECT_TRUE(args.empty());
    EXPECT_EQ(count(blockSizes(), kBeep), 1u);
}
