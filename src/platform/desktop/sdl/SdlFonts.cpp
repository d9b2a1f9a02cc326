/*
 * Finds a monospaced system font through fontconfig, opens it with SDL_ttf and turns single code
 * page 1252 bytes into alpha bitmaps of one fixed cell size. A worker thread can load fontconfig
 * ahead of time, and opening a font first joins that worker. Opening tries the requested face,
 * then the fallback family, then a fixed path, and settles the cell's height, ascent and width.
 * Glyphs are drawn on first request, fitted to that cell and kept for later calls.
 */
#include "SdlFonts.hpp"

#include "platform/base/ModuleState.hpp"
#include "platform/base/Names.hpp"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <mutex>

namespace platform::sdl {

namespace {

// The weight is on fontconfig's own scale, not the 100 to 900 scale callers pass in; `index` picks
// a face inside a file that holds several.
struct Match {
    std::string file, family, style;
    std::vector<std::string> families;
    int index = 0, weight = FC_WEIGHT_REGULAR;
};

using platform::names::lowerAscii;

// Fontconfig answers with its nearest font even when the family is not installed, so success here
// does not mean the family was found; callers check with namesFamily. Families are appended to
// `m`, which must therefore come in fresh.
bool fcMatch(const std::string& family, int weight, Match& m) {
    // Once a process, and kept across resets on purpose: fontconfig only
    // holds the system's font list, which no backend changes, and SDL can
    // be quit and started again without it.
    static const bool ready = [] {
        if (!FcInit()) return false;
        std::atexit(FcFini);  // fontconfig's caches go back before the leak check
        return true;
    }();
    if (!ready) return false;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pat, FC_SPACING, FC_MONO);
    FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight > 0 ? weight : 400));
    FcPatternAddInteger(pat, FC_SLANT, FC_SLANT_ROMAN);
    // Both substitutions must precede FcFontMatch: the first applies the configured rules and
    // aliases, the second fills in whatever the pattern still leaves open.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* font = FcFontMatch(nullptr, pat, &res);
    FcPatternDestroy(pat);
    if (!font) return false;
    FcChar8* s = nullptr;
    bool ok = FcPatternGetString(font, FC_FILE, 0, &s) == FcResultMatch;
    // The string belongs to the pattern, so it is copied before the pattern is destroyed.
    if (ok) m.file = reinterpret_cast<char*>(s);
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &s) == FcResultMatch; ++i)
        m.families.push_back(reinterpret_cast<char*>(s));
    if (!m.families.empty()) m.family = m.families[0];
    if (FcPatternGetString(font, FC_STYLE, 0, &s) == FcResultMatch) m.style = reinterpret_cast<char*>(s);
    FcPatternGetInteger(font, FC_INDEX, 0, &m.index);
    FcPatternGetInteger(font, FC_WEIGHT, 0, &m.weight);
    FcPatternDestroy(font);
    return ok;
}

bool namesFamily(const Match& m, const std::string& want) {
    std::string w = lowerAscii(want);
    // Generic names accept whatever font fontconfig chose.
    if (w == "monospace" || w == "mono") return true;
    for (auto& f : m.families)
        if (lowerAscii(f) == w) return true;
    return false;
}

// ptsize whose line height fits in `height` pixels, as large as possible.
int fitSize(TTF_Font* f, int height) {
    // Counts down, so the first size that fits is the largest one not above `height`. If sizes 16,
    // 15 and 14 give lines of 19, 18 and 17 pixels and 13 gives 16, a height of 16 yields 13.
    int pt = std::max(1, height);
    while (pt > 1) {
        if (TTF_SetFontSize(f, pt) == 0 && TTF_FontHeight(f) <= height) return pt;
        --pt;
    }
    TTF_SetFontSize(f, 1);
    return 1;
}

}  // namespace

namespace {

struct Preparation {
    std::thread worker;
    ~Preparation() {
        // Destroying a std::thread that is still joinable would terminate the program.
        if (worker.joinable()) worker.join();
    }
};
Preparation& preparation() { return moduleState<Preparation>(resetFontPreparation); }

void fontsPrepared() {
    Preparation& p = preparation();
    if (p.worker.joinable()) p.worker.join();
}

}  // namespace

void prepareFonts() {
    Preparation& p = preparation();
    // Assigning over a joinable thread would terminate the program, so an unjoined worker is left
    // in place.
    if (p.worker.joinable()) return;
    // A program that ends before it opens a font still waits for the worker.
    static std::once_flag atExit;
    std::call_once(atExit, [] {
        std::atexit([] {
            if (stateSlot<Preparation>().load(std::memory_order_acquire)) fontsPrepared();
        });
    });
    p.worker = std::thread([] { FcInit(); });
}

void resetFontPreparation() { renewState<Preparation>(); }

CellFont::~CellFont() {
    if (ttf_) TTF_CloseFont(ttf_);
}

std::unique_ptr<CellFont> CellFont::open(const std::string& face, int height, int width, int weight) {
    fontsPrepared();
    if (!TTF_WasInit() && TTF_Init() != 0) return nullptr;
    bool bold = weight >= 600;
    std::string want = cp1252ToUtf8(face);

    // The requested face counts only when it exists and is monospaced.
    TTF_Font* ttf = nullptr;
    Match m;
    if (!want.empty() && fcMatch(want, weight, m) && namesFamily(m, want)) {
        // Size 16 is provisional; the height handling below replaces it.
        ttf = TTF_OpenFontIndex(m.file.c_str(), 16, m.index);
        if (ttf && !TTF_FontFaceIsFixedWidth(ttf)) {
            TTF_CloseFont(ttf);
            ttf = nullptr;
        }
    }
    if (!ttf) {
        // Drops the families of the failed attempt, which would otherwise stay first in the list
        // and be taken for the new font's name.
        m = Match{};
        if (fcMatch(kFallbackFamily, bold ? 700 : 400, m) && namesFamily(m, kFallbackFamily))
            ttf = TTF_OpenFontIndex(m.file.c_str(), 16, m.index);
    }
    if (!ttf) {
        // fontconfig without its configuration: the font of fonts-dejavu-core.
        m = Match{};
        m.family = kFallbackFamily;
        m.style = bold ? "Bold" : "Book";
        m.weight = bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
        m.file = bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"
                      : "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
        ttf = TTF_OpenFont(m.file.c_str(), 16);
    }
    if (!ttf) return nullptr;

    std::unique_ptr<CellFont> f(new CellFont);
    f->ttf_ = ttf;
    f->file_ = m.file;
    f->face_ = m.family;
    std::string st = lowerAscii(m.style);
    if (!m.style.empty() && st != "regular" && st != "book" && st != "normal") f->face_ += " " + m.style;
    // A bold request that found only a lighter file gets its bold synthesised.
    if (bold && m.weight < FC_WEIGHT_DEMIBOLD) TTF_SetFontStyle(ttf, TTF_STYLE_BOLD);

    // A positive height is the whole line and stays the cell height even if the font comes out
    // shorter. A negative one is the font size itself: -16 sets size 16, and the cell takes the
    // line height that results.
    if (height >= 0) {
        f->height_ = height > 0 ? height : 16;  // 0: the desktop's usual size
        fitSize(ttf, f->height_);
    } else {
        TTF_SetFontSize(ttf, -height);
        f->height_ = TTF_FontHeight(ttf);
    }
    f->ascent_ = std::min(f->height_, TTF_FontAscent(ttf));
    int adv = 0;
    if (TTF_GlyphMetrics32(ttf, 'M', nullptr, nullptr, nullptr, nullptr, &adv) != 0 || adv <= 0)
        adv = std::max(1, f->height_ / 2);
    f->naturalWidth_ = adv;
    // Only the magnitude of a width counts, so -8 and 8 both give 8; zero keeps the font's own
    // advance.
    f->cellWidth_ = width != 0 ? std::abs(width) : adv;
    return f;
}

FontMetrics CellFont::metrics() const {
    FontMetrics m;
    m.averageWidth = cellWidth_;
    m.height = height_;
    m.externalLeading = 0;
    m.ascent = ascent_;
    m.overhang = 0;
    return m;
}

const std::uint8_t* CellFont::glyph(unsigned char byte) {
    auto& g = glyphs_[byte];
    // An empty vector means not drawn yet. Blank glyphs are stored as a full cell of zeros, so
    // they are not drawn again.
    if (g.empty()) {
        render(byte, g);
        blank_[byte] = std::all_of(g.begin(), g.end(), [](std::uint8_t a) { return a == 0; });
    }
    return g.data();
}

void CellFont::render(unsigned char byte, std::vector<std::uint8_t>& out) {
    const int W = cellWidth_, H = height_;
    // Zeroed first, so each early return below leaves a valid blank cell.
    out.assign(static_cast<std::size_t>(W) * H, 0);
    if (byte <= 32 || byte == 127 || byte == 0xA0) return;
    std::string text = cp1252ToUtf8(std::string(1, static_cast<char>(byte)));
    if (text.empty() || static_cast<unsigned char>(text[0]) < 32) return;
    if (text.size() == 2 && static_cast<unsigned char>(text[0]) == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0)
        return;  // the code page's unassigned bytes
    SDL_Surface* s = TTF_RenderUTF8_Blended(ttf_, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) return;
    // A known pixel layout puts coverage in the top byte, where `alpha` reads it.
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (!c) return;
    SDL_LockSurface(c);
    auto alpha = [&](int x, int y) -> float {
        // Columns outside the surface count as transparent, which lets the resampling reach past
        // the glyph's edges.
        if (x < 0 || x >= c->w) return 0.f;
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(c->pixels) + y * c->pitch);
        return static_cast<float>(row[x] >> 24);
    };
    int rows = std::min(H, c->h);
    // The glyph's natural advance is stretched (or squeezed) onto the cell.
    double scale = static_cast<double>(naturalWidth_) / W;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < W; ++x) {
            float v;
            if (naturalWidth_ == W) {
                v = alpha(x, y);
            } else if (scale < 1.0) {
                // Maps pixel centres. With a natural width of 8 and a cell of 16, x = 0 gives
                // -0.25, so x0 is -1 and t is 0.75: three quarters of column 0. A plain cast
                // instead of floor would give x0 = 0.
                double sx = (x + 0.5) * scale - 0.5;
                int x0 = static_cast<int>(std::floor(sx));
                double t = sx - x0;
                v = static_cast<float>(alpha(x0, y) * (1 - t) + alpha(x0 + 1, y) * t);
            } else {
                // Squeezing: average the source pixels the cell pixel covers.
                double a = x * scale, b = (x + 1) * scale, sum = 0;
                // With a natural width of 12 and a cell of 8, x = 1 covers 1.5 to 3.0: half of
                // column 1 and all of column 2, divided by 1.5.
                for (int sx = static_cast<int>(a); sx < b; ++sx) {
                    double lo = std::max<double>(sx, a), hi = std::min<double>(sx + 1, b);
                    sum += alpha(sx, y) * (hi - lo);
                }
                v = static_cast<float>(sum / scale);
            }
            // Adding 0.5 rounds to nearest, and the cap keeps 255.5 from leaving the byte's range.
            out[static_cast<std::size_t>(y) * W + x] = static_cast<std::uint8_t>(std::min(255.f, std::max(0.f, v) + 0.5f));
        }
    }
    SDL_UnlockSurface(c);
    SDL_FreeSurface(c);
}

}  // namespace platform::sdl
