// The window's settings as the settings file gives them, and the magnifier.
#include "test_aucrt_support.hpp"

using namespace aucrt_test;

// Opens the console with small settings files and checks the values it takes from them, then the
// magnifier that one of those values controls. Most cases run in a child process of their own
// through ASSERT_EXIT, because each needs a console opened afresh. The child compares the values
// itself and reports with exit code 0 or 1. An absent key and a key without a value are separate
// cases and can give different results. What the window does is read from the draw log.
class AuCrtSettings : public ConsoleTest {};
class AuCrtMagnifier : public ConsoleTest {};

namespace {

std::vector<int> colourMap() {
    // Copies the plain array into a vector so that whole tables can be compared with ==.
    const auto& s = AuCrt::settings();
    return std::vector<int>(s.colourMap, s.colourMap + 16);
}

const std::vector<int> kIdentity = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

}  // namespace

TEST_F(AuCrtSettings, DefaultsWithoutASettingsFile) {
    // No settings file anywhere: not in the Windows folder, the user's
    // folder or the installation.
    std::string empty = useSettings("");
    std::filesystem::remove(empty + "/AURIVA.INI");
    ::setenv("AURIVA_HOME", empty.c_str(), 1);
    ::setenv("HOME", empty.c_str(), 1);
    // The file must be gone and both folders redirected before this call, or a settings file on
    // the machine could supply the values.
    AuCrt::ensureWindow();
    AuCrt::pumpAllMessages();
    const auto& s = AuCrt::settings();
    EXPECT_EQ(colourMap(), kIdentity);
    EXPECT_FALSE(s.coloursFixed);
    EXPECT_FALSE(s.blitScroll);
    EXPECT_EQ(AuCrt::currentAttr(), 0x0F);
    EXPECT_EQ(AuCrt::brailleMode(), 0);
    EXPECT_EQ(s.magnifyFactor, 2);
    EXPECT_EQ(s.fontFace, "Lucida Console");
    EXPECT_EQ(s.fontWeight, 700);
    // 1920 pixels over 80 columns are 24.
    EXPECT_EQ(s.fontWidth, 24);  // from the 1920 x 1040 work area
    EXPECT_EQ(s.fontHeight, 39);
    EXPECT_FALSE(s.startMaximized);
    EXPECT_EQ(drawn("show"), std::vector<std::string>{"show normal"});
    EXPECT_TRUE(tones().empty());
}

TEST_F(AuCrtSettings, ColourTable) {
    // Values fill the slots from 0 on, and the slots not reached keep their own number. Only the
    // low eight bits count, so -1 becomes 255 and 256 becomes 0. In "3,x,7" the x stores 0 and
    // ends the reading, so slot 2 stays 2. A 17th value is ignored, since there are 16 slots.
    const struct {
        const char* value;
        std::vector<int> first;  // the slots that differ from the identity
    } cases[] = {
        {"4,1", {4, 1}},
        {"5, 6, 7", {5, 6}},  // "6," does not convert: the table stops there
        {" 9,8", {9, 8}},
        {"3,x,7", {3, 0}},
        {"-1,256,17", {255, 0, 17}},
        {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,0,9", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0}},
        {"", {}},  // present but empty: no value
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.value);
        // The comparison happens in the child, so a failure shows here only as exit code 1;
        // SCOPED_TRACE names the value that caused it.
        ASSERT_EXIT(
            {
                openConsole(std::string("[VIDEO]\nTABCORES=") + k.value + "\n");
                auto want = kIdentity;
                std::copy(k.first.begin(), k.first.end(), want.begin());
                std::exit(colourMap() == want ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

namespace {
struct AttrCase {
    const char* ini;
    int attr;
};
}  // namespace

TEST_F(AuCrtSettings, StartColours) {
    // The attribute is background * 16 + foreground, so 1 and 14 give 0x1E, and a foreground of 20
    // alone gives 0x14. Digits before other text count: "3x" is 3. An absent CORLETRA is 15 but an
    // empty one 7. With background -1 and foreground 15 the sum is -1, whose low byte is 0xFF.
    const AttrCase cases[] = {
        {"CORFUNDO=1\nCORLETRA=14\n", 0x1E},
        {"CORLETRA=\n", 0x07},           // present but empty: the start value 7
        {"CORFUNDO=\nCORLETRA=\n", 0x07},
        {"CORLETRA=20\n", 0x14},         // a foreground above 15 reaches the background
        {"CORFUNDO=3x\nCORLETRA=12 \n", 0x3C},
        {"CORFUNDO=-1\n", 0xFF},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.ini);
        ASSERT_EXIT(
            {
                openConsole(std::string("[VIDEO]\n") + k.ini);
                std::exit(AuCrt::currentAttr() == k.attr ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

namespace {
struct SettingsCase {
    const char* ini;
    int workWidth, workHeight;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    bool (*check)(const AuCrt::Settings&);
};
}  // namespace

TEST_F(AuCrtSettings, SwitchesZoomAndFont) {
    // Switches go by the first letter, in either case. AMPLIF uses its first digit modulo 8, so 35
    // gives 3, 9 gives 1 and 8 gives 0. An empty PESOLETRA is weight 0, not the 700 of an absent
    // one, while an empty FONTE keeps the default face. The automatic width is the work area over
    // 80 columns, rounded: 1024 / 80 = 12.8 gives 13 and 1366 / 80 = 17.075 gives 17.
    const SettingsCase cases[] = {
        {"[VIDEO]\nCORESFIXAS=s\nLENTO=Sim\n", 1920, 1040, [](const AuCrt::Settings& s) { return s.coloursFixed && s.blitScroll; }},
        {"[VIDEO]\nCORESFIXAS=N\nLENTO=x\n", 1920, 1040, [](const AuCrt::Settings& s) { return !s.coloursFixed && !s.blitScroll; }},
        {"[VIDEO]\nAMPLIF=35\n", 1920, 1040, [](const AuCrt::Settings& s) { return s.magnifyFactor == 3; }},
        {"[VIDEO]\nAMPLIF=9\n", 1920, 1040, [](const AuCrt::Settings& s) { return s.magnifyFactor == 1; }},
        {"[VIDEO]\nAMPLIF=8\n", 1920, 1040, [](const AuCrt::Settings& s) { return s.magnifyFactor == 0; }},
        {"[VIDEO]\nAMPLIF=\n", 1920, 1040, [](const AuCrt::Settings& s) { return s.magnifyFactor == 2; }},
        {"[VIDEO]\nFONTE=Courier New\nPESOLETRA=400\n", 1920, 1040,
         [](const AuCrt::Settings& s) { return s.fontFace == "Courier New" && s.fontWeight == 400; }},
        {"[VIDEO]\nFONTE=\nPESOLETRA=\n", 1920, 1040,
         [](const AuCrt::Settings& s) { return s.fontFace == "Lucida Console" && s.fontWeight == 0; }},
        {"[VIDEO]\nLARGURALETRA=10\nALTURALETRA=20\n", 1920, 1040,
         [](const AuCrt::Settings& s) { return s.fontWidth == 10 && s.fontHeight == 20; }},
        {"", 1024, 734, [](const AuCrt::Settings& s) { return s.fontWidth == 13 && s.fontHeight == 28; }},
        {"", 1366, 728, [](const AuCrt::Settings& s) { return s.fontWidth == 17 && s.fontHeight == 27; }},
        {"[VIDEO]\nLARGURALETRA=\nALTURALETRA=\n", 800, 600,
         [](const AuCrt::Settings& s) { return s.fontWidth == 10 && s.fontHeight == 22; }},
        {"[VIDEO]\nCANTOTELA=NAO\n", 1920, 1040, [](const AuCrt::Settings& s) { return s.startMaximized; }},
        {"[VIDEO]\nCANTOTELA=sim\n", 1920, 1040, [](const AuCrt::Settings& s) { return !s.startMaximized; }},
        {"[VIDEO]\nCANTOTELA=\n", 1920, 1040, [](const AuCrt::Settings& s) { return !s.startMaximized; }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.ini);
        ASSERT_EXIT(
            {
                platform::headless::setWorkArea(k.workWidth, k.workHeight);
                openConsole(k.ini);
                std::exit(k.check(AuCrt::settings()) ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(AuCrtSettings, MaximizedWindowAndFontInUse) {
    openConsole("[VIDEO]\nCANTOTELA=N\nALTURALETRA=20\nLARGURALETRA=11\n");
    EXPECT_EQ(drawn("show"), std::vector<std::string>{"show maximized"});
    // Two separate writes give y a draw entry of its own, whose left edge of 11 shows the width of
    // one cell.
    AuCrt::writeText("x");
    AuCrt::writeText("y");
    // Cells are as wide as the font's average character.
    EXPECT_EQ(drawn("text").back(), "text 11 0 FFFFFF 000000 y");
}

TEST_F(AuCrtSettings, BrailleModeFromTheFirstCharacter) {
    // Only the first character counts, so "21" is mode 2. The digits 1 and 7 both give mode 1,
    // while 4 and an empty value leave braille off.
    const struct {
        const char* value;
        int mode;
    } cases[] = {{"2", 2}, {"1", 1}, {"7", 1}, {"4", 0}, {"", 0}, {"21", 2}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.value);
        ASSERT_EXIT(
            {
                openConsole(std::string("[BRAILLE]\nMODO=") + k.value + "\n");
                std::exit(AuCrt::brailleMode() == k.mode ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// ---------------------------------------------------------------- magnifier

TEST_F(AuCrtMagnifier, ZoomsIntoASnapshotAroundTheMouse) {
    openConsole();
    AuCrt::writeText("lupa");
    platform::headless::clearDrawLog();
    // The second rclick comes while the button is already down and must add neither a snapshot nor
    // a stretch.
    deliver("rclick 100 50\nmouse 1000 600\nrclick 5 5\n");
    // The snapshot has the window's outer size at creation: 8 + 80 x 24 by
    // 8 + 23 + 25 x 39.
    EXPECT_EQ(drawn("snapshot"), std::vector<std::string>{"snapshot 1928 1006"});
    // The first four numbers are the left, top, right and bottom of the source area. With factor 2
    // the mouse at 100, 50 gives the corner 100 - 100 / 2 = 50 and 50 - 50 / 2 = 25, and the area
    // is 1928 / 2 = 964 by 1006 / 2 = 503, so it ends at 1014 and 528.
    EXPECT_EQ(drawn("stretch"), (std::vector<std::string>{
                                    "stretch 50 25 1014 528 0 0 1928 1006",
                                    "stretch 500 300 1464 803 0 0 1928 1006",
                                }));
    EXPECT_TRUE(drawn("text").empty());  // the picture stays while the button is down
    deliver("rrelease\n");
    AuCrt::pumpAllMessages();
    auto texts = drawn("text");
    ASSERT_FALSE(texts.empty());
    // Letting go repaints the text over the picture, the whole row of 80 cells with its blanks.
    EXPECT_EQ(texts.front(), "text 0 0 FFFFFF 000000 lupa" + std::string(76, ' '));
    deliver("mouse 10 10\n");  // idle again: moves do nothing
    EXPECT_EQ(drawn("stretch").size(), 2u);
}

TEST_F(AuCrtMagnifier, FactorsOneToSevenAndZero) {
    // With factor 3 and the mouse at 700, 351 the corner is 700 - 233 = 467 and 351 - 117 = 234,
    // and the area is 642 by 335, each division rounded down. Factor 1 makes the corner 0, 0 and
    // the area the whole snapshot, which is also what a factor of 0 must show.
    const struct {
        const char* amplif;
        const char* stretch;
    } cases[] = {
        {"3", "stretch 467 234 1109 569 0 0 1928 1006"},
        {"7", "stretch 600 301 875 444 0 0 1928 1006"},
        {"1", "stretch 0 0 1928 1006 0 0 1928 1006"},
        // A zero zoom ("8") shows the picture as it is instead of dividing by zero.
        {"8", "stretch 0 0 1928 1006 0 0 1928 1006"},
        {"0", "stretch 0 0 1928 1006 0 0 1928 1006"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.amplif);
        ASSERT_EXIT(
            {
                openConsole(std::string("[VIDEO]\nAMPLIF=") + k.amplif + "\n");
                deliver("rclick 700 351\n");
                auto s = drawn("stretch");
                std::exit(s == std::vector<std::string>{k.stretch} ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}
