// The braille display as a user meets it, through a real BRLTTY whose
// Virtual driver is this test: what it shows for a prompt, the line editor
// and the screen reviewer, what its routing keys, panning keys and braille
// keyboard do, and a BRLTTY that stops and comes back.
#include "EditorFixture.hpp"
#include "VirtualDisplay.hpp"

#include "FreshStart.hpp"
#include "console/AuBraille.hpp"
#include "platform/services/Braille.hpp"
#include "platform/base/ModuleState.hpp"
#include "speaking/LineEditor.hpp"
#include "speaking/ScreenReviewer.hpp"

#include <fstream>
#include <iostream>
#include <memory>

#include <spawn.h>

using braille_test::Frame;
using braille_test::VirtualDisplay;
using fixture::charLength;
using fixture::kBeep;
using Sizes = std::vector<std::size_t>;
using namespace std::chrono_literals;

namespace {

const std::string kPrompt = "Qual o nome do arquivo .PAG ?";  // 29 characters, shown with a blank after it

class Display : public fixture::Console {
protected:
    void SetUp() override {
        // The display comes first: the program connects when its window is made.
        display = std::make_unique<VirtualDisplay>();
        std::string why;
        ASSERT_TRUE(display->start(testsupport::testFolder("brl"), 40, why)) << why;
        testsupport::setEnv("BRLAPI_HOST", display->apiHost());
        fixture::Console::SetUp();
        ASSERT_TRUE(platform::braille::connected());
    }
    void TearDown() override {
        fixture::Console::TearDown();
        display.reset();
    }

    // Waits for a frame, saying what was shown when it does not come.
    void expectShown(const Frame& f, std::size_t from = 0) {
        EXPECT_TRUE(display->waitFor(f, 10s, from)) << "wanted " << braille_test::describe(f) << "; shown:\n"
                                                    << display->shown();
    }

    std::unique_ptr<VirtualDisplay> display;
};

TEST_F(Display, ShowsTheLastLineWrittenAndTypesTheBrailleKeyboardsCharacters) {
    // Dots 1 2 3 4 6 are c-cedilla in the six-key table.
    display->when({kPrompt, -1}, "PassDots 0x2F");
    std::cout << kPrompt << " \r\n" << std::flush;
    keys("braille\n");
    EXPECT_EQ(AuCrt::readKeyCode(), 0xE7);
    EXPECT_EQ(display->rulesLeft(), 0u) << display->shown();
}

TEST_F(Display, ShowsThePromptAndTheLineBeingEditedAndRoutesTheCursor) {
    std::cout << kPrompt << " \r\n" << std::flush;
    // After Left the cursor is on "c", cell 32; the routing key of cell 31
    // takes it to "b", which is said, and X goes in before it. A routing key
    // on the prompt gives the error sound and moves nothing.
    display->when({kPrompt + " abc", 32}, "Route 31");
    display->when({kPrompt + " abc", 31}, "Route 5");
    keys("text abc\nkey Left\nbraille\nbraille\ntext X\nkey Enter\n");
    std::string text;
    LineEditor::readLine(text);
    EXPECT_EQ(text, "aXbc");
    EXPECT_EQ(display->rulesLeft(), 0u) << display->shown();
    // Typed at once, a and b cut each other short; then Left says c, the
    // routing keys b and the error sound, and X is echoed.
    EXPECT_EQ(blockSizes(), (Sizes{charLength('c'), charLength('c'), charLength('b'), kBeep, charLength('X')}));
    // Once the line is read, the display shows it as the last line written.
    expectShown({"aXbc", -1});
}

TEST_F(Display, ALongLineIsShownAWidthAtATimeAndPannedByTheWidth) {
    std::cout << kPrompt << " \r\n" << std::flush;
    const std::string first = "abcdefghijkl";
    const std::string line = first + "mnopqrstuvwxyz0123456789ABCDEFGHIJKLMN";  // 50 characters
    ASSERT_EQ(line.size(), 50u);
    // Prompt and line no longer fit: the prompt is left out first.
    display->when({first, 12}, "FwinLt");
    // Panning back shows the prompt, forward the line again.
    display->when({kPrompt + " " + first.substr(0, 10), -1}, "FwinRt");
    display->when({first, 12}, "FwinLt");  // taken back by the typing that follows
    // 50 characters, the cursor after them: the window at 40 of the line.
    display->when({line.substr(40), 10}, "FwinLt");
    display->when({line.substr(0, 40), -1}, "FwinLt");
    display->when({kPrompt + " " + line.substr(0, 10), -1}, "PassDots 1");
    keys("text " + first + "\nbraille\nbraille\nbraille\ntext " + line.substr(12) +
         "\nbraille\nbraille\nbraille\nkey Enter\n");
    std::string text;
    LineEditor::readLine(text);
    EXPECT_EQ(display->rulesLeft(), 0u) << display->shown();
    EXPECT_EQ(text, line + "a");
}

TEST_F(Display, ShowsTheReviewedRowAndRoutesTheReviewCursor) {
    const std::string row = "Linha de teste para revisar a tela inteira, sem pressa alguma";
    ASSERT_GT(row.size(), 44u);
    put(1, 5, row);
    AuCrt::moveCursor(45, 5);
    // Column 45 lies in the second window of 40; the routing key of its cell 2
    // is column 43. Panned back, cell 1 is column 2.
    display->when({row.substr(40), 4}, "Route 2");
    display->when({row.substr(40), 2}, "FwinLt");
    display->when({row.substr(0, 40), -1}, "Route 1");
    display->when({row.substr(0, 40), 1}, "FwinRt");
    keys("braille\nbraille\nbraille\nbraille\nkey Esc\n");
    ScreenReviewer::reviewScreen();
    EXPECT_EQ(display->rulesLeft(), 0u) << display->shown();
    EXPECT_EQ(blockSizes(), (Sizes{kBeep, charLength(row[42]), charLength(row[1]), kBeep, kBeep}));
}

TEST_F(Display, TheReviewerStartedFromTheEditorGivesTheDisplayBackToTheEditor) {
    std::cout << "Nome: " << std::flush;
    display->when({"Nome: ab", 8}, "FwinRt");
    display->when({"Nome: ab", 0}, "FwinRt");  // the reviewer, after Home
    display->when({"Nome: ab", 8}, "PassDots 3");
    keys("text ab\nbraille\nkey Ctrl+Alt+F9\nkey Home\nbraille\nkey Esc\nbraille\nkey Enter\n");
    std::string text;
    LineEditor::readLine(text);
    EXPECT_EQ(display->rulesLeft(), 0u) << display->shown();
    EXPECT_EQ(text, "abb");
}

TEST_F(Display, ABrlttyThatStopsAndComesBackIsTakenUpAgainWithinASecond) {
    std::cout << "Primeira linha\r\n" << std::flush;
    expectShown({"Primeira linha", -1});
    display->stopBrltty();
    // Without BRLTTY the program goes on, silently: it writes, and keys come at once.
    testing::internal::CaptureStderr();
    std::cout << "Segunda linha\r\n" << std::flush;
    keys("text a\n");
    EXPECT_EQ(AuCrt::readKeyCode(), 'a');
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(platform::braille::connected());

    const std::size_t before = display->frameCount();
    std::string why;
    ASSERT_TRUE(display->startBrltty(why)) << why;
    AuCrt::keyWaiting();
    EXPECT_FALSE(platform::braille::connected()) << "tried again within the same second";
    platform::sleepMs(1000);
    AuCrt::keyWaiting();
    EXPECT_TRUE(platform::braille::connected());
    expectShown({"Segunda linha", -1}, before);
}

// The program itself, started as a user starts it, once BRLTTY is up.
TEST_F(Display, TheProgramShowsItsQuestionsAndReadsTheDisplaysKeys) {
    AuBraille::stop();  // this process's own connection would hold the display
    const auto keysFile = testsupport::testFolder("nav") / "keys.txt";
    std::ofstream(keysFile) << "braille\nbraille\nkey Esc\n";
    display->when({kPrompt, 30}, "PassDots 1");
    display->when({kPrompt + " a", 31}, "FwinLt");
    testsupport::setEnv("AURIVA_KEYS", keysFile.string());
    pid_t pid = -1;
    char* argv[] = {const_cast<char*>(NAVIRA_PROGRAM), nullptr};
    ASSERT_EQ(posix_spawn(&pid, NAVIRA_PROGRAM, nullptr, nullptr, argv, environ), 0);
    const int exited = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    pollfd p{exited, POLLIN, 0};
    const bool ended = ::poll(&p, 1, 30000) > 0;
    if (!ended) ::kill(pid, SIGKILL);
    ::close(exited);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(ended);
    EXPECT_EQ(display->rulesLeft(), 0u) << display->shown();
    // Its last words stay on the display as the last line it wrote.
    expectShown({"Fim do gerador", -1});
}

// [BRAILLE] LINHA: N keeps the program off the display; S, or nothing, lets it on.
TEST_F(Display, TheLineSettingDecidesWhetherTheProgramTakesTheDisplay) {
    const struct {
        const char* ini;
        bool connects;
    } cases[] = {
        {"[BRAILLE]\nLINHA=N\n", false}, {"[BRAILLE]\nLINHA=nao\n", false}, {"[BRAILLE]\nLINHA=S\n", true},
        {"[BRAILLE]\nLINHA=\n", true},   {"", true},
    };
    for (const auto& c : cases) {
        platform::resetModules();
        testsupport::setEnv("BRLAPI_HOST", display->apiHost());
        writeIni(c.ini);
        AuCrt::initialize();
        AuCrt::clearScreen();
        EXPECT_EQ(platform::braille::connected(), c.connects) << c.ini;
    }
}

// No BRLTTY: nothing is said, nothing changes.
class NoDisplay : public fixture::Console {};

TEST_F(NoDisplay, WithoutBrlttyTheProgramSaysNothingAndReadsKeys) {
    platform::resetModules();
    writeIni("");
    testing::internal::CaptureStderr();
    AuCrt::initialize();
    std::cout << kPrompt << " \r\n" << std::flush;
    keys("text x\n");
    const std::uint8_t key = AuCrt::readKeyCode();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(key, 'x');
    EXPECT_FALSE(platform::braille::connected());
}

}  // namespace
