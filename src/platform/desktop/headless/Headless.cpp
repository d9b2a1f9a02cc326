// The headless backend: everything in memory, a virtual clock, input from a
// key script. Scripted runs take no real time and always end.
#include "Headless.hpp"

#include "platform/desktop/Backend.hpp"
#include "platform/base/Names.hpp"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

namespace platform {

namespace {

// One block handed to waveOutWrite. The header stays the caller's: only its address is kept, so it
// must live until giveBack() has returned it.
struct Block {
    WaveHeader* header;
    std::uint64_t startMicros, endMicros;
    std::uint64_t heard;  // its number in the timeline
};

struct Device {
    WaveFormat format;
    Window callback = 0;
    std::deque<Block> queue;
    // When the last accepted block ends. The next one starts here or at the current time,
    // whichever is later, so blocks of one device never overlap and their ends never decrease
    // along the queue.
    std::uint64_t lastEnd = 0;
};

struct FontRecord {
    std::string face;
    int height = 16, width = 0, weight = 400;
};

struct NativeWindow {
    Rect outer;
    bool shown = false, maximized = false;
};

std::string hex(Rgb c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X", c.r, c.g, c.b);
    return buf;
}

// The program's loop drives everything through poll() and wait(). poll() hands back finished sound
// blocks and delivers the timed script lines that are due; wait() jumps to the next event when
// there is nothing else to do. Both reach the program through enqueueMessage(). Time is now_, in
// microseconds, and moves only in wait() and sleepMs(), so a run's timing depends on its script
// and its sound, not on the speed of the machine.
class HeadlessBackend final : public Backend {
public:
    HeadlessBackend() {
        startClock();
        const char* keys = std::getenv("AURIVA_KEYS");
        // A variable that is set but empty loads no script, yet still turns the recording below
        // off, as that asks only whether the variable exists. With a script that cannot be opened
        // the program runs on without input, and wait() soon asks it to close.
        if (keys && *keys) {
            std::ifstream in(keys, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "Key script not found: %s\n", keys);
            } else {
                std::stringstream ss;
                ss << in.rdbuf();
                addScript(ss.str());
            }
        }
        // Whole programs run from a script keep no copies of their sound nor
        // a log of their drawing: no one is there to ask for them.
        recordBlocks_ = keys == nullptr;
        recordDrawing_ = keys == nullptr;
        if (const char* log = std::getenv("AURIVA_SOUNDLOG"); log && *log) {
            soundFile_ = std::fopen(log, "wb");
        }
    }

    ~HeadlessBackend() override {
        if (soundFile_) std::fclose(soundFile_);
    }

    const char* name() const override { return "headless"; }

    // ------------------------------------------------------------ input and time
    void addScript(const std::string& text) {
        // New lines go after those still waiting. Leading blanks are dropped and a carriage return
        // at the end is cut, but trailing blanks stay, since a "text" line types them.
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::size_t a = 0;
            while (a < line.size() && (line[a] == ' ' || line[a] == '\t')) ++a;
            if (a == line.size() || line[a] == '#') continue;
            script_.push_back(line.substr(a));
        }
    }

    std::size_t linesLeft() const { return script_.size(); }

    void poll() override {
        // Finished blocks come first, so their messages are queued ahead of those from script
        // lines that fall due at the same moment.
        finishBlocks();
        // Timed lines arrive whatever the program is doing.
        while (!script_.empty()) {
            std::uint64_t due;
            if (!timedLine(script_.front(), due)) break;
            // The delay counts from the previous delivery, not from the start of the run: after a
            // line delivered at 1000000, "after 250" is due at 1250000.
            if (now_ < lastDelivery_ + due) break;
            deliverNext();
        }
    }

    // Each call makes one step, the first that applies: jump to the next sound or timed event,
    // release the modifiers, deliver one untimed line, or push the program towards its end. An
    // untimed line therefore arrives only when no sound is queued on any device.
    void wait() override {
        // Sound first: the clock jumps to the end of the next block (or to a
        // timed line that comes before it).
        std::uint64_t next = UINT64_MAX;
        for (auto& [id, dev] : devices_)
            if (!dev.queue.empty()) next = std::min(next, dev.queue.front().endMicros);
        std::uint64_t due;
        if (!script_.empty() && timedLine(script_.front(), due)) {
            next = std::min(next, lastDelivery_ + due);
        }
        if (next != UINT64_MAX) {
            // The event may already lie in the past, for instance after sleepMs(); the clock is
            // never set back.
            if (next > now_) now_ = next;
            poll();
            return;
        }
        // Idle: the fingers come off the modifiers, then the next line arrives.
        if (!held_.empty()) {
            releaseModifiers();
            return;
        }
        if (!script_.empty()) {
            deliverNext();
            return;
        }
        // The script is used up: ask to close, then insist, then give up.
        ++endRequests_;
        Window w = target();
        // Without a window there is no one to send WM_CLOSE to, so the first request is already
        // WM_QUIT. The count is never reset, and the third request ends the process with code 3,
        // which keeps a program that ignores both from looping forever.
        if (endRequests_ == 1 && w) {
            enqueueMessage({w, WM_CLOSE, 0, 0});
        } else if (endRequests_ <= 2) {
            enqueueMessage({0, WM_QUIT, 0, 0});
        } else {
            std::fprintf(stderr, "headless: the program kept waiting after its input ended\n");
            std::exit(3);
        }
    }

    // Nothing to do: wait() moves the clock or the script on by itself rather than sitting until
    // it is woken.
    void wake() override {}

    std::uint64_t now() const { return now_; }

    // ------------------------------------------------------------ windows
    void createNativeWindow(Window w, const std::string&, int width, int height) override {
        NativeWindow nw;
        nw.outer = {0, 0, width, height};
        windows_[w] = nw;
        if (!focusWindow_) focusWindow_ = w;
    }
    void destroyNativeWindow(Window w) override {
        windows_.erase(w);
        // With no focus window, target() falls back to the last of windows(), so later script
        // lines still find a receiver if one is left.
        if (focusWindow_ == w) focusWindow_ = 0;
    }
    void showNativeWindow(Window w, bool maximized) override {
        auto& nw = windows_[w];
        nw.maximized = maximized;
        if (maximized) {
            nw.outer = {work_.left, work_.top, work_.right, work_.bottom};
        }
        if (recordDrawing_) log(std::string("show ") + (maximized ? "maximized" : "normal"));
        // Only the first showing takes the focus and announces it; showing the window again
        // changes neither.
        if (!nw.shown) {
            nw.shown = true;
            focusWindow_ = w;
            enqueueMessage({w, WM_SETFOCUS, 0, 0});
        }
    }
    void setNativeTitle(Window, const std::string&) override {}
    bool isActive(Window w) override { return active_ && w == focusWindow_; }
    Rect nativeWindowRect(Window w) override {
        auto it = windows_.find(w);
        return it == windows_.end() ? Rect{} : it->second.outer;
    }
    // The outer size less a frame on each side and the caption: a window over the default work
    // area of 1920 by 1040 has a client area of 1912 by 1009. A window smaller than its frame
    // gives 0, not a negative size.
    Rect nativeClientRect(Window w) override {
        Rect o = nativeWindowRect(w);
        int fw = systemMetric(Metric::FrameWidth), fh = systemMetric(Metric::FrameHeight);
        int cap = systemMetric(Metric::CaptionHeight);
        return {0, 0, std::max(0, o.right - o.left - 2 * fw), std::max(0, o.bottom - o.top - 2 * fh - cap)};
    }
    void present(Window) override {}

    // ------------------------------------------------------------ drawing
    Font createFont(const std::string& face, int height, int width, int weight) override {
        FontRecord f;
        f.face = face;
        // Height 0 stands for the default of 16, and the sign is dropped: -20 gives the same font
        // as 20.
        f.height = height > 0 ? height : (height < 0 ? -height : 16);
        f.width = width;
        f.weight = weight;
        Font id = nextFont_++;
        fonts_[id] = f;
        return id;
    }
    void deleteFont(Font f) override { fonts_.erase(f); }
    FontMetrics fontMetrics(Font f) override {
        // An unknown or deleted font is measured as "Fixed", 16 high and 8 wide, instead of
        // failing. A font created with width 0 gets three fifths of its height: 20 high gives an
        // average width of 12 and an ascent of 16.
        FontRecord r;
        r.face = "Fixed";
        r.height = 16;
        r.width = 8;
        if (auto it = fonts_.find(f); it != fonts_.end()) r = it->second;
        FontMetrics m;
        m.height = r.height;
        // In 64 bits: the settings may ask for any int as the height.
        m.averageWidth = r.width > 0 ? r.width : int(std::max<long long>(1, r.height * 3LL / 5));
        m.ascent = int(r.height * 4LL / 5);
        m.externalLeading = 0;
        m.overhang = 0;
        return m;
    }
    std::string fontFace(Font f) override {
        auto it = fonts_.find(f);
        return it == fonts_.end() ? "Fixed" : it->second.face;
    }
    void drawText(Window, Font, int x, int y, const char* bytes, std::size_t count, Rgb fg, Rgb bg) override {
        if (!recordDrawing_) return;
        log("text " + std::to_string(x) + " " + std::to_string(y) + " " + hex(fg) + " " + hex(bg) + " " +
            std::string(bytes, count));
    }
    void fillRect(Window, const Rect& r, Rgb c) override {
        if (recordDrawing_) log("fill " + rect(r) + " " + hex(c));
    }
    void copyPixels(Window, const Rect& src, int dx, int dy) override {
        if (recordDrawing_) log("copy " + rect(src) + " " + std::to_string(dx) + " " + std::to_string(dy));
    }
    Snapshot takeSnapshot(Window, int width, int height) override {
        if (recordDrawing_) log("snapshot " + std::to_string(width) + " " + std::to_string(height));
        // No pixels are kept. The number is only a handle, which is why freeing it needs no work.
        return nextSnapshot_++;
    }
    void stretchSnapshot(Window, Snapshot, const Rect& src, const Rect& dst) override {
        if (recordDrawing_) log("stretch " + rect(src) + " " + rect(dst));
    }
    void freeSnapshot(Snapshot) override {}
    void createCaret(Window, int width, int height) override {
        if (recordDrawing_) log("caret create " + std::to_string(width) + " " + std::to_string(height));
    }
    void setCaretPos(Window, int x, int y) override {
        if (recordDrawing_) log("caret " + std::to_string(x) + " " + std::to_string(y));
    }
    void showCaret(Window) override {
        if (recordDrawing_) log("caret show");
    }
    void destroyCaret(Window) override {
        if (recordDrawing_) log("caret destroy");
    }

    // ------------------------------------------------------------ keys, screen, sounds
    bool keyDown(int vk) override {
        // Only modifiers are ever in held_, so an ordinary key reads as up even while its own
        // key-down message is being handled.
        return held_.count(vk) > 0;
    }
    Rect workArea() override { return work_; }
    int systemMetric(Metric m) override {
        switch (m) {
        case Metric::FrameWidth: return 4;
        case Metric::FrameHeight: return 4;
        case Metric::CaptionHeight: return 23;
        case Metric::ScreenWidth: return work_.right;
        // The screen is the work area plus 40 rows at the bottom: 1040 gives 1080. A test that
        // calls setWorkArea() changes the screen size along with it.
        case Metric::ScreenHeight: return work_.bottom + 40;
        }
        return 0;
    }
    void beep() override { sound("beep"); }
    void playLoopingSound(const std::uint8_t* image, std::size_t size, unsigned hz) override {
        // Closes the entry of a tone still sounding before the new one is added. stopTone() looks
        // only at the newest entry, so in the other order it would stop the new tone and leave the
        // old one open.
        stopTone();
        if (recordBlocks_) keepLast(tones_, headless::HeardTone{hz, now_});
        loop_.assign(image, image + size);
        std::uint32_t data = 0;
        // Bytes 40 to 43 hold the data size in the 44-byte header that wavefile::writeHeader()
        // lays out. A shorter image is logged with size 0.
        if (size >= 44) std::memcpy(&data, image + 40, 4);
        sound("tone " + std::to_string(hz) + " " + std::to_string(data));
    }
    void stopLoopingSound() override {
        stopTone();
        loop_.clear();
    }

    int waveOutOpen(WaveOut& device, const WaveFormat& f, Window callback) override {
        // A test sets this result to make opening fail. `device` is then left as it was, and
        // "already allocated" is passed back without being noted as a sound failure.
        if (openResult_) {
            if (openResult_ != MMSYSERR_ALLOCATED)
                noteSoundFailure("o dispositivo de som simulado", "waveOutOpen responde " + std::to_string(openResult_));
            return openResult_;
        }
        device = nextDevice_++;
        Device d;
        d.format = f;
        d.callback = callback;
        // The device's timeline starts at its opening, so its first block cannot begin earlier.
        d.lastEnd = now_;
        devices_[device] = d;
        return MMSYSERR_NOERROR;
    }
    int waveOutWrite(WaveOut device, WaveHeader* h) override {
        auto it = devices_.find(device);
        if (it == devices_.end()) return MMSYSERR_INVALHANDLE;
        Device& d = it->second;
        // A block written while another is queued follows it without a gap; one written after the
        // queue has run dry starts now, and the silence between shows in the timeline.
        std::uint64_t start = std::max(now_, d.lastEnd);
        // At least 1, since a format with a zero rate or block size would otherwise divide by
        // zero.
        std::uint64_t bytesPerSec = std::max<std::uint64_t>(1, std::uint64_t(d.format.samplesPerSec) * d.format.blockAlign);
        // Rounded up, so that a block with any bytes lasts at least a microsecond: 1000 bytes at
        // 44100 bytes per second take 22676, not 22675.
        std::uint64_t end = start + (std::uint64_t(h->length) * 1000000 + bytesPerSec - 1) / bytesPerSec;
        d.lastEnd = end;
        // The block takes the number its timeline entry is about to get, so this must come before
        // heardCount_ is raised.
        d.queue.push_back({h, start, end, heardCount_});
        if (recordBlocks_) {
            headless::HeardBlock b;
            b.device = device;
            b.bytes = h->length;
            b.written = now_;
            b.start = start;
            b.end = end;
            keepLast(heard_, b);
            ++heardCount_;
        }
        sound(std::to_string(d.format.samplesPerSec) + " " + std::to_string(d.format.bitsPerSample) + " " +
              std::to_string(d.format.channels) + " " + std::to_string(h->length));
        // The device has the block now; the copy the tests look at comes after.
        if (writeObserver_) writeObserver_(h->length);
        if (recordBlocks_) keepLast(blocks_, std::vector<std::uint8_t>(h->data, h->data + h->length));
        return MMSYSERR_NOERROR;
    }
    // Returns every queued block at once, marked done like one that was played out, and leaves the
    // device open. The fate in the timeline tells them apart. With the clock at 500, a block from
    // 600 to 700 is Unheard, one from 300 to 400 that poll() had not yet collected is Played, and
    // one from 400 to 600 is Cut at 500.
    int waveOutReset(WaveOut device) override {
        auto it = devices_.find(device);
        if (it == devices_.end()) return MMSYSERR_INVALHANDLE;
        Device& d = it->second;
        if (recordBlocks_) keepLast(resets_, now_);
        while (!d.queue.empty()) {
            const Block& b = d.queue.front();
            if (headless::HeardBlock* h = heardOf(b)) {
                if (b.startMicros >= now_) {
                    h->fate = headless::HeardBlock::Fate::Unheard;
                } else if (b.endMicros <= now_) {
                    h->fate = headless::HeardBlock::Fate::Played;
                } else {
                    h->fate = headless::HeardBlock::Fate::Cut;
                    h->cutAt = now_;
                }
            }
            // `b` refers to the front of the queue, so it must be used before the pop.
            giveBack(device, d, b.header);
            d.queue.pop_front();
        }
        // Without this the next block would wait for the end of blocks that were just thrown away.
        d.lastEnd = now_;
        return MMSYSERR_NOERROR;
    }
    // A block counts until poll() or a reset takes it from the queue, even if its end has already
    // passed on the clock.
    bool soundInFlight() override {
        for (auto& [id, d] : devices_)
            if (!d.queue.empty()) return true;
        return false;
    }
    int waveOutClose(WaveOut device) override {
        auto it = devices_.find(device);
        if (it == devices_.end()) return MMSYSERR_INVALHANDLE;
        // As in the Windows call, a device with blocks queued cannot be closed: they must first be
        // collected by poll() or returned by waveOutReset().
        if (!it->second.queue.empty()) return WAVERR_STILLPLAYING;
        devices_.erase(it);
        return MMSYSERR_NOERROR;
    }

    // ------------------------------------------------------------ system
    bool setClipboardText(const std::string& text) override {
        if (clipboardBusy_) return false;
        clipboard_ = text;
        return true;
    }
    bool getClipboardText(std::string& out) override {
        if (clipboardBusy_) return false;
        out = clipboard_;
        return true;
    }
    LocalTime localTime() override {
        // The base holds whole seconds and now_ adds the rest: 2345678 microseconds are 2 seconds
        // here and 345 in the millisecond field. gmtime_r undoes the timegm of startClock(), so
        // the civil time comes back without a zone shift.
        std::time_t t = clockBase_ + static_cast<std::time_t>(now_ / 1000000);
        std::tm tm{};
        ::gmtime_r(&t, &tm);
        LocalTime lt;
        lt.year = tm.tm_year + 1900;
        lt.month = tm.tm_mon + 1;
        lt.day = tm.tm_mday;
        lt.weekday = tm.tm_wday;
        lt.hour = tm.tm_hour;
        lt.minute = tm.tm_min;
        lt.second = tm.tm_sec;
        lt.millisecond = static_cast<int>((now_ / 1000) % 1000);
        return lt;
    }
    // Returns at once with the clock moved on. Blocks and script lines that fell due meanwhile are
    // handled by the next poll() or wait().
    void sleepMs(unsigned ms) override { now_ += std::uint64_t(ms) * 1000; }
    std::uint64_t tickMs() override { return now_ / 1000; }
    void messageBox(const std::string& text, const std::string& caption) override {
        keepLast(boxes_, caption + ": " + text);
        std::fprintf(stderr, "%s: %s\n", cp1252ToUtf8(caption).c_str(), cp1252ToUtf8(text).c_str());
    }

    // ------------------------------------------------------------ for the test API
    // A library user that never clears them (a long run, a soak) keeps only
    // the newest entries of each log.
    template <class T>
    static void keepLast(std::deque<T>& log, T entry) {
        // The oldest entry goes before the new one is added, so a log never grows past the limit.
        if (log.size() >= headless::logLimit) log.pop_front();
        log.push_back(std::move(entry));
    }
    std::deque<std::string> soundLines_, drawLines_, boxes_;
    std::deque<std::vector<std::uint8_t>> blocks_;
    // The timeline; heardCount_ numbers the blocks ever recorded, so that a
    // block still queued finds its entry after older ones were dropped.
    std::deque<headless::HeardBlock> heard_;
    std::uint64_t heardCount_ = 0;
    std::deque<std::uint64_t> resets_;
    std::deque<headless::HeardTone> tones_;
    std::deque<headless::DeliveredLine> delivered_;
    // Covers more than the sample copies: the timeline, the resets, the tones and the delivered
    // lines also stop when it is false. The text lines of sound() are kept either way.
    bool recordBlocks_ = true;
    bool recordDrawing_ = true;
    std::function<void(std::uint32_t)> writeObserver_;
    // A copy of the image now looping. loopingSoundPlaying() takes an empty one to mean silence,
    // so stopping must clear it.
    std::vector<std::uint8_t> loop_;
    Rect work_{0, 0, 1920, 1040};
    bool active_ = true;
    bool clipboardBusy_ = false;
    int openResult_ = 0;

private:
    static std::string rect(const Rect& r) {
        return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
               std::to_string(r.bottom);
    }

    void log(std::string line) {
        keepLast(drawLines_, std::move(line));
    }

    void sound(const std::string& line) {
        keepLast(soundLines_, line);
        if (soundFile_) {
            std::fprintf(soundFile_, "%s\n", line.c_str());
            // Flushed line by line, so the file is complete up to the last sound even when the run
            // is aborted.
            std::fflush(soundFile_);
        }
    }

    void startClock() {
        const char* c = std::getenv("AURIVA_CLOCK");
        std::tm tm{};
        if (c && std::sscanf(c, "%d-%d-%dT%d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                             &tm.tm_min, &tm.tm_sec) == 6) {
            // struct tm counts years from 1900 and months from 0, so month 3 is stored as 2.
            // Unless all six numbers are read, the host's local time replaces every field.
            tm.tm_year -= 1900;
            tm.tm_mon -= 1;
        } else {
            std::time_t t = std::time(nullptr);
            ::localtime_r(&t, &tm);
        }
        // Civil time kept as if it were UTC, so no daylight change moves it.
        clockBase_ = ::timegm(&tm);
    }

    // Finds a queued block's timeline entry by number, as positions shift when old entries are
    // dropped. With 10 blocks recorded and 4 kept, the first kept is number 6, so number 8 is at
    // index 2 and number 5 gives null. The pointer is good only until the log next changes.
    headless::HeardBlock* heardOf(const Block& b) {
        const std::uint64_t first = heardCount_ - heard_.size();
        if (!recordBlocks_ || b.heard < first || b.heard >= heardCount_) return nullptr;
        return &heard_[b.heard - first];
    }

    void stopTone() {
        // A stop time of UINT64_MAX marks a tone that still sounds; an entry already stopped keeps
        // its time.
        if (!tones_.empty() && tones_.back().stop == UINT64_MAX) tones_.back().stop = now_;
    }

    void giveBack(WaveOut device, Device& d, WaveHeader* h) {
        // The flags change before the message is queued, so whoever handles it finds the header
        // already marked done and out of the queue.
        h->flags = (h->flags & ~WHDR_INQUEUE) | WHDR_DONE;
        enqueueMessage({d.callback, MM_WOM_DONE, static_cast<WParam>(device), reinterpret_cast<LParam>(h)});
    }

    void finishBlocks() {
        for (auto& [id, d] : devices_) {
            // Ends never decrease along a queue, so looking at the front is enough. One call may
            // return several blocks, in the order they were written.
            while (!d.queue.empty() && d.queue.front().endMicros <= now_) {
                if (headless::HeardBlock* h = heardOf(d.queue.front())) h->fate = headless::HeardBlock::Fate::Played;
                giveBack(id, d, d.queue.front().header);
                d.queue.pop_front();
            }
        }
    }

    // Recognises "after N ..." and gives N, in milliseconds, as microseconds: "after 250 key
    // enter" gives 250000. For any other line dueMicros is left unset, so callers must look at the
    // result first.
    static bool timedLine(const std::string& line, std::uint64_t& dueMicros) {
        if (line.rfind("after ", 0) != 0) return false;
        dueMicros = std::strtoull(line.c_str() + 6, nullptr, 10) * 1000;
        return true;
    }

    Window target() const {
        if (focusWindow_) return focusWindow_;
        auto all = windows();
        return all.empty() ? 0 : all.back();
    }

    void deliverNext() {
        std::string line = script_.front();
        // The line leaves the script before it is performed, because a "braille" line may put
        // itself back at the front.
        script_.pop_front();
        // The actual time, not the time the line was due: a line delivered late moves the timed
        // lines after it back as well.
        lastDelivery_ = now_;
        if (recordBlocks_) keepLast(delivered_, headless::DeliveredLine{now_, line});
        std::uint64_t due;
        if (timedLine(line, due)) {
            auto sp = line.find(' ', 6);
            line = sp == std::string::npos ? std::string() : line.substr(sp + 1);
            while (!line.empty() && line[0] == ' ') line.erase(0, 1);
        }
        perform(line);
    }

    void post(std::uint32_t msg, WParam wp, LParam lp = 1) { enqueueMessage({target(), msg, wp, lp}); }

    void releaseModifiers() {
        for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) {
            // Alt goes up as a system key only if it went down as one; with Ctrl held it was an
            // ordinary key. erase() tells whether the modifier was down, so no stray key-up is
            // sent.
            if (held_.erase(vk)) post(vk == VK_MENU && !ctrlWithAlt_ ? WM_SYSKEYUP : WM_KEYUP, vk);
        }
        ctrlWithAlt_ = false;
    }

    // The punctuation keys of a US keyboard: the key, then its plain and shifted characters.
    struct OemKey {
        int vk;
        char plain, shifted;
    };
    static constexpr OemKey kOemKeys[] = {
        {0xBA, ';', ':'}, {0xBB, '=', '+'}, {0xBC, ',', '<'}, {0xBD, '-', '_'},  {0xBE, '.', '>'}, {0xBF, '/', '?'},
        {0xC0, '`', '~'}, {0xDB, '[', '{'}, {0xDC, '\\', '|'}, {0xDD, ']', '}'}, {0xDE, '\'', '"'}};
    static constexpr const char* kShiftedDigits = ")!@#$%^&*(";

    // The virtual key that types c on a US keyboard (0 when none does).
    static int keyOf(unsigned char c) {
        if (std::isalpha(c) && c < 128) return std::toupper(c);
        if (std::isdigit(c)) return c;
        if (c == ' ') return VK_SPACE;
        // The position in the string is the digit: '@' is at 2 and gives the key '2'. The test of
        // c matters because strchr also finds the closing zero byte.
        if (const char* p = std::strchr(kShiftedDigits, c); p && c) return '0' + int(p - kShiftedDigits);
        for (const OemKey& k : kOemKeys)
            if (c && (k.plain == char(c) || k.shifted == char(c))) return k.vk;
        return 0;
    }

    // Names match in any letter case, and a single character stands for the key that types it.
    // Only the key is taken from it: "A" and "a" name the same key, and the shift state decides
    // what charOf() makes of it.
    static bool keyName(const std::string& n, int& vk) {
        static const std::map<std::string, int> names = {
            {"enter", VK_RETURN}, {"return", VK_RETURN}, {"esc", VK_ESCAPE}, {"escape", VK_ESCAPE},
            {"tab", VK_TAB}, {"backspace", VK_BACK}, {"home", VK_HOME}, {"end", VK_END},
            {"pgup", VK_PRIOR}, {"pageup", VK_PRIOR}, {"pgdn", VK_NEXT}, {"pagedown", VK_NEXT},
            {"up", VK_UP}, {"down", VK_DOWN}, {"left", VK_LEFT}, {"right", VK_RIGHT},
            {"insert", VK_INSERT}, {"ins", VK_INSERT}, {"delete", VK_DELETE}, {"del", VK_DELETE},
            {"space", VK_SPACE}, {"pause", VK_PAUSE}, {"break", VK_CANCEL}, {"cancel", VK_CANCEL},
            {"shift", VK_SHIFT}, {"ctrl", VK_CONTROL}, {"alt", VK_MENU},
        };
        const std::string lower = names::lowerAscii(n);
        if (auto it = names.find(lower); it != names.end()) {
            vk = it->second;
            return true;
        }
        // Needs a digit after the f, so a lone "f" goes on to be the letter key. Numbers outside 1
        // to 12 are not keys.
        if (lower.size() >= 2 && lower[0] == 'f' && std::isdigit(static_cast<unsigned char>(lower[1]))) {
            int k = std::atoi(lower.c_str() + 1);
            if (k >= 1 && k <= 12) {
                vk = VK_F1 + k - 1;
                return true;
            }
        }
        if (n.size() == 1) {
            vk = keyOf(static_cast<unsigned char>(n[0]));
            return vk != 0;
        }
        return false;
    }

    // The character a US layout gives for a key with these modifiers; -1: none.
    static int charOf(int vk, bool shift, bool ctrl, bool alt) {
        if (alt) return -1;
        if (ctrl) {
            // Ctrl with a letter gives the control codes 1 to 26, so Ctrl+C gives 3. Shift makes
            // no difference here.
            if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 1;
            switch (vk) {
            case VK_RETURN: return 13;
            case VK_BACK: return 8;
            case VK_SPACE: return 32;
            case 0xDB: return 27;
            case 0xDC: return 28;
            case 0xDD: return 29;
            default: return -1;
            }
        }
        if (vk >= 'A' && vk <= 'Z') return shift ? vk : vk + 32;
        if (vk >= '0' && vk <= '9') return shift ? kShiftedDigits[vk - '0'] : vk;
        for (const OemKey& k : kOemKeys)
            if (k.vk == vk) return shift ? k.shifted : k.plain;
        switch (vk) {
        case VK_RETURN: return 13;
        case VK_ESCAPE: return 27;
        case VK_TAB: return 9;
        case VK_BACK: return 8;
        case VK_SPACE: return 32;
        default: return -1;
        }
    }

    void pressKey(const std::string& spec) {
        bool shift = false, ctrl = false, alt = false;
        std::string rest = spec;
        for (;;) {
            auto plus = rest.find('+');
            // A plus sign in first or last place is the key itself, not a separator: "ctrl++"
            // takes off "ctrl" and leaves "+", on which the loop stops.
            if (plus == std::string::npos || plus == 0 || plus + 1 >= rest.size()) break;
            const std::string mod = names::lowerAscii(rest.substr(0, plus));
            if (mod == "ctrl" || mod == "control") ctrl = true;
            else if (mod == "shift") shift = true;
            else if (mod == "alt") alt = true;
            else if (mod == "altgr") ctrl = alt = true;
            else break;
            rest = rest.substr(plus + 1);
        }
        int vk;
        if (!keyName(rest, vk)) {
            std::fprintf(stderr, "headless: unknown key '%s'\n", spec.c_str());
            return;
        }
        bool sys = alt && !ctrl;  // Alt alone makes system keys, as on Windows
        auto hold = [&](int mod, bool want, std::uint32_t msg) {
            // A modifier already down from an earlier key sends no second key-down.
            if (want && !held_.count(mod)) {
                held_.insert(mod);
                post(msg, mod);
            }
        };
        hold(VK_CONTROL, ctrl, WM_KEYDOWN);
        hold(VK_MENU, alt, sys ? WM_SYSKEYDOWN : WM_KEYDOWN);
        hold(VK_SHIFT, shift, sys ? WM_SYSKEYDOWN : WM_KEYDOWN);
        // Remembered for releaseModifiers(), which must send the kind of key-up that matches how
        // Alt went down here.
        if (ctrl && alt) ctrlWithAlt_ = true;
        post(sys ? WM_SYSKEYDOWN : WM_KEYDOWN, vk);
        int ch = charOf(vk, shift, ctrl, alt);
        if (ch >= 0) post(WM_CHAR, static_cast<WParam>(ch));
        // The key goes up at once, but the modifiers stay in held_ until wait() finds the program
        // idle, so keyDown() still reports them while these messages are handled.
        post(sys ? WM_SYSKEYUP : WM_KEYUP, vk);
    }

    void typeText(const std::string& utf8) {
        // Script text is UTF-8 and the program gets one cp1252 byte per character. No Shift is
        // sent for capitals: 'A' and 'a' arrive with the same key code, and WM_CHAR alone carries
        // the case.
        for (unsigned char c : utf8ToCp1252(utf8)) {
            int vk = keyOf(c);
            if (!vk) vk = 0xE5;  // composed by the input method
            post(WM_KEYDOWN, vk);
            post(WM_CHAR, c);
            post(WM_KEYUP, vk);
        }
    }

    void chord(std::istringstream& args) {
        std::vector<int> keys;
        std::string k;
        while (args >> k) {
            int vk = 0;
            if (k == "space" || k == "Space") vk = VK_SPACE;
            else if (k.size() == 1 && std::isalpha(static_cast<unsigned char>(k[0]))) vk = std::toupper(static_cast<unsigned char>(k[0]));
            if (vk) keys.push_back(vk);
        }
        // Every key goes down before the first goes up, so the program sees them pressed together.
        // Only single letters and "space" take part, other words are skipped, and letters always
        // arrive in lower case.
        for (int vk : keys) {
            post(WM_KEYDOWN, vk);
            post(WM_CHAR, vk == VK_SPACE ? 32 : vk + 32);
        }
        for (int vk : keys) post(WM_KEYUP, vk);
    }

    void perform(const std::string& line) {
        std::istringstream args(line);
        std::string verb;
        args >> verb;
        std::string rest;
        auto sp = line.find(' ');
        // Everything after the first space, further blanks included, so "text" can type leading
        // spaces that reading from the stream would swallow.
        if (sp != std::string::npos) rest = line.substr(sp + 1);
        if (verb == "text") {
            typeText(rest);
        } else if (verb == "key") {
            std::string k;
            args >> k;
            pressKey(k);
        } else if (verb == "chord") {
            chord(args);
        } else if (verb == "rclick" || verb == "mouse") {
            int x = 0, y = 0;
            args >> x >> y;
            mouseX_ = x;
            mouseY_ = y;
            // Packed as Windows does, y in the high 16 bits and x in the low 16: x 10 and y 2 give
            // 131082. The masks keep a negative x from spilling into y.
            post(verb == "rclick" ? WM_RBUTTONDOWN : WM_MOUSEMOVE, 0, (LParam(y & 0xFFFF) << 16) | (x & 0xFFFF));
        } else if (verb == "rrelease") {
            // The release carries no position of its own and uses that of the last "mouse" or
            // "rclick" line.
            post(WM_RBUTTONUP, 0, (LParam(mouseY_ & 0xFFFF) << 16) | (mouseX_ & 0xFFFF));
        } else if (verb == "clipboard") {
            // Sets the contents directly, so it works even while the clipboard is set to be busy.
            clipboard_ = utf8ToCp1252(rest);
        } else if (verb == "close") {
            post(WM_CLOSE, 0, 0);
        } else if (verb == "braille") {
            // Real time, for a run that a braille display drives: waits for the
            // display's next key, which the program then reads from it. A
            // display found since the program last looked is first given the
            // program's content, which the key answers: the line comes again.
            // Without one registered the line waits for nothing.
            const InputSource* display = inputSource("braille");
            if (display && !brailleLineHeld_ && display->contentOwed()) {
                brailleLineHeld_ = true;
                // What goes back is the line without any "after" prefix, so it does not wait for
                // its delay twice. As an untimed line it also stops the loop in poll(), which
                // gives the program its turn.
                script_.push_front(line);
            } else {
                brailleLineHeld_ = false;
                if (display) display->waitForInput(10000);
            }
            // An empty message, sent in both cases so that the program's loop turns once more.
            post(WM_NULL, 0, 0);
        } else {
            std::fprintf(stderr, "headless: unknown script line '%s'\n", line.c_str());
        }
    }

    std::deque<std::string> script_;
    std::uint64_t now_ = 0, lastDelivery_ = 0;
    std::time_t clockBase_ = 0;
    bool brailleLineHeld_ = false;  // a "braille" line put back once for the program to show its content
    std::set<int> held_;
    bool ctrlWithAlt_ = false;
    int endRequests_ = 0;
    int mouseX_ = 0, mouseY_ = 0;
    std::map<Window, NativeWindow> windows_;
    Window focusWindow_ = 0;
    std::map<Font, FontRecord> fonts_;
    Font nextFont_ = 1;
    Snapshot nextSnapshot_ = 1;
    std::map<WaveOut, Device> devices_;
    WaveOut nextDevice_ = 1;
    std::string clipboard_;
    std::FILE* soundFile_ = nullptr;
};

// The backend in use, when it is this one.
HeadlessBackend* current() { return dynamic_cast<HeadlessBackend*>(&backend()); }

// Ends the process rather than returning null, so the test functions below can use the result
// unchecked. Only active() may be called while another backend is in use.
HeadlessBackend& instance() {
    HeadlessBackend* b = current();
    if (!b) {
        std::fprintf(stderr, "headless test API used without AURIVA_PLATFORM=headless\n");
        std::abort();
    }
    return *b;
}

}  // namespace

std::unique_ptr<Backend> makeHeadlessBackend(std::string&) { return std::make_unique<HeadlessBackend>(); }

namespace headless {

bool active() { return current() != nullptr; }
void addScript(const std::string& lines) { instance().addScript(lines); }
std::size_t scriptLinesLeft() { return instance().linesLeft(); }
// Results are copies, so they stay as they were while the program runs on and the logs change.
template <class T>
std::vector<T> copyOf(const std::deque<T>& log) {
    return {log.begin(), log.end()};
}

std::vector<std::string> soundLog() { return copyOf(instance().soundLines_); }
// heardCount_ must not be reset here: blocks still queued keep their old numbers, which now lie
// below the first kept entry, so heardOf() finds nothing for them instead of a newer block's
// entry. A tone that is sounding goes on, but its entry is gone.
void clearSoundLog() {
    auto& b = instance();
    b.soundLines_.clear();
    b.blocks_.clear();
    b.heard_.clear();
    b.resets_.clear();
    b.tones_.clear();
    b.delivered_.clear();
}
std::vector<std::vector<std::uint8_t>> soundBlocks() { return copyOf(instance().blocks_); }
Timeline timeline() {
    auto& b = instance();
    return {copyOf(b.heard_), copyOf(b.resets_), copyOf(b.tones_), copyOf(b.delivered_)};
}
std::vector<std::string> drawLog() { return copyOf(instance().drawLines_); }
void clearDrawLog() { instance().drawLines_.clear(); }
std::vector<std::string> messageBoxes() { return copyOf(instance().boxes_); }
std::uint64_t nowMicros() { return instance().now(); }
void setWorkArea(int width, int height) { instance().work_ = {0, 0, width, height}; }
void setActive(bool a) { instance().active_ = a; }
void setClipboardBusy(bool busy) { instance().clipboardBusy_ = busy; }
// Applies to every later opening until it is set to 0 again; devices already open are not
// affected.
void setWaveOpenResult(int code) { instance().openResult_ = code; }
// The observer runs inside waveOutWrite(), with the block already queued. An empty function
// removes it.
void setWriteObserver(std::function<void(std::uint32_t)> observer) {
    instance().writeObserver_ = std::move(observer);
}
bool loopingSoundPlaying() { return !instance().loop_.empty(); }
std::vector<std::uint8_t> loopingSound() { return instance().loop_; }

}  // namespace headless

}  // namespace platform
