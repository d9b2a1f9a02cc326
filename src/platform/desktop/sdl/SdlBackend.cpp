// The SDL2 backend: a real window drawn from an off-screen surface the size
// of its client area, glyphs through SDL_ttf, keys translated to what a
// Windows desktop sends, sound through SDL audio, the SDL clipboard.
#include "platform/desktop/Backend.hpp"
#include "SdlAudio.hpp"
#include "SdlFonts.hpp"
#include "SdlKeys.hpp"
#include "SdlTest.hpp"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <string>

namespace platform {

namespace {

using sdl::Audio;
using sdl::CellFont;
using sdl::KeyTranslator;

bool emptyRect(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

// An empty rectangle adds nothing, so uniting a cleared dirty area with {10, 10, 20, 20} gives
// just that and does not stretch it to the origin.
Rect unite(const Rect& a, const Rect& b) {
    if (emptyRect(a)) return b;
    if (emptyRect(b)) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Rectangles that do not meet give an inverted result: {0, 0, 10, 10} and {20, 0, 30, 10} give
// {20, 0, 10, 10}. Callers test it with emptyRect() before using its width or height.
Rect intersect(const Rect& a, const Rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// y goes in the high 16 bits and x in the low: (5, 3) gives 0x00030005. The masks keep a negative
// x from spilling into y.
LParam mousePos(int x, int y) { return (LParam(y & 0xFFFF) << 16) | LParam(x & 0xFFFF); }

// The pitch is in bytes and may exceed the width times 4, so the step is made on a byte pointer
// before the cast. Only valid for surfaces with 32-bit pixels.
std::uint32_t* row(SDL_Surface* s, int y) {
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + std::ptrdiff_t(y) * s->pitch);
}

// The size is raised to at least 1 by 1. The caller owns the surface and frees it with
// SDL_FreeSurface; null means it could not be made.
SDL_Surface* newCanvas(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, w), std::max(1, h), 32, SDL_PIXELFORMAT_XRGB8888);
    if (s) SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));  // the class background: black
    return s;
}

// The layout of SDL_PIXELFORMAT_XRGB8888, which the canvases use: (255, 128, 0) becomes
// 0x00FF8000.
std::uint32_t packRgb(Rgb c) { return (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | c.b; }

// The SDL window is made when the program first waits (for a key, for its
// sound to end), or at the latest kRealizeMs after it was asked for: making
// it takes longer than anything else at start-up, and the first prompt can
// be heard meanwhile. Until then the window is its canvas and what it was
// asked to be.
constexpr std::uint64_t kRealizeMs = 200;

// Copied by value into wins_, so it has no destructor: SdlBackend frees the window and the canvas.
// The window may be null even when realized is true, if SDL could not make it; drawing then still
// goes to the canvas.
struct NativeWindow {
    SDL_Window* window = nullptr;
    SDL_Surface* canvas = nullptr;
    bool realized = false;
    std::string title;
    int x = 0, y = 0;
    std::uint64_t askedAt = 0;
    bool showAsked = false, maximizeAsked = false;
    MinMaxInfo limits{};
    // What changed on the canvas since the last flush(), in client coordinates.
    Rect dirty;
    bool focus = false;
    bool caretExists = false, caretShown = false;
    int caretW = 0, caretH = 0, caretX = 0, caretY = 0;
    // Where the caret was last painted on the screen. The canvas never holds the caret, so flush()
    // erases it by copying this area again.
    Rect caretDrawn;
    Rect bounds() const { return canvas ? Rect{0, 0, canvas->w, canvas->h} : Rect{}; }
    Rect caretRect() const { return {caretX, caretY, caretX + caretW, caretY + caretH}; }
};

// Drawing calls change a window's canvas and widen its dirty area; flush() alone copies that to
// the screen. Input goes from SDL's queue to pending_ in poll(), then through handle() into the
// program's message queue. wakePending_ is atomic so that wake() may be called from other threads.
class SdlBackend final : public Backend {
public:
    explicit SdlBackend(Uint32 wakeType) : wakeType_(wakeType) {
        const char* drv = SDL_GetCurrentVideoDriver();
        headlessDriver_ = drv && (std::strcmp(drv, "dummy") == 0 || std::strcmp(drv, "offscreen") == 0);
    }

    // SDL is left as before it started, so that another backend can start it again.
    ~SdlBackend() override {
        // Sound stops first, then surfaces, windows and fonts go, each before the library that
        // made it shuts down. The audio_ member is destroyed after SDL_Quit(), which works because
        // stopSound() has left it with no device to close.
        stopSound();
        for (auto& [id, snap] : snapshots_) SDL_FreeSurface(snap);
        snapshots_.clear();
        for (auto& [id, nw] : wins_) {
            if (nw.window) SDL_DestroyWindow(nw.window);
            if (nw.canvas) SDL_FreeSurface(nw.canvas);
        }
        wins_.clear();
        bySdl_.clear();
        fonts_.clear();
        stock_.reset();
        if (TTF_WasInit()) TTF_Quit();  // the fonts opened it, and they are closed
        SDL_StopTextInput();
        SDL_Quit();
    }

    const char* name() const override { return "sdl"; }
    void stop() override { stopSound(); }

    // ------------------------------------------------------------ events
    void poll() override {
        audio_.idle();
        const std::uint64_t now = SDL_GetTicks64();
        // A program that is busy and never waits still gets its window here, once kRealizeMs have
        // passed since it was asked for.
        for (auto& [id, nw] : wins_)
            if (!nw.realized && now - nw.askedAt >= kRealizeMs) realize(id, nw);
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == wakeType_) {
                // Cleared as the event is taken, so that the next wake() pushes a new one. The
                // event itself carries nothing: its work was to end the wait.
                wakePending_ = false;
                continue;
            }
            pending_.push_back(e);
        }
        // Keys are handed over one at a time, each when the messages of the
        // one before have been taken: the Shift and Ctrl state a handler asks
        // for is then the state of the key it is handling.
        while (!pending_.empty()) {
            const SDL_Event& ev = pending_.front();
            bool key = ev.type == SDL_KEYDOWN || ev.type == SDL_KEYUP || ev.type == SDL_TEXTINPUT;
            // Stopping here also holds back the events behind the key, so mouse and window events
            // keep their order relative to it. With A and B typed together, B stays in pending_
            // until A's messages are taken and poll() runs again.
            if (key && !queueEmpty()) break;
            handle(ev);
            // Removed only now because ev refers to the front element while handle() works on it.
            pending_.pop_front();
        }
    }

    void wait() override {
        for (auto& [id, nw] : wins_) {
            realize(id, nw);
            flush(nw);
        }
        // Events held in pending_ have already left SDL's queue and would not end the wait below,
        // so there must be no sleep while some remain.
        if (!pending_.empty()) return;
        // With a null pointer SDL leaves the event in its queue, where poll() picks it up. Without
        // any event the wait ends after 100 ms.
        SDL_WaitEventTimeout(nullptr, 100);
    }

    void wake() override {
        // Many wakes before the next poll() share one event, so a burst of them cannot fill SDL's
        // queue.
        if (wakePending_.exchange(true)) return;
        SDL_Event e{};
        e.type = wakeType_;
        // If the event was not queued the flag must drop again, or every later wake() would return
        // early and the program would sleep on.
        if (SDL_PushEvent(&e) != 1) wakePending_ = false;
    }

    // ------------------------------------------------------------ windows
    void createNativeWindow(Window w, const std::string& title, int width, int height) override {
        NativeWindow nw;
        // Centred on the screen; a window larger than the screen starts at its
        // top-left corner, so that the first columns, where text begins, show.
        nw.x = SDL_WINDOWPOS_CENTERED;
        nw.y = SDL_WINDOWPOS_CENTERED;
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
            // On a usable area 1920 wide starting at 0, a width of 800 gives x = 560, while 2000
            // would give -40 and is held at 0. If SDL cannot tell the area, the centred position
            // set above stands.
            nw.x = usable.x + std::max(0, (usable.w - width) / 2);
            nw.y = usable.y + std::max(0, (usable.h - height) / 2);
        }
        nw.title = title;
        nw.askedAt = SDL_GetTicks64();
        nw.canvas = newCanvas(width, height);
        wins_[w] = nw;
    }

    void setSizeLimits(Window w, const MinMaxInfo& info) override {
        auto* nw = find(w);
        if (!nw) return;
        nw->limits = info;
        if (nw->realized) applyLimits(*nw);
        else if (info.maxTrackSize.x > 0 && info.maxTrackSize.y > 0 && nw->canvas) {
            // Before the SDL window exists only the canvas can shrink to the maximum, so what is
            // drawn early already has the right size. The limits are kept, and realize() hands
            // them to SDL.
            const int fw = std::min(nw->canvas->w, info.maxTrackSize.x), fh = std::min(nw->canvas->h, info.maxTrackSize.y);
            resizeCanvas(*nw, fw, fh);
        }
    }

    void destroyNativeWindow(Window w) override {
        auto it = wins_.find(w);
        if (it == wins_.end()) return;
        if (it->second.window) {
            // The id has to be read while the SDL window still exists, so the bySdl_ entry goes
            // first.
            bySdl_.erase(SDL_GetWindowID(it->second.window));
            SDL_DestroyWindow(it->second.window);
        }
        if (it->second.canvas) SDL_FreeSurface(it->second.canvas);
        wins_.erase(it);
    }

    void showNativeWindow(Window w, bool maximized) override {
        auto* nw = find(w);
        if (!nw) return;
        if (!nw->realized) {
            // Only noted for now; realize() calls this method again once the window exists.
            nw->showAsked = true;
            nw->maximizeAsked = maximized;
            nw->dirty = nw->bounds();
            return;
        }
        if (!nw->window) return;
        SDL_ShowWindow(nw->window);
        if (maximized) SDL_MaximizeWindow(nw->window);
        SDL_RaiseWindow(nw->window);
        nw->dirty = nw->bounds();
    }

    void setNativeTitle(Window w, const std::string& title) override {
        auto* nw = find(w);
        if (!nw) return;
        // Kept in Windows-1252 as given and converted where it goes to SDL; a window not made yet
        // gets it in realize().
        nw->title = title;
        if (nw->window) SDL_SetWindowTitle(nw->window, cp1252ToUtf8(title).c_str());
    }

    bool isActive(Window w) override {
        auto* nw = find(w);
        // Follows the focus events handled so far, so it changes in step with WM_SETFOCUS and
        // WM_KILLFOCUS.
        return nw && nw->focus;
    }

    Rect nativeWindowRect(Window w) override {
        auto* nw = find(w);
        if (!nw) return {};
        int x = nw->realized ? 0 : nw->x, y = nw->realized ? 0 : nw->y;
        // The size is that of the client area, in keeping with systemMetric(), which reports frame
        // and caption as 0.
        if (nw->window) SDL_GetWindowPosition(nw->window, &x, &y);
        Rect b = nw->bounds();
        return {x, y, x + b.right, y + b.bottom};
    }

    Rect nativeClientRect(Window w) override {
        auto* nw = find(w);
        return nw ? nw->bounds() : Rect{};
    }

    void present(Window w) override {
        if (auto* nw = find(w)) flush(*nw);
    }

    // ------------------------------------------------------------ fonts and drawing
    Font createFont(const std::string& face, int height, int width, int weight) override {
        auto f = CellFont::open(face, height, width, weight);
        // 0 is never a valid id, as nextFont_ starts at 1. Drawing with it falls back to the stock
        // font in font().
        if (!f) return 0;
        Font id = nextFont_++;
        fonts_[id] = std::move(f);
        return id;
    }
    void deleteFont(Font f) override { fonts_.erase(f); }
    FontMetrics fontMetrics(Font f) override {
        CellFont* cf = font(f);
        // Reached only when the stock font is missing too; drawText() fills cells of the same 8 by
        // 16 in that case.
        if (!cf) return {8, 16, 0, 13, 0};
        return cf->metrics();
    }
    std::string fontFace(Font f) override {
        CellFont* cf = font(f);
        return cf ? utf8ToCp1252(cf->face()) : std::string();
    }
    std::string fontFile(Font f) {
        CellFont* cf = font(f);
        return cf ? cf->file() : std::string();
    }

    void drawText(Window w, Font f, int x, int y, const char* bytes, std::size_t count, Rgb fg, Rgb bg) override {
        auto* nw = find(w);
        if (!nw || !nw->canvas || count == 0) return;
        CellFont* cf = font(f);
        if (!cf) {
            fillRect(w, {x, y, x + int(count) * 8, y + 16}, bg);
            return;
        }
        const int cw = cf->cellWidth(), ch = cf->cellHeight();
        std::uint32_t lut[256];
        // One blended colour for each glyph coverage value, so each pixel below is a table lookup.
        // 0 gives bg exactly and 255 gives fg; adding 127 rounds. With fg 200, bg 100 and a = 128
        // the sum is 38300, which gives 150.
        for (int a = 0; a < 256; ++a) {
            auto mix = [a](int f1, int b1) { return static_cast<std::uint32_t>((f1 * a + b1 * (255 - a) + 127) / 255); };
            lut[a] = (mix(fg.r, bg.r) << 16) | (mix(fg.g, bg.g) << 8) | mix(fg.b, bg.b);
        }
        SDL_Surface* s = nw->canvas;
        Rect clip = intersect(nw->bounds(), {x, y, x + int(count) * cw, y + ch});
        if (emptyRect(clip)) return;
        SDL_LockSurface(s);
        for (std::size_t i = 0; i < count; ++i) {
            int gx = x + int(i) * cw;
            // Cells run left to right, so the first one past the right edge ends the text, while
            // one wholly left of the clip is only skipped.
            if (gx >= clip.right) break;
            if (gx + cw <= clip.left) continue;
            const std::uint8_t* g = cf->glyph(static_cast<unsigned char>(bytes[i]));
            if (cf->blank(static_cast<unsigned char>(bytes[i]))) {
                // Text is opaque: a blank cell still paints its background, or older text would
                // show through. Filling whole rows avoids a lookup for each pixel.
                const int from = std::max(gx, clip.left), to = std::min(gx + cw, clip.right);
                for (int r = std::max(0, clip.top - y); r < ch && y + r < clip.bottom; ++r)
                    std::fill(row(s, y + r) + from, row(s, y + r) + to, lut[0]);
                continue;
            }
            // Starts at the first visible row of the glyph: with y = -5 and the clip at 0, r
            // starts at 5. The column loop does the same on the left.
            for (int r = std::max(0, clip.top - y); r < ch && y + r < clip.bottom; ++r) {
                std::uint32_t* px = row(s, y + r);
                const std::uint8_t* gr = g + std::size_t(r) * cw;
                for (int c = std::max(0, clip.left - gx); c < cw && gx + c < clip.right; ++c) px[gx + c] = lut[gr[c]];
            }
        }
        SDL_UnlockSurface(s);
        nw->dirty = unite(nw->dirty, clip);
    }

    void fillRect(Window w, const Rect& r, Rgb c) override {
        auto* nw = find(w);
        if (!nw || !nw->canvas) return;
        Rect clip = intersect(nw->bounds(), r);
        if (emptyRect(clip)) return;
        SDL_Rect sr{clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top};
        SDL_FillRect(nw->canvas, &sr, packRgb(c));
        nw->dirty = unite(nw->dirty, clip);
    }

    void copyPixels(Window w, const Rect& source, int destX, int destY) override {
        auto* nw = find(w);
        if (!nw || !nw->canvas) return;
        // Clip the source, then the destination, keeping the two in step.
        Rect src = intersect(nw->bounds(), source);
        // Cutting the source moves the destination by as much: a source from -10 copied to 0 now
        // reads from 0 and writes from 10.
        int dx = destX + (src.left - source.left), dy = destY + (src.top - source.top);
        Rect dst = intersect(nw->bounds(), {dx, dy, dx + src.right - src.left, dy + src.bottom - src.top});
        if (emptyRect(src) || emptyRect(dst)) return;
        // The reverse step: with a source from 0 and destX = -20, dst.left is 0 and dx is -20, so
        // reading starts at column 20.
        int sx = src.left + (dst.left - dx), sy = src.top + (dst.top - dy);
        int width = dst.right - dst.left, height = dst.bottom - dst.top;
        SDL_Surface* s = nw->canvas;
        SDL_LockSurface(s);
        // Overlapping copies go in the order that reads rows before they are overwritten.
        if (dst.top > sy) {
            // Moving down, the bottom row goes first; from the top, row 0 would land on row 1
            // before row 1 was read. memmove covers the sideways overlap when source and
            // destination are the same row.
            for (int r = height - 1; r >= 0; --r)
                std::memmove(row(s, dst.top + r) + dst.left, row(s, sy + r) + sx, std::size_t(width) * 4);
        } else {
            for (int r = 0; r < height; ++r)
                std::memmove(row(s, dst.top + r) + dst.left, row(s, sy + r) + sx, std::size_t(width) * 4);
        }
        SDL_UnlockSurface(s);
        nw->dirty = unite(nw->dirty, dst);
    }

    Snapshot takeSnapshot(Window w, int width, int height) override {
        auto* nw = find(w);
        SDL_Surface* snap = newCanvas(width, height);
        // 0 means failure, as ids start at 1.
        if (!snap) return 0;
        if (nw && nw->canvas) {
            // What lies beyond the window stays black, as newCanvas() made it. The caret is not in
            // the copy, because it is drawn only on the screen.
            SDL_Rect r{0, 0, std::min(width, nw->canvas->w), std::min(height, nw->canvas->h)};
            SDL_Rect d = r;
            SDL_BlitSurface(nw->canvas, &r, snap, &d);
        }
        Snapshot id = nextSnapshot_++;
        snapshots_[id] = snap;
        return id;
    }

    void stretchSnapshot(Window w, Snapshot id, const Rect& source, const Rect& dest) override {
        auto* nw = find(w);
        auto it = snapshots_.find(id);
        if (!nw || !nw->canvas || it == snapshots_.end()) return;
        SDL_Surface* snap = it->second;
        int sw = source.right - source.left, sh = source.bottom - source.top;
        int dw = dest.right - dest.left, dh = dest.bottom - dest.top;
        if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
        Rect clip = intersect(nw->bounds(), dest);
        if (emptyRect(clip)) return;
        SDL_LockSurface(nw->canvas);
        SDL_LockSurface(snap);
        for (int y = clip.top; y < clip.bottom; ++y) {
            // Picks the nearest source row, rounding down: 100 rows stretched to 200 take row 2
            // for destination row 5. The product is made in 64 bits so that large sizes cannot
            // overflow it.
            int sy = source.top + int(std::int64_t(y - dest.top) * sh / dh);
            std::uint32_t* out = row(nw->canvas, y);
            const std::uint32_t* in = (sy >= 0 && sy < snap->h) ? row(snap, sy) : nullptr;
            for (int x = clip.left; x < clip.right; ++x) {
                int sx = source.left + int(std::int64_t(x - dest.left) * sw / dw);
                // Points of the source rectangle that fall outside the snapshot come out black.
                out[x] = (in && sx >= 0 && sx < snap->w) ? in[sx] : 0;
            }
        }
        SDL_UnlockSurface(snap);
        SDL_UnlockSurface(nw->canvas);
        nw->dirty = unite(nw->dirty, clip);
    }

    void freeSnapshot(Snapshot id) override {
        auto it = snapshots_.find(id);
        if (it == snapshots_.end()) return;
        SDL_FreeSurface(it->second);
        snapshots_.erase(it);
    }

    // A solid bar that inverts what is under it; it does not blink.
    void createCaret(Window w, int width, int height) override {
        if (auto* nw = find(w)) {
            nw->caretExists = true;
            // A new caret stays hidden until showCaret(); the flush takes an old one off the
            // screen.
            nw->caretShown = false;
            nw->caretW = width;
            nw->caretH = height;
            flush(*nw);
        }
    }
    void setCaretPos(Window w, int x, int y) override {
        if (auto* nw = find(w)) {
            nw->caretX = x;
            nw->caretY = y;
            // flush() repaints both the old and the new place, and shows any drawing still
            // waiting.
            flush(*nw);
        }
    }
    void showCaret(Window w) override {
        if (auto* nw = find(w); nw && nw->caretExists) {
            nw->caretShown = true;
            flush(*nw);
        }
    }
    void destroyCaret(Window w) override {
        if (auto* nw = find(w)) {
            nw->caretExists = nw->caretShown = false;
            flush(*nw);
        }
    }

    // ------------------------------------------------------------ keyboard, screen, sound
    bool keyDown(int vk) override { return keys_.keyDown(vk); }

    Rect workArea() override {
        SDL_Rect r;
        // Used when SDL cannot tell the area, so the program still has a plausible screen to size
        // its window by.
        if (SDL_GetDisplayUsableBounds(0, &r) != 0 || r.w <= 0) return {0, 0, 1024, 768};
        return {r.x, r.y, r.x + r.w, r.y + r.h};
    }

    // The window manager draws the frame and the caption outside the
    // client area SDL gives us, so they take no room in our sizes.
    int systemMetric(Metric m) override {
        // The preset size is what is returned if SDL cannot read the display's bounds.
        SDL_Rect r{0, 0, 1024, 768};
        switch (m) {
        case Metric::FrameWidth:
        case Metric::FrameHeight:
        case Metric::CaptionHeight: return 0;
        case Metric::ScreenWidth: SDL_GetDisplayBounds(0, &r); return r.w;
        case Metric::ScreenHeight: SDL_GetDisplayBounds(0, &r); return r.h;
        }
        return 0;
    }

    void beep() override {
        // Once closing_ is set no new sound may start, as it would open a device that stopSound()
        // has just closed.
        if (!closing_) audio_.beep();
    }
    void playLoopingSound(const std::uint8_t* image, std::size_t size, unsigned) override {
        if (!closing_) audio_.playLoop(image, size);
    }
    void stopLoopingSound() override { audio_.stopLoop(); }

    int waveOutOpen(WaveOut& device, const WaveFormat& f, Window callback) override {
        if (closing_) return MMSYSERR_NODRIVER;
        return audio_.open(device, f, callback);
    }
    int waveOutWrite(WaveOut d, WaveHeader* h) override { return audio_.write(d, h); }
    int waveOutReset(WaveOut d) override { return audio_.reset(d); }
    int waveOutClose(WaveOut d) override { return audio_.close(d); }
    bool soundInFlight() override { return audio_.inFlight(false); }
    bool soundAudible() override { return audio_.inFlight(true); }
    std::pair<int, int> deviceBuffer(WaveOut d) const { return audio_.deviceBuffer(d); }

    void stopSound() {
        // Set before the devices close, so that nothing is opened after them. stop() and the
        // destructor may both come here; the second call finds nothing left.
        closing_ = true;
        audio_.closeAll();
    }

    // ------------------------------------------------------------ system
    bool setClipboardText(const std::string& text) override {
        return SDL_SetClipboardText(cp1252ToUtf8(text).c_str()) == 0;
    }
    bool getClipboardText(std::string& out) override {
        out.clear();
        // An empty clipboard is a success with empty text; false is kept for a read that failed.
        if (!SDL_HasClipboardText()) return true;
        char* t = SDL_GetClipboardText();
        if (!t) return false;
        out = utf8ToCp1252(t);
        SDL_free(t);
        return true;
    }
    LocalTime localTime() override {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        std::tm tm{};
        localtime_r(&ts.tv_sec, &tm);
        LocalTime lt;
        // struct tm counts years from 1900 and months from 0, while the weekday, 0 for Sunday, is
        // passed on as it is.
        lt.year = tm.tm_year + 1900;
        lt.month = tm.tm_mon + 1;
        lt.day = tm.tm_mday;
        lt.weekday = tm.tm_wday;
        lt.hour = tm.tm_hour;
        lt.minute = tm.tm_min;
        lt.second = tm.tm_sec;
        // Taken from the same clock reading as the seconds, so the two cannot disagree at a
        // second's turn: 999999999 ns gives 999.
        lt.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
        return lt;
    }
    void sleepMs(unsigned ms) override { SDL_Delay(ms); }
    std::uint64_t tickMs() override { return SDL_GetTicks64(); }
    void messageBox(const std::string& text, const std::string& caption) override {
        std::string t = cp1252ToUtf8(text), c = cp1252ToUtf8(caption);
        // Written to standard error in every case, so the text is not lost where no box can be
        // shown.
        std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
        if (headlessDriver_) return;  // no desktop to show it on
        SDL_Window* parent = nullptr;
        for (auto& [id, nw] : wins_)
            if (nw.window) parent = nw.window;
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, c.c_str(), t.c_str(), parent);
    }

    // ------------------------------------------------------------ for the test API
    Window windowOf(Uint32 sdlId) const {
        // Events may carry an id that is not in the map, such as that of a window already
        // destroyed. They go to the window with the focus, else to the first one, else to 0.
        auto it = bySdl_.find(sdlId);
        if (it != bySdl_.end()) return it->second;
        for (auto& [id, nw] : wins_)
            if (nw.focus) return id;
        return wins_.empty() ? 0 : wins_.begin()->first;
    }
    std::uint32_t sdlId(Window w) {
        auto* nw = find(w);
        // Makes the SDL window now if need be, since it has no id before that.
        if (nw) realize(w, *nw);
        return nw && nw->window ? SDL_GetWindowID(nw->window) : 0;
    }
    Rgb pixel(Window w, int x, int y) {
        auto* nw = find(w);
        // Reads the canvas and not the screen, so the inverted caret is not seen here. Points
        // outside it give a default Rgb.
        if (!nw || !nw->canvas || x < 0 || y < 0 || x >= nw->canvas->w || y >= nw->canvas->h) return {};
        std::uint32_t p = row(nw->canvas, y)[x];
        return {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)};
    }

private:
    // The pointer stays good while other windows come and go, as std::map does not move its
    // entries, but not after this window is destroyed.
    NativeWindow* find(Window w) {
        auto it = wins_.find(w);
        return it == wins_.end() ? nullptr : &it->second;
    }

    CellFont* font(Font f) {
        if (auto it = fonts_.find(f); it != fonts_.end()) return it->second.get();
        // The stock fixed font, looked for once: without it every text run
        // would search the system's fonts again.
        if (!stockTried_) {
            stockTried_ = true;
            stock_ = CellFont::open(sdl::kFallbackFamily, 16, 0, 400);
        }
        // May be null when the stock font could not be opened either, so callers have to check.
        return stock_.get();
    }

    void realize(Window w, NativeWindow& nw) {
        if (nw.realized) return;
        // Set before anything else: showNativeWindow() and flush() below act only on a realized
        // window, and a creation that fails is not tried again at every wait.
        nw.realized = true;
        const int width = nw.canvas ? nw.canvas->w : 1, height = nw.canvas ? nw.canvas->h : 1;
        nw.window = SDL_CreateWindow(cp1252ToUtf8(nw.title).c_str(), nw.x, nw.y, width, height,
                                     SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
        if (!nw.window) return;
        bySdl_[SDL_GetWindowID(nw.window)] = w;
        // The window is still hidden, so it takes its limits before anyone sees it.
        applyLimits(nw);
        if (nw.showAsked) showNativeWindow(w, nw.maximizeAsked);
        // What was drawn meanwhile is on the canvas: the new window shows it.
        nw.dirty = nw.bounds();
        flush(nw);
    }

    void applyLimits(NativeWindow& nw) {
        const MinMaxInfo& info = nw.limits;
        if (!nw.window) return;
        if (info.minTrackSize.x > 0 && info.minTrackSize.y > 0)
            SDL_SetWindowMinimumSize(nw.window, info.minTrackSize.x, info.minTrackSize.y);
        if (info.maxTrackSize.x > 0 && info.maxTrackSize.y > 0) {
            SDL_SetWindowMaximumSize(nw.window, info.maxTrackSize.x, info.maxTrackSize.y);
            // The canvas is cut to size here without waiting for SDL's size event. With a canvas
            // of 1200 by 800 and a maximum of 1000 by 900, both window and canvas become 1000 by
            // 800.
            int cw = nw.canvas ? nw.canvas->w : 0, ch = nw.canvas ? nw.canvas->h : 0;
            int fw = std::min(cw, info.maxTrackSize.x), fh = std::min(ch, info.maxTrackSize.y);
            if (fw != cw || fh != ch) {
                SDL_SetWindowSize(nw.window, fw, fh);
                resizeCanvas(nw, fw, fh);
            }
        }
    }

    void resizeCanvas(NativeWindow& nw, int w, int h) {
        // SDL reports one resize by the user as two events, and the second finds the size already
        // right.
        if (nw.canvas && nw.canvas->w == w && nw.canvas->h == h) return;
        SDL_Surface* c = newCanvas(w, h);
        // Without memory for the new canvas the old one stays in use.
        if (!c) return;
        if (nw.canvas) {
            // The picture is kept from the top-left corner; any new area is black until the
            // program repaints it.
            SDL_Rect r{0, 0, std::min(w, nw.canvas->w), std::min(h, nw.canvas->h)};
            SDL_Rect d = r;
            SDL_BlitSurface(nw.canvas, &r, c, &d);
            SDL_FreeSurface(nw.canvas);
        }
        nw.canvas = c;
        nw.dirty = nw.bounds();
        nw.caretDrawn = {};
    }

    // Puts what changed on the screen, with the caret over it.
    void flush(NativeWindow& nw) {
        if (!nw.realized) return;  // what changed waits for the window
        Rect caret = nw.caretShown ? nw.caretRect() : Rect{};
        // Three areas need copying: what was drawn, where the caret was, and where it is now.
        // Leaving out the second would leave old carets on the screen.
        Rect r = intersect(nw.bounds(), unite(unite(nw.dirty, nw.caretDrawn), caret));
        nw.dirty = {};
        if (emptyRect(r) || !nw.window || !nw.canvas) return;
        // Asked for on each flush because SDL drops the old surface when the window changes size.
        SDL_Surface* screen = SDL_GetWindowSurface(nw.window);
        if (!screen) return;
        // The canvas and the window surface can differ in size for a moment during a resize.
        r = intersect(r, {0, 0, screen->w, screen->h});
        if (emptyRect(r)) return;
        SDL_Rect sr{r.left, r.top, r.right - r.left, r.bottom - r.top};
        // SDL writes the clipped rectangle back into the destination argument, so it gets its own
        // copy.
        SDL_Rect dr = sr;
        SDL_BlitSurface(nw.canvas, &sr, screen, &dr);
        Rect cr = intersect(caret, r);
        if (!emptyRect(cr) && screen->format->BytesPerPixel == 4) {
            // Inverting works only on fresh pixels, as a second inversion would undo the first.
            // The blit above has just restored the whole caret area, so black turns white here
            // once.
            SDL_LockSurface(screen);
            for (int y = cr.top; y < cr.bottom; ++y)
                for (int x = cr.left; x < cr.right; ++x) row(screen, y)[x] ^= 0x00FFFFFFu;
            SDL_UnlockSurface(screen);
        }
        nw.caretDrawn = caret;
        SDL_Rect ur{r.left, r.top, r.right - r.left, r.bottom - r.top};
        SDL_UpdateWindowSurfaceRects(nw.window, &ur, 1);
    }

    void handle(const SDL_Event& e) {
        switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT: {
            // The window id sits in a different member of the event union for typed text than for
            // keys.
            Uint32 id = e.type == SDL_TEXTINPUT ? e.text.windowID : e.key.windowID;
            std::vector<Message> out;
            keys_.translate(e, windowOf(id), out);
            // One SDL event may yield several messages or none; they are queued in the order the
            // translator gave them.
            for (auto& m : out) enqueueMessage(m);
            break;
        }
        case SDL_WINDOWEVENT: {
            Window w = windowOf(e.window.windowID);
            auto* nw = find(w);
            if (!nw) break;
            switch (e.window.event) {
            case SDL_WINDOWEVENT_EXPOSED:
                nw->dirty = nw->bounds();
                invalidate(w, nullptr, false);
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESIZED:
                // The canvas takes the new size before the repaint is asked for, so that the
                // program draws on all of it.
                resizeCanvas(*nw, e.window.data1, e.window.data2);
                invalidate(w, nullptr, true);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                // The message goes out only on a real change, so repeated SDL events do not repeat
                // WM_SETFOCUS.
                if (!nw->focus) {
                    nw->focus = true;
                    enqueueMessage({w, WM_SETFOCUS, 0, 0});
                }
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                if (nw->focus) {
                    nw->focus = false;
                    // Keys released while another window has the focus are not reported here;
                    // without the reset, a Shift held while leaving would still count as down on
                    // return.
                    keys_.reset();
                    enqueueMessage({w, WM_KILLFOCUS, 0, 0});
                }
                break;
            case SDL_WINDOWEVENT_CLOSE:
                // Only the message is sent; the window stays until destroyNativeWindow() is
                // called.
                enqueueMessage({w, WM_CLOSE, 0, 0});
                break;
            default: break;
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_RIGHT) {
                bool down = e.type == SDL_MOUSEBUTTONDOWN;
                // The 2 is the Windows flag for the right button, given while it is down; on
                // release the button no longer counts.
                enqueueMessage({windowOf(e.button.windowID), down ? WM_RBUTTONDOWN : WM_RBUTTONUP,
                                WParam(down ? 2 : 0), mousePos(e.button.x, e.button.y)});
            }
            break;
        case SDL_MOUSEMOTION: {
            // The Windows button flags: 1 for left, 2 for right, 3 with both held.
            WParam buttons = ((e.motion.state & SDL_BUTTON_LMASK) ? 1 : 0) | ((e.motion.state & SDL_BUTTON_RMASK) ? 2 : 0);
            enqueueMessage({windowOf(e.motion.windowID), WM_MOUSEMOVE, buttons, mousePos(e.motion.x, e.motion.y)});
            break;
        }
        default: break;
        }
    }

    Uint32 wakeType_;
    std::atomic<bool> wakePending_{false};
    bool headlessDriver_ = false;
    bool closing_ = false;
    // Events taken from SDL but not yet handled, oldest first; keys wait here for their turn.
    std::deque<SDL_Event> pending_;
    std::map<Window, NativeWindow> wins_;
    // SDL window id to our handle, only for windows that have been realized.
    std::map<Uint32, Window> bySdl_;
    std::map<Font, std::unique_ptr<CellFont>> fonts_;
    std::unique_ptr<CellFont> stock_;
    bool stockTried_ = false;
    Font nextFont_ = 1;
    std::map<Snapshot, SDL_Surface*> snapshots_;
    Snapshot nextSnapshot_ = 1;
    KeyTranslator keys_;
    Audio audio_;
};

// The backend in use, when it is this one.
SdlBackend* current() { return dynamic_cast<SdlBackend*>(&backend()); }

// For the test calls that make no sense on another backend: it ends the process with a message
// instead of returning null.
SdlBackend& instance() {
    SdlBackend* b = current();
    if (!b) {
        std::fprintf(stderr, "SDL test API used without AURIVA_PLATFORM=sdl\n");
        std::abort();
    }
    return *b;
}

}  // namespace

std::unique_ptr<Backend> makeSdlBackend(std::string& why) {
    // Signals keep their usual meaning; the window's close button is ours.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    auto given = [](const char* name) {
        const char* v = std::getenv(name);
        // A variable that is set but empty counts as not given.
        return v && *v;
    };
    // Without a desktop SDL would fall back to an invisible window, and the
    // program would wait for keys nobody can type.
    bool driverAsked = given("SDL_VIDEODRIVER");
    if (!driverAsked && !given("DISPLAY") && !given("WAYLAND_DISPLAY")) {
        why = "nem DISPLAY nem WAYLAND_DISPLAY está definida";
        return nullptr;
    }
    sdl::prepareFonts();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        why = SDL_GetError();
        if (why.empty()) why = "o SDL não iniciou o vídeo";
        return nullptr;
    }
    const char* drv = SDL_GetCurrentVideoDriver();
    // On X11 the window's surface is shared memory put on the screen as it
    // is; SDL would otherwise make an OpenGL context and texture for it, the
    // slowest step of start-up. Wayland has no such surface: SDL keeps its own way there.
    if (drv && std::strcmp(drv, "x11") == 0 && !given("SDL_FRAMEBUFFER_ACCELERATION"))
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // An invisible driver is accepted only when SDL_VIDEODRIVER was set, as in tests; one that SDL
    // fell back to by itself is a failure.
    if (!driverAsked && drv && (std::strcmp(drv, "offscreen") == 0 || std::strcmp(drv, "dummy") == 0)) {
        // SDL stays as it is: the program ends at once, and quitting here
        // would only strand what SDL's D-Bus connection holds.
        why = "nenhuma tela do ambiente gráfico respondeu";
        return nullptr;
    }
    Uint32 wake = SDL_RegisterEvents(1);
    // SDL's answer when no event number is left. Without one of its own, wake() could not be told
    // apart from other events.
    if (wake == Uint32(-1)) {
        why = "no SDL event type left for waking";
        SDL_Quit();
        return nullptr;
    }
    // Typed text arrives composed (dead keys, input methods).

    return std::make_unique<SdlBackend>(wake);
}

namespace sdltest {

// Worth asking first, since the other calls here abort when another backend is in use.
bool active() { return current() != nullptr; }
std::uint32_t sdlWindowId(Window w) { return instance().sdlId(w); }
Rgb pixel(Window w, int x, int y) { return instance().pixel(w, x, y); }
std::string fontFile(Font f) { return instance().fontFile(f); }
std::pair<int, int> deviceBuffer(WaveOut d) { return instance().deviceBuffer(d); }

}  // namespace sdltest

}  // namespace platform
