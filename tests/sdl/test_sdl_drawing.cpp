// Fonts and pixels: what the window's surface holds after each drawing call.
#include "SdlFixture.hpp"

#include <SDL.h>

#include <ostream>
#include <set>
#include <tuple>

using namespace sdlfix;

namespace platform {
// Both functions stand in the namespace of Rgb, where the test macros find them by
// argument-dependent lookup.
bool operator==(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
// The parts are bytes, which a stream would print as characters; as int a failed comparison shows
// 255,255,0.
void PrintTo(Rgb c, std::ostream* os) { *os << int(c.r) << "," << int(c.g) << "," << int(c.b); }
}  // namespace platform

namespace {

const Rgb kGreen{0, 255, 0}, kBlue{0, 0, 255}, kYellow{255, 255, 0}, kRed{255, 0, 0}, kWhite{255, 255, 255},
    kBlack{0, 0, 0};

}  // namespace

TEST(SdlFonts, FaceResolvedAmongMonospacedFaces) {
    ASSERT_TRUE(sdltest::active());
    struct Case {
        const char* face;
        int weight;
        const char* used;
        const char* file;
    };
    // Weight 700 selects the bold file, names match without regard to case, and an empty name gets
    // the same face as a missing one.
    const Case cases[] = {
        {"Lucida Console", 700, "DejaVu Sans Mono Bold", "DejaVuSansMono-Bold.ttf"},  // missing face
        {"DejaVu Sans", 400, "DejaVu Sans Mono", "DejaVuSansMono.ttf"},               // not monospaced
        {"DejaVu Sans Mono", 400, "DejaVu Sans Mono", "DejaVuSansMono.ttf"},
        {"dejavu sans mono", 700, "DejaVu Sans Mono Bold", "DejaVuSansMono-Bold.ttf"},
        {"", 700, "DejaVu Sans Mono Bold", "DejaVuSansMono-Bold.ttf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        Font f = createFont(c.face, 20, 0, c.weight);
        ASSERT_NE(f, 0u);
        EXPECT_EQ(fontFace(f), c.used);
        std::string file = sdltest::fontFile(f);
        // Only the file name is compared, since the folder depends on the system. Without a slash
        // rfind gives npos, and npos + 1 is 0, so the whole name is kept.
        EXPECT_EQ(file.substr(file.rfind('/') + 1), c.file);
        deleteFont(f);
    }
}

TEST(SdlFonts, MetricsFollowTheRequestedSize) {
    ASSERT_TRUE(sdltest::active());
    // Width 0 leaves the width to the font. Any other width must be met exactly, even 40 on a
    // height of 16.
    for (auto [height, width] : {std::pair{12, 0}, {20, 0}, {39, 24}, {28, 13}, {16, 40}}) {
        SCOPED_TRACE(std::to_string(height) + "x" + std::to_string(width));
        Font f = createFont("Lucida Console", height, width, 700);
        FontMetrics m = fontMetrics(f);
        EXPECT_EQ(m.height, height);
        if (width) EXPECT_EQ(m.averageWidth, width);
        else EXPECT_TRUE(m.averageWidth > height / 3 && m.averageWidth < height) << m.averageWidth;
        // No leading and no overhang: lines stacked at the font's height touch without a gap, and
        // a run is as wide as its cells.
        EXPECT_EQ(m.externalLeading, 0);
        EXPECT_EQ(m.overhang, 0);
        EXPECT_GT(m.ascent, height / 2);
        EXPECT_LE(m.ascent, height);
        deleteFont(f);
    }
}

class SdlDrawing : public SdlWindow {
protected:
    // Colours found in a rectangle.
    std::set<std::tuple<int, int, int>> colours(int l, int t, int r, int b) {
        // A set, so a test can ask which colours occur without knowing where. The right and bottom
        // edges are not included.
        std::set<std::tuple<int, int, int>> out;
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) {
                Rgb c = sdltest::pixel(win, x, y);
                out.insert({c.r, c.g, c.b});
            }
        return out;
    }
    // Counts the columns that have a bright pixel, judged by red alone, which is enough for white
    // on black. last receives the rightmost such column, or -1 if there is none.
    int inkColumns(int l, int t, int r, int b, int& last) {
        int n = 0;
        last = -1;
        for (int x = l; x < r; ++x)
            for (int y = t; y < b; ++y)
                if (sdltest::pixel(win, x, y).r > 128) {
                    ++n;
                    last = x;
                    // One bright pixel settles the column, so it is counted once.
                    break;
                }
        return n;
    }
};

TEST_F(SdlDrawing, RunCoversExactlyItsCells) {
    for (int width : {0, 13, 20, 7}) {
        SCOPED_TRACE(width);
        Font f = createFont("Lucida Console", 24, width, 700);
        int cw = fontMetrics(f).averageWidth;
        // Green marks what the run leaves untouched; neither of the text's colours, nor a blend of
        // them, equals it.
        fillRect(win, {0, 0, 400, 200}, kGreen);
        drawText(win, f, 10, 20, "MW|i", 4, kWhite, Rgb{1, 2, 3});
        // A run at y 20 with height 24 fills rows 20 to 43, so rows 19 and 44 must stay green.
        // Likewise for columns: with width 13 it fills 10 to 61, and 9 and 62 stay green.
        for (int y = 19; y <= 44; ++y) {
            bool inside = y >= 20 && y < 44;
            EXPECT_EQ(sdltest::pixel(win, 9, y), kGreen);
            EXPECT_EQ(sdltest::pixel(win, 10 + 4 * cw, y), kGreen);
            if (inside) {
                for (int x = 10; x < 10 + 4 * cw; ++x) ASSERT_FALSE(sdltest::pixel(win, x, y) == kGreen) << x << "," << y;
            } else {
                EXPECT_EQ(sdltest::pixel(win, 10, y), kGreen);
            }
        }
        deleteFont(f);
    }
}

TEST_F(SdlDrawing, GivenWidthStretchesTheGlyph) {
    Font natural = createFont("DejaVu Sans Mono", 30, 0, 700);
    int cw = fontMetrics(natural).averageWidth;
    Font wide = createFont("DejaVu Sans Mono", 30, 2 * cw, 700);
    fillRect(win, {0, 0, 400, 200}, kBlack);
    drawText(win, natural, 0, 0, "M", 1, kWhite, kBlack);
    drawText(win, wide, 0, 40, "M", 1, kWhite, kBlack);
    int lastNatural, lastWide;
    // Four cells are searched although one glyph was drawn, so that ink spilling out of its own
    // cell would be noticed.
    int n = inkColumns(0, 0, 4 * cw, 30, lastNatural);
    int w = inkColumns(0, 40, 4 * cw, 70, lastWide);
    EXPECT_LT(lastNatural, cw);
    EXPECT_GE(lastWide, cw + cw / 2);  // the ink reaches into the second half
    EXPECT_LT(lastWide, 2 * cw);
    // Twice the width gives twice the ink columns; the 3 pixels of tolerance cover rounding and
    // soft edges.
    EXPECT_NEAR(w, 2 * n, 3);
}

TEST_F(SdlDrawing, TextRunIsDrawnInItsColourPair) {
    Font f = createFont("Lucida Console", 24, 0, 700);
    int cw = fontMetrics(f).averageWidth;
    drawText(win, f, 0, 0, "AB", 2, kYellow, kBlue);
    auto seen = colours(0, 0, 2 * cw, 24);
    EXPECT_TRUE(seen.count({0, 0, 255}));
    EXPECT_TRUE(seen.count({255, 255, 0}));
    for (auto [r, g, b] : seen) {
        // Nothing but blends of the pair.
        EXPECT_EQ(r, g);
        // Yellow has 255 in red and green, blue has 255 in blue, so any mixture keeps red equal to
        // green and red + blue near 255, for example 128,128,127. The 1 allows for rounding.
        EXPECT_NEAR(r + b, 255, 1);
    }
    // A blank is the background alone, and bytes above 127 are glyphs of the code page.
    drawText(win, f, 0, 30, " \xE7\x80", 3, kYellow, kBlue);
    // The whole cell must be one colour, so a soft edge from the neighbouring glyph would fail
    // too.
    EXPECT_EQ(colours(0, 30, cw, 54), (std::set<std::tuple<int, int, int>>{{0, 0, 255}}));
    EXPECT_TRUE(colours(cw, 30, 2 * cw, 54).count({255, 255, 0}));
    EXPECT_TRUE(colours(2 * cw, 30, 3 * cw, 54).count({255, 255, 0}));
}

TEST_F(SdlDrawing, DrawingOutsideTheClientAreaIsClipped) {
    Font f = createFont("Lucida Console", 24, 0, 700);
    // Of this rectangle only columns and rows 0 to 9 lie in the window; of the next, columns 395
    // to 399 and rows 195 to 199.
    fillRect(win, {-50, -50, 10, 10}, kRed);
    fillRect(win, {395, 195, 1000, 1000}, kBlue);
    EXPECT_EQ(sdltest::pixel(win, 0, 0), kRed);
    EXPECT_EQ(sdltest::pixel(win, 9, 9), kRed);
    // Nothing has been drawn here yet, so this also shows that a new window starts out black.
    EXPECT_EQ(sdltest::pixel(win, 10, 10), kBlack);
    EXPECT_EQ(sdltest::pixel(win, 399, 199), kBlue);
    // The first text runs out at the right and bottom edges; the second lies wholly above the
    // window and must draw nothing.
    drawText(win, f, 390, 190, "XXXX", 4, kYellow, kBlue);
    drawText(win, f, -30, -100, "XXXX", 4, kYellow, kBlue);
    EXPECT_EQ(sdltest::pixel(win, 389, 190), kBlack);
    // The part of the source inside the window lands where it would have.
    copyPixels(win, {-20, -20, 30, 30}, 100, 100);
    // The move is by 120 in both directions, so source pixel (0, 0) lands on (120, 120) and the
    // red square covers 120 to 129. The source left of and above the window writes nothing, and
    // 119 stays black.
    EXPECT_EQ(sdltest::pixel(win, 119, 119), kBlack);
    EXPECT_EQ(sdltest::pixel(win, 120, 120), kRed);
    EXPECT_EQ(sdltest::pixel(win, 129, 129), kRed);
    EXPECT_EQ(sdltest::pixel(win, 130, 130), kBlack);
    copyPixels(win, {0, 0, 10, 10}, 395, -5);
    // Here the destination is clipped instead: (399, 4) comes from (4, 9), inside the red square.
    EXPECT_EQ(sdltest::pixel(win, 399, 4), kRed);
}

TEST_F(SdlDrawing, CopyPixelsMovesOverlappingAreas) {
    // Four bands of 10 rows, then the scroll's copy: rows 10..40 up by 10.
    const Rgb bands[] = {kRed, kGreen, kBlue, kYellow};
    for (int i = 0; i < 4; ++i) fillRect(win, {0, 10 * i, 100, 10 * i + 10}, bands[i]);
    copyPixels(win, {0, 10, 100, 40}, 0, 0);
    // Row 0 now holds old row 10, row 15 old row 25 and row 25 old row 35. Row 35 lies outside the
    // destination and keeps its yellow.
    EXPECT_EQ(sdltest::pixel(win, 50, 0), kGreen);
    EXPECT_EQ(sdltest::pixel(win, 50, 15), kBlue);
    EXPECT_EQ(sdltest::pixel(win, 50, 25), kYellow);
    EXPECT_EQ(sdltest::pixel(win, 50, 35), kYellow);
    // And the other way, down and to the right, over itself.
    copyPixels(win, {0, 0, 50, 20}, 10, 5);
    // Green now fills rows 0 to 9, blue 10 to 19 and yellow 20 to 39. Copying from the top row
    // down would write green from row 5 over row 10 before row 10 was read, and (20, 15) would
    // come out green.
    EXPECT_EQ(sdltest::pixel(win, 5, 10), kBlue);     // untouched
    EXPECT_EQ(sdltest::pixel(win, 10, 5), kGreen);    // from (0, 0)
    EXPECT_EQ(sdltest::pixel(win, 20, 10), kGreen);   // from (10, 5)
    EXPECT_EQ(sdltest::pixel(win, 20, 15), kBlue);    // from (10, 10), read before it was overwritten
    EXPECT_EQ(sdltest::pixel(win, 59, 24), kBlue);    // from (49, 19)
    EXPECT_EQ(sdltest::pixel(win, 60, 24), kYellow);  // untouched
}

TEST_F(SdlDrawing, SnapshotStretchedKeepsTheOldPicture) {
    fillRect(win, {0, 0, 50, 50}, kRed);
    fillRect(win, {50, 0, 100, 50}, kGreen);
    fillRect(win, {0, 50, 50, 100}, kBlue);
    fillRect(win, {50, 50, 100, 100}, kYellow);
    Snapshot s = takeSnapshot(win, 100, 100);
    fillRect(win, {0, 0, 400, 200}, kBlack);  // drawn after the snapshot: not in it
    stretchSnapshot(win, s, {25, 25, 75, 75}, {0, 0, 100, 100});
    // 50 source pixels become 100, a factor of 2. The colour border at 50 lands on (50 - 25) * 2 =
    // 50, and pixels 49 and 50 must be pure colours with no smoothing between them.
    EXPECT_EQ(sdltest::pixel(win, 0, 0), kRed);
    EXPECT_EQ(sdltest::pixel(win, 49, 49), kRed);
    EXPECT_EQ(sdltest::pixel(win, 50, 49), kGreen);
    EXPECT_EQ(sdltest::pixel(win, 99, 0), kGreen);
    EXPECT_EQ(sdltest::pixel(win, 0, 99), kBlue);
    EXPECT_EQ(sdltest::pixel(win, 99, 99), kYellow);
    EXPECT_EQ(sdltest::pixel(win, 100, 50), kBlack);  // outside the destination
    // A source reaching past the snapshot shows black there.
    stretchSnapshot(win, s, {50, 50, 150, 150}, {0, 0, 100, 100});
    // The scale is 1 here: (10, 10) shows snapshot pixel (60, 60), while (60, 60) would need (110,
    // 110), which is past its 100 by 100.
    EXPECT_EQ(sdltest::pixel(win, 10, 10), kYellow);
    EXPECT_EQ(sdltest::pixel(win, 60, 60), kBlack);
    freeSnapshot(s);
}

TEST_F(SdlDrawing, WindowGeometry) {
    Rect c = clientRect(win);
    EXPECT_EQ(c.right - c.left, 400);
    EXPECT_EQ(c.bottom - c.top, 200);
    Rect o = windowRect(win);
    // The window has no frame or caption in these metrics, so its outer width equals the client
    // width.
    EXPECT_EQ(o.right - o.left, 400);
    EXPECT_EQ(systemMetric(Metric::FrameWidth), 0);
    EXPECT_EQ(systemMetric(Metric::CaptionHeight), 0);
    Rect work = workArea();
    // The size of the screen is up to the video driver, so only a positive value is required.
    EXPECT_GT(work.right - work.left, 0);
    EXPECT_GT(systemMetric(Metric::ScreenWidth), 0);
}

TEST_F(SdlDrawing, ClipboardKeepsTheCodePage) {
    // SDL's clipboard holds UTF-8, so the text is converted on the way in and on the way back;
    // \x80, the euro sign, takes three bytes in between.
    const std::string text = "a\xE7\xE3o \x80 10";  // "ação € 10"
    ASSERT_TRUE(setClipboardText(text));
    std::string back;
    ASSERT_TRUE(getClipboardText(back));
    EXPECT_EQ(back, text);
}

namespace {
// What the window shows: its SDL surface, caret included.
Rgb shown(Window w, int x, int y) {
    // sdltest::pixel gives the picture without the caret, so the caret tests read SDL's own window
    // surface.
    SDL_Surface* s = SDL_GetWindowSurface(SDL_GetWindowFromID(sdltest::sdlWindowId(w)));
    // Without a surface of 4 bytes per pixel the result is a default Rgb, since the read below
    // assumes that size.
    if (!s || s->format->BytesPerPixel != 4) return {};
    // pitch is a row's length in bytes and may include padding, so the row step comes from it and
    // not from the window's width.
    Uint32 p = static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x];
    Rgb c;
    SDL_GetRGB(p, s->format, &c.r, &c.g, &c.b);
    return c;
}
}  // namespace

TEST_F(SdlDrawing, CaretIsASolidBarOverTheText) {
    fillRect(win, {0, 0, 400, 200}, kBlue);
    createCaret(win, 16, 2);
    setCaretPos(win, 10, 20);
    EXPECT_EQ(shown(win, 10, 20), kBlue);  // created hidden
    showCaret(win);
    EXPECT_EQ(shown(win, 10, 20), kYellow);  // blue inverted
    // The caret is 16 wide and 2 high, so from (10, 20) its last pixel is (25, 21); the next
    // column and the next row stay blue.
    EXPECT_EQ(shown(win, 25, 21), kYellow);
    EXPECT_EQ(shown(win, 26, 21), kBlue);
    EXPECT_EQ(shown(win, 10, 22), kBlue);
    EXPECT_EQ(sdltest::pixel(win, 10, 20), kBlue);  // not part of the picture itself
    setCaretPos(win, 100, 50);
    // Moving the caret gives the old place its colour back, because the picture below was never
    // changed.
    EXPECT_EQ(shown(win, 10, 20), kBlue);
    EXPECT_EQ(shown(win, 100, 50), kYellow);
    destroyCaret(win);
    EXPECT_EQ(shown(win, 100, 50), kBlue);
}

TEST_F(SdlDrawing, TitleInTheCodePage) {
    setWindowTitle(win, "Programa terminado \xE1");
    // SDL takes titles in UTF-8, so \xE1 from the code page must arrive as \xC3\xA1.
    EXPECT_STREQ(SDL_GetWindowTitle(SDL_GetWindowFromID(sdltest::sdlWindowId(win))), "Programa terminado \xC3\xA1");
}
