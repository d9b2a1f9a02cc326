// Writing, wrapping, scrolling, control bytes, painting and colours.
#include "test_aucrt_support.hpp"

using namespace aucrt_test;

class AuCrtScreen : public ConsoleTest {};
using platform::headless::clearDrawLog;

namespace {
// The default work area (1920 x 1040) sizes the font at 24 x 39 pixels.
constexpr int kW = 24, kH = 39;

void write(const std::string& s) { AuCrt::writeText(s); }
}  // namespace

TEST_F(AuCrtScreen, WrapIsDeferredUntilTheNextPrintableByte) {
    openConsole();
    write(std::string(80, 'x'));
    EXPECT_EQ(AuCrt::cursorColumn(), 81);
    EXPECT_EQ(AuCrt::cursorRow(), 1);
    write("y");
    EXPECT_EQ(AuCrt::cursorColumn(), 2);
    EXPECT_EQ(AuCrt::cursorRow(), 2);
    EXPECT_EQ(row(1), std::string(80, 'x'));
    EXPECT_EQ(row(2), "y");

    // On the last row the deferred wrap scrolls first.
    AuCrt::moveCursor(1, 25);
    write(std::string(80, 'z'));
    EXPECT_EQ(AuCrt::cursorRow(), 25);
    EXPECT_EQ(row(25), std::string(80, 'z'));
    write("w");
    EXPECT_EQ(row(24), std::string(80, 'z'));
    EXPECT_EQ(row(25), "w");
    EXPECT_EQ(row(1), "y");  // the old first row is gone
}

TEST_F(AuCrtScreen, LineFeedOnTheLastRowScrollsAndBlanksInTheCurrentAttribute) {
    openConsole();
    for (int r = 1; r <= 25; ++r) {
        AuCrt::moveCursor(1, r);
        write("row " + std::to_string(r));
    }
    AuCrt::currentAttr() = 0x4E;
    write("\n");
    EXPECT_EQ(row(1), "row 2");
    EXPECT_EQ(row(24), "row 25");
    EXPECT_EQ(row(25), "");
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(AuCrt::attrAt(c, 25), 0x4E) << c;
    EXPECT_EQ(AuCrt::attrAt(1, 24), 0x0F);
    EXPECT_EQ(AuCrt::cursorColumn(), 1);
    EXPECT_EQ(AuCrt::cursorRow(), 25);
}

TEST_F(AuCrtScreen, ControlBytes) {
    openConsole();
    write("\b");  // at column 1: nothing, not even a move to the row above
    EXPECT_EQ(AuCrt::cursorColumn(), 1);
    write("ab\tc\x01\x0b\x0c\x1b");
    EXPECT_EQ(row(1), "abc");
    EXPECT_EQ(AuCrt::cursorColumn(), 4);
    write("\b");
    EXPECT_EQ(row(1), "ab");
    EXPECT_EQ(AuCrt::cursorColumn(), 3);
    write("\x07");
    EXPECT_EQ(platform::headless::soundLog(), std::vector<std::string>{"beep"});
    write("q\nr");  // a line feed alone starts at the left edge
    EXPECT_EQ(row(2), "r");

    // A carriage return and text in the same call: the overwritten cells are
    // redrawn by that call, as one run from the left edge.
    AuCrt::moveCursor(1, 5);
    write("hello");
    clearDrawLog();
    write("\rJE");
    EXPECT_EQ(row(5), "JEllo");
    EXPECT_EQ(drawn("text"), std::vector<std::string>{"text 0 156 FFFFFF 000000 JEllo"});
}

TEST_F(AuCrtScreen, CursorIsClampedAndClearingBlanks) {
    openConsole();
    AuCrt::moveCursor(0, 0);
    EXPECT_EQ(AuCrt::cursorColumn(), 1);
    EXPECT_EQ(AuCrt::cursorRow(), 1);
    AuCrt::moveCursor(200, 200);
    EXPECT_EQ(AuCrt::cursorColumn(), 80);
    EXPECT_EQ(AuCrt::cursorRow(), 25);

    AuCrt::moveCursor(1, 3);
    write(std::string(80, 'k'));
    ASSERT_EQ(AuCrt::cursorColumn(), 81);
    AuCrt::clearToLineEnd();  // past the last column: nothing to blank
    EXPECT_EQ(row(3), std::string(80, 'k'));
    AuCrt::moveCursor(11, 3);
    AuCrt::currentAttr() = 0x20;
    AuCrt::clearToLineEnd();
    EXPECT_EQ(row(3), std::string(10, 'k'));
    EXPECT_EQ(AuCrt::attrAt(11, 3), 0x20);
    EXPECT_EQ(AuCrt::attrAt(10, 3), 0x0F);

    AuCrt::clearScreen();
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), "");
    EXPECT_EQ(AuCrt::attrAt(1, 1), 0x20);
    EXPECT_EQ(AuCrt::cursorColumn(), 1);
    EXPECT_EQ(AuCrt::cursorRow(), 1);
}

TEST_F(AuCrtScreen, PaintingDrawsRunsOfEqualAttributeInPaletteColours) {
    openConsole();
    write("ab");
    AuCrt::currentAttr() = 0x1E;
    write("cd");
    AuCrt::currentAttr() = 0x56;
    write("e");
    clearDrawLog();
    // Repaint the first row only (update rectangle of part of its cells).
    platform::Rect area{kW + 1, 0, 4 * kW + 1, kH};
    platform::invalidate(AuCrt::windowHandle(), &area, false);
    platform::updateWindow(AuCrt::windowHandle());
    EXPECT_EQ(drawn("text"), (std::vector<std::string>{
                                 "text 24 0 FFFFFF 000000 b",
                                 "text 48 0 FFFF00 0000FF cd",
                                 "text 96 0 442222 8E008E e",
                             }));
}

TEST_F(AuCrtScreen, PaletteAndBackground) {
    openConsole();
    const char* want[16] = {"000000", "0000FF", "00FF00", "00FFFF", "FF0000", "8E008E", "442222", "C0C0C0",
                            "808080", "8080FF", "80FF80", "80FFFF", "FF8080", "FF80FF", "FFFF00", "FFFFFF"};
    for (int n = 0; n < 16; ++n) {
        platform::Rgb c = AuCrt::cellColour(n);
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02X%02X%02X", c.r, c.g, c.b);
        EXPECT_STREQ(hex, want[n]) << n;
    }
    AuCrt::setBackground(0x13);  // only the low four bits count
    EXPECT_EQ(AuCrt::currentAttr(), 0x3F);
}

TEST_F(AuCrtScreen, ColoursFixedKeepTheBackground) {
    openConsole("[VIDEO]\nCORESFIXAS=sim\n");
    AuCrt::setBackground(4);
    EXPECT_EQ(AuCrt::currentAttr(), 0x0F);
}

TEST_F(AuCrtScreen, ColourMapAboveFifteenDrawsBlack) {
    openConsole("[VIDEO]\nTABCORES=4,20\nCORFUNDO=1\nCORLETRA=0\n");
    clearDrawLog();
    write("x");
    // Foreground nibble 0 maps to colour 4, background nibble 1 to "20".
    EXPECT_EQ(drawn("text"), std::vector<std::string>{"text 0 0 FF0000 000000 x"});
}

namespace {
struct ScrollCase {
    const char* ini;
    bool active;
    bool copies;
};
}  // namespace

TEST_F(AuCrtScreen, ScrollCopiesPixelsOnlyWhenSlowScrollIsSafe) {
    const ScrollCase cases[] = {
        {"[VIDEO]\nLENTO=S\n", true, true},
        {"[VIDEO]\nLENTO=N\n", true, false},
        {"[VIDEO]\nLENTO=S\n", false, false},  // another window is active
        // 25 rows of 41 pixels bring the bottom edge within 32 pixels of the
        // screen's bottom, where a taskbar may cover it.
        {"[VIDEO]\nLENTO=S\nALTURALETRA=41\n", true, false},
        {"[VIDEO]\nLENTO=S\nALTURALETRA=40\n", true, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.ini) + (k.active ? " active" : " inactive"));
        ASSERT_EXIT(
            {
                openConsole(k.ini);
                platform::headless::setActive(k.active);
                AuCrt::moveCursor(1, 25);
                AuCrt::currentAttr() = 0x2F;
                clearDrawLog();
                write("\n");
                auto copies = drawn("copy");
                auto fills = drawn("fill");
                auto texts = drawn("text");
                int h = AuCrt::settings().fontHeight;
                bool ok;
                if (k.copies) {
                    ok = copies == std::vector<std::string>{"copy 0 " + std::to_string(h) + " 1920 " +
                                                            std::to_string(25 * h) + " 0 0"} &&
                         fills == std::vector<std::string>{"fill 0 " + std::to_string(24 * h) + " 1920 " +
                                                           std::to_string(25 * h) + " 00FF00"} &&
                         texts.empty();
                } else {
                    // The whole client is repainted at once: all 25 rows.
                    ok = copies.empty() && fills.empty() && texts.size() == 25;
                }
                std::exit(ok ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(AuCrtScreen, CaretUnderlinesTheCursorCellWhileAKeyIsAwaited) {
    openConsole();
    write("abc");
    clearDrawLog();
    platform::headless::addScript("text k\n");
    EXPECT_EQ(AuCrt::readKeyCode(), 'k');
    auto caret = drawn("caret");
    // 24 pixels wide, 2 high, at the font's baseline (ascent 31).
    EXPECT_EQ(caret, (std::vector<std::string>{"caret create 24 2", "caret 72 31", "caret show", "caret destroy"}));
}
