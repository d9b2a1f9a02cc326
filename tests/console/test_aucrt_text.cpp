// The standard streams in the window, line input, clipboard, clock and the
// end of the program.
#include "test_aucrt_support.hpp"

#include <cstring>
#include <iostream>

using namespace aucrt_test;

class AuCrtText : public ConsoleTest {};

TEST_F(AuCrtText, WritesToStandardOutputShowAtOnce) {
    useSettings("");
    AuCrt::initialize();
    std::cout << "abc";
    EXPECT_TRUE(AuCrt::windowCreated());
    EXPECT_EQ(row(1), "abc");
    EXPECT_EQ(AuCrt::cursorColumn(), 4);
    // Longer than the 128-byte buffer, with a line end and Windows-1252 bytes.
    std::string longer(150, 'm');
    std::cout << longer << std::endl << "\xE7\xE3o " << 42;
    EXPECT_EQ(row(1), "abc" + std::string(77, 'm'));
    EXPECT_EQ(row(2), std::string(73, 'm'));
    EXPECT_EQ(row(3), "\xE7\xE3o 42");
}

TEST_F(AuCrtText, OutputHandlesWindowMessages) {
    useSettings("");
    AuCrt::initialize();
    std::cout << "x";
    platform::postMessage(AuCrt::windowHandle(), platform::WM_CHAR, 'k');
    std::cout << "y";
    // The message was handled by the write, before anyone asked for keys.
    platform::postMessage(AuCrt::windowHandle(), platform::WM_CLOSE);
    std::cout << "";  // nothing to hand over: no pumping
    std::cout.flush();
    EXPECT_EQ(row(1), "xy");
    // The close request is still queued; handle the key only.
    platform::Message m;
    ASSERT_TRUE(platform::peekMessage(m));
    EXPECT_EQ(m.message, platform::WM_CLOSE);
    EXPECT_EQ(drainKeys(), std::vector<int>{'k'});
}

TEST_F(AuCrtText, ReadLineWithBackspaceAndF1) {
    openConsole();
    platform::headless::addScript("text x\nkey Backspace\ntext y\nkey F1\nkey Enter\n");
    char buffer[128];
    int n = AuCrt::readLineRaw(buffer, sizeof buffer);
    // F1 is 0 and 59: the 0 is dropped, the 59 is a semicolon.
    EXPECT_EQ(std::string(buffer, n), "y;\r\n");
    EXPECT_EQ(row(1), "y;");
    EXPECT_EQ(AuCrt::cursorRow(), 2);
    EXPECT_EQ(AuCrt::cursorColumn(), 1);
}

TEST_F(AuCrtText, ReadLineStopsStoringAtSizeMinusTwo) {
    openConsole();
    // Typed in pieces: one line of the script arrives at once, and the key
    // queue holds 64 bytes.
    std::string script;
    for (int i = 0; i < 13; ++i) script += "text " + std::string(10, 'q') + "\n";
    platform::headless::addScript(script + "key Backspace\ntext r\nkey Enter\n");
    char buffer[128];
    int n = AuCrt::readLineRaw(buffer, sizeof buffer);
    EXPECT_EQ(n, 128);
    EXPECT_EQ(std::string(buffer, n), std::string(125, 'q') + "r\r\n");
    EXPECT_EQ(row(1), std::string(80, 'q'));
    EXPECT_EQ(row(2), std::string(45, 'q') + "r");

    // A buffer with no room for the text keeps what fits of the line end.
    platform::headless::addScript("text ab\nkey Enter\n");
    char one[2] = {'-', '-'};
    EXPECT_EQ(AuCrt::readLineRaw(one, 1), 1);
    EXPECT_EQ(one[0], '\r');
    EXPECT_EQ(one[1], '-');
}

TEST_F(AuCrtText, StandardInputReadsTypedLines) {
    useSettings("");
    AuCrt::initialize();
    platform::headless::addScript("text primeira\nkey Enter\ntext 12 s\xC3\xA3o\nkey Enter\n");
    std::string line;
    ASSERT_TRUE(std::getline(std::cin, line));
    EXPECT_EQ(line, "primeira");
    int number = 0;
    std::cin >> number >> line;
    EXPECT_EQ(number, 12);
    EXPECT_EQ(line, "s\xE3o");
    EXPECT_EQ(row(1), "primeira");
    EXPECT_EQ(row(2), "12 s\xE3o");
}

TEST_F(AuCrtText, Clipboard) {
    openConsole();
    AuCrt::copyToClipboard(std::string("corta\0aqui", 10));
    std::string got;
    ASSERT_TRUE(platform::getClipboardText(got));
    EXPECT_EQ(got, "corta");

    AuCrt::copyToClipboard(std::string(300, 'p'));
    char buffer[100];
    ASSERT_TRUE(AuCrt::pasteFromClipboard(buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), std::string(99, 'p'));

    AuCrt::copyToClipboard("curto");
    ASSERT_TRUE(AuCrt::pasteFromClipboard(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "curto");

    platform::headless::setClipboardBusy(true);
    AuCrt::copyToClipboard("perdido");  // busy: nothing happens
    std::strcpy(buffer, "antes");
    EXPECT_FALSE(AuCrt::pasteFromClipboard(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "antes");
    platform::headless::setClipboardBusy(false);
    ASSERT_TRUE(platform::getClipboardText(got));
    EXPECT_EQ(got, "curto");
    EXPECT_FALSE(AuCrt::pasteFromClipboard(buffer, 0));

    AuCrt::copyToClipboard("");
    ASSERT_TRUE(AuCrt::pasteFromClipboard(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");
}

TEST_F(AuCrtText, DateAndTimeParts) {
    ::setenv("AURIVA_CLOCK", "2026-12-20T23:59:58", 1);  // a Sunday
    std::uint16_t y, mo, d, wd, h, mi, s, cs;
    AuCrt::getDateParts(y, mo, d, wd);
    EXPECT_EQ(y, 2026);
    EXPECT_EQ(mo, 12);
    EXPECT_EQ(d, 20);
    EXPECT_EQ(wd, 0);
    platform::sleepMs(1239);
    AuCrt::getTimeParts(h, mi, s, cs);
    EXPECT_EQ(h, 23);
    EXPECT_EQ(mi, 59);
    EXPECT_EQ(s, 59);
    EXPECT_EQ(cs, 23);
    platform::sleepMs(1000);
    AuCrt::getDateParts(y, mo, d, wd);
    EXPECT_EQ(d, 21);
    EXPECT_EQ(wd, 1);
}

TEST_F(AuCrtText, ExitHandlerRetitlesAndLetsTheDesktopHaveTheWindow) {
    useSettings("");
    AuCrt::initialize();
    std::cout << "fim";
    platform::Window w = AuCrt::windowHandle();
    EXPECT_NE(platform::windowTitle(w).find("aucrt_tests"), std::string::npos);
    AuCrt::consoleExitHandler();
    EXPECT_EQ(platform::windowTitle(w), "Programa terminado");
    // The console no longer takes keys; Ctrl+Break no longer aborts.
    platform::postMessage(w, platform::WM_KEYDOWN, platform::VK_CANCEL);
    platform::postMessage(w, platform::WM_CHAR, 'z');
    AuCrt::pumpAllMessages();
    EXPECT_FALSE(AuCrt::keyWaiting());
    EXPECT_EQ(row(1), "fim");
}

TEST_F(AuCrtText, ClosingKeepsTheFinalScreenForTheDump) {
    std::string dump = useSettings("") + "/screen.txt";
    std::filesystem::remove(dump);
    EXPECT_EXIT(
        {
            ::setenv("AURIVA_SCREEN", dump.c_str(), 1);
            AuCrt::initialize();
            std::cout << "linha final" << std::endl << "\xE9";
            AuCrt::closeConsole();
        },
        ::testing::ExitedWithCode(0), "");
    std::ifstream in(dump);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(first, "linha final");
    EXPECT_EQ(second, "\xC3\xA9");
}
