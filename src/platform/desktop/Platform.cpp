// The desktop's common half: the message queue and what registers with the
// pumps, the window table and painting, and the forwarding of everything
// else to the backend.
#include "Backend.hpp"
#include "WaveFile.hpp"
#include "platform/base/ModuleState.hpp"
#include "platform/host/HostFiles.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>

namespace platform {

// Programs that link the SDL backend in (its own tests) have this; the others
// load it from lib/navira/libauriva_sdl.so beside their folder when it is chosen.
std::unique_ptr<Backend> makeSdlBackend(std::string& why) __attribute__((weak));

namespace {

// The common half's record of one window. `invalidArea` means something only while `invalid` is
// true, and `painting` is true between beginPaint and endPaint, when no further WM_PAINT is
// generated and drawing calls put off their present.
struct WindowRecord {
    WindowProc proc = nullptr;
    std::string title;
    bool invalid = false;
    Rect invalidArea;
    bool painting = false;
};

// `lock` guards the queue, the thread handlers and the two sound failure flags, which other
// threads may reach. The window table is read and changed without it.
struct State {
    std::mutex lock;
    std::deque<Message> queue;
    std::map<Window, WindowRecord> windows;
    // Starts at 1 because 0 means no window. createWindow only counts up, so a message still
    // queued for a destroyed window does not reach a later one.
    Window nextWindow = 1;
    std::unique_ptr<Backend> backend;
    std::function<std::vector<std::string>()> screenSource;
    bool exited = false;  // the exit handler has run
    bool soundFailed = false, soundNoticeTaken = false;
    WaveWriteObserver writeObserver = nullptr;
    std::uint64_t sleptMs = 0;  // all the program's sleeps, on the platform clock
    // Registered from above: under `lock`, since calls are posted from any thread.
    std::vector<std::pair<std::uint32_t, ThreadMessageHandler>> threadHandlers;
    // Registered and read on the program's thread.
    std::vector<InputSource> inputSources;
};

State& state() { return moduleState<State>(reset); }

// Writes the rows one per line, without their trailing blanks and turned into UTF-8. A row "AB   "
// becomes "AB", and a blank row becomes an empty line, so line numbers still match screen rows.
void writeScreenDump() {
    const char* path = std::getenv("AURIVA_SCREEN");
    if (!path || !*path) return;
    std::string text;
    for (std::string row : screenRows()) {
        while (!row.empty() && row.back() == ' ') row.pop_back();
        text += cp1252ToUtf8(row);
        text += '\n';
    }
    writeWholeFile(path, text);
}

// Registered once for each backend made, so it can run several times at one exit; `exited` lets
// the first run do the work.
void atProgramExit() {
    auto& s = state();
    if (s.exited) return;
    s.exited = true;
    writeScreenDump();
    // Nothing may play from memory the exit is about to free.
    if (s.backend) s.backend->stop();
}

// What the module calls in the program, kept in every program that may load it.
[[gnu::used]] const void* const kForTheSdlModule[] = {
    reinterpret_cast<const void*>(&enqueueMessage), reinterpret_cast<const void*>(&postMessage),
    reinterpret_cast<const void*>(&queueEmpty), reinterpret_cast<const void*>(&cp1252ToUtf8),
    reinterpret_cast<const void*>(&utf8ToCp1252),
    reinterpret_cast<const void*>(static_cast<void (*)(Window, const Rect*, bool)>(&invalidate)),
    reinterpret_cast<const void*>(static_cast<wavefile::Image (*)(const std::uint8_t*, std::size_t,
                                                                 const wavefile::Rules&, std::uint64_t)>(
        &wavefile::read))};

// Uses the linked-in factory when there is one: the weak symbol's address is null in a program
// without it. Otherwise the module is opened and stays open, because the backend's code lives in
// it. Null means failure, with the reason in `why`.
std::unique_ptr<Backend> loadSdlBackend(std::string& why) {
    if (makeSdlBackend) return makeSdlBackend(why);
    const std::string file = programFolder() + "/../lib/navira/libauriva_sdl.so";
    void* module = openLibrary(file);
    if (!module) {
        const char* e = libraryError();
        // The loader may have no text to give, and a std::string must not be built from null, so
        // the path stands in as the reason.
        why = e ? e : file;
        return nullptr;
    }
    using Make = Backend* (*)(std::string*);
    auto make = reinterpret_cast<Make>(libraryProc(module, "auriva_make_sdl_backend"));
    if (!make) {
        why = file + ": no SDL backend in it";
        return nullptr;
    }
    // The module hands over a raw pointer that this unique_ptr then owns; a null one passes
    // through as the failure, with `why` filled by the module.
    return std::unique_ptr<Backend>(make(&why));
}

using BackendFactory = std::unique_ptr<Backend> (*)(std::string& why);
struct BackendChoice {
    const char* name;
    BackendFactory make;
};
// The first is used when AURIVA_PLATFORM is unset or empty.
constexpr BackendChoice kBackends[] = {{"sdl", loadSdlBackend}, {"headless", makeHeadlessBackend}};

// Returns a backend or ends the process with status 2, so callers need no null check. A chosen
// backend that cannot start is not replaced by the next in the table: falling back silently to
// headless would leave the user without a window and without a reason.
std::unique_ptr<Backend> makeBackend() {
    const char* given = std::getenv("AURIVA_PLATFORM");
    const std::string want = given && *given ? given : kBackends[0].name;
    for (const BackendChoice& choice : kBackends) {
        if (want != choice.name) continue;
        std::string why;
        if (auto made = choice.make(why)) return made;
        std::fprintf(stderr,
                     "Sem tela: a janela não pode ser aberta (%s). "
                     "Defina AURIVA_PLATFORM=headless para usar o programa sem ela.\n",
                     why.c_str());
        // _Exit runs neither exit handlers nor static destructors, so nothing tries to tidy up a
        // desktop that never came up.
        std::_Exit(2);
    }
    std::string names;
    // The separator goes before each name but the first, which gives "sdl or headless".
    for (const BackendChoice& choice : kBackends) names += std::string(names.empty() ? "" : " or ") + choice.name;
    std::fprintf(stderr, "AURIVA_PLATFORM=%s names no backend; use %s.\n", want.c_str(), names.c_str());
    std::_Exit(2);
}

}  // namespace

// Works through the environment, which makeBackend reads when it next runs. A backend that already
// exists stays in use until reset().
void chooseHeadlessBackend() {
    ::setenv("AURIVA_PLATFORM", "headless", 1);
    ::unsetenv("AURIVA_KEYS");
}

namespace {

// The smallest rectangle around both, including what lies between: (0,0,10,10) and (20,5,30,8)
// give (0,0,30,10). An empty Rect is not neutral here, since its zeros pull the left and top edges
// to 0; invalidate therefore starts afresh when nothing is pending.
Rect unite(const Rect& a, const Rect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// A device or a sound from before a reset belongs to no backend that follows
// it: stopping it makes no new backend.
bool haveBackend() { return state().backend != nullptr; }

// The pointer goes into a std::map, so it survives the creation and removal of other windows but
// dangles once this one is destroyed. Look the window up again after calling a window procedure.
WindowRecord* findWindow(Window w) {
    auto& s = state();
    auto it = s.windows.find(w);
    return it == s.windows.end() ? nullptr : &it->second;
}

}  // namespace

Backend& backend() {
    auto& s = state();
    if (!s.backend) {
        s.backend = makeBackend();
        // Installed with every backend, in the order a program started afresh
        // installs it; the first call at exit does the work.
        std::atexit(atProgramExit);
    }
    return *s.backend;
}

void reset() {
    auto& s = state();
    // Its sound threads post into the queue: they stop while the queue is there.
    if (s.backend) s.backend->stop();
    // The backend goes while the old state is still in place, so whatever it still does to the
    // queue as it is torn down does not touch the new state.
    s.backend.reset();
    renewState<State>();
}

// The lock is held for the push alone, so any thread may call this, but not while holding `lock`,
// which is not recursive.
void enqueueMessage(const Message& m) {
    auto& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.queue.push_back(m);
}

// True only for the moment of the call, as another thread may post right after it. waitMessage
// relies on wake() to cover that gap.
bool queueEmpty() {
    auto& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    return s.queue.empty();
}

// A copy in ascending order of id, so the caller may destroy windows while walking through it.
std::vector<Window> windows() {
    std::vector<Window> out;
    for (auto& [id, rec] : state().windows) out.push_back(id);
    return out;
}

std::vector<std::string> screenRows() {
    auto& s = state();
    if (!s.screenSource) return {};
    return s.screenSource();
}

void setScreenSource(std::function<std::vector<std::string>()> source) {
    state().screenSource = std::move(source);
}

void postMessage(Window w, std::uint32_t msg, WParam wp, LParam lp) {
    // The message goes in before the wake: a waiter woken first could find the queue empty and go
    // back to sleep.
    enqueueMessage({w, msg, wp, lp});
    backend().wake();
}

void wakeWaits() {
    // Without a backend no wait can be under way, since waitMessage makes one before it sleeps.
    if (haveBackend()) backend().wake();
}

// The code travels in wParam as an unsigned value, so a negative code has to be cast back to int
// by the reader.
void postQuitMessage(int code) { postMessage(0, WM_QUIT, static_cast<WParam>(code), 0); }

// Takes the oldest queued message that passes the filter and leaves the others in order: with
// messages for windows 1 and 2 queued, filter 2 takes the second and the first stays. Thread
// messages other than WM_QUIT are seen only with filter 0.
bool peekMessage(Message& out, Window filter) {
    auto& s = state();
    // Must come before the lock is taken: polling puts input into the queue through
    // enqueueMessage, which locks the same mutex.
    backend().poll();
    {
        std::lock_guard<std::mutex> g(s.lock);
        for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
            // WM_QUIT belongs to the thread, so every filter sees it.
            if (filter == 0 || it->window == filter || it->message == WM_QUIT) {
                out = *it;
                s.queue.erase(it);
                return true;
            }
        }
    }
    // As on Windows, painting is generated when nothing else is waiting.
    for (auto& [id, rec] : s.windows) {
        // This WM_PAINT is made up on the spot and never queued. The window stays invalid until
        // beginPaint, so a caller that does not paint is given the same message again. Among
        // several invalid windows the lowest id comes first.
        if (rec.invalid && !rec.painting && (filter == 0 || filter == id)) {
            out = {id, WM_PAINT, 0, 0};
            return true;
        }
    }
    return false;
}

void setThreadMessageHandler(std::uint32_t message, ThreadMessageHandler handler) {
    auto& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    for (auto& [number, known] : s.threadHandlers)
        if (number == message) {
            known = handler;
            return;
        }
    s.threadHandlers.emplace_back(message, handler);
}

// Names are compared by content, and a known name is overwritten in place. The name itself is kept
// as a pointer, so its text must outlive the registration.
void addInputSource(const InputSource& source) {
    auto& sources = state().inputSources;
    for (InputSource& known : sources)
        if (std::string(known.name) == source.name) {
            known = source;
            return;
        }
    sources.push_back(source);
}

// The pointer goes into a vector that may move when another source is added, so do not keep it
// across addInputSource.
const InputSource* inputSource(const std::string& name) {
    for (const InputSource& known : state().inputSources)
        if (known.name == name) return &known;
    return nullptr;
}

namespace {
bool inputReady() {
    for (const InputSource& source : state().inputSources)
        if (source.ready && source.ready()) return true;
    return false;
}
}  // namespace

// A wake need not bring a message, so after each wait everything is looked at again. The paint
// test matches the one in peekMessage: if this returned for a window that peekMessage passes over,
// the pump would spin without sleeping.
void waitMessage() {
    auto& b = backend();
    for (;;) {
        b.poll();
        if (!queueEmpty() || inputReady()) return;
        for (auto& [id, rec] : state().windows)
            if (rec.invalid && !rec.painting) return;
        b.wait();
    }
}

LParam dispatchMessage(const Message& m) {
    if (m.window == 0) {
        ThreadMessageHandler handler = nullptr;
        {
            auto& s = state();
            std::lock_guard<std::mutex> g(s.lock);
            for (auto& [number, known] : s.threadHandlers)
                if (number == m.message) handler = known;
        }
        // Called after the lock is released, because a handler that posts a message would
        // otherwise block on the same mutex. A number without a handler yields 0.
        return handler ? handler(m) : 0;
    }
    auto* rec = findWindow(m.window);
    // A message can outlive its window in the queue; it is dropped here.
    if (!rec) return 0;
    if (!rec->proc) return defWindowProc(m.window, m.message, m.wParam, m.lParam);
    return rec->proc(m.window, m.message, m.wParam, m.lParam);
}

LParam defWindowProc(Window w, std::uint32_t msg, WParam wp, LParam lp) {
    switch (msg) {
    case WM_CLOSE:
        destroyWindow(w);
        return 0;
    case WM_SYSKEYDOWN:
        // Posted rather than destroying the window at once, so the window's own procedure meets
        // WM_CLOSE and can answer it differently.
        if (static_cast<int>(wp & 0xFF) == 0x73) postMessage(w, WM_CLOSE);  // Alt+F4
        return 0;
    case WM_PAINT:
        // An empty paint still validates the window; without it peekMessage would produce WM_PAINT
        // for it without end.
        beginPaint(w);
        endPaint(w);
        return 0;
    default:
        return 0;
    }
}

Window createWindow(const std::string& title, int width, int height, WindowProc proc) {
    auto& s = state();
    Window id = s.nextWindow++;
    WindowRecord rec;
    rec.proc = proc;
    rec.title = title;
    // The record is in the table before the native window is made and before the procedure runs,
    // so calls that the procedure makes with this id already find the window.
    s.windows[id] = rec;
    backend().createNativeWindow(id, title, width, height);
    MinMaxInfo info;
    Rect work = backend().workArea();
    // The limits start as the size of the work area, not its corner: a work area of
    // (0,40,1920,1080) gives 1920 by 1040. The procedure may change them through the pointer,
    // which is good only during that call.
    info.maxSize = {work.right - work.left, work.bottom - work.top};
    info.maxTrackSize = info.maxSize;
    if (proc) {
        proc(id, WM_GETMINMAXINFO, 0, reinterpret_cast<LParam>(&info));
        backend().setSizeLimits(id, info);
        proc(id, WM_CREATE, 0, 0);
    }
    return id;
}

void showWindow(Window w, bool maximized) {
    backend().showNativeWindow(w, maximized);
    // About a million pixels each way, so the whole window counts as invalid whatever size it
    // takes once shown, without asking for its client size here.
    Rect all{0, 0, 1 << 20, 1 << 20};
    invalidate(w, &all, true);
}

void setWindowTitle(Window w, const std::string& title) {
    if (auto* rec = findWindow(w)) {
        rec->title = title;
        backend().setNativeTitle(w, title);
    }
}

std::string windowTitle(Window w) {
    auto* rec = findWindow(w);
    return rec ? rec->title : std::string();
}

void setWindowProc(Window w, WindowProc proc) {
    if (auto* rec = findWindow(w)) rec->proc = proc;
}

void destroyWindow(Window w) {
    auto* rec = findWindow(w);
    if (!rec) return;
    WindowProc proc = rec->proc;
    // Sent while the record and the native window still exist, so the procedure can still use the
    // window as it cleans up.
    if (proc) proc(w, WM_DESTROY, 0, 0);
    backend().destroyNativeWindow(w);
    // Erased by id, not through `rec`, which the procedure may have made stale. Messages still
    // queued for the window stay there until dispatchMessage drops them.
    state().windows.erase(w);
}

bool isActiveWindow(Window w) { return findWindow(w) && backend().isActive(w); }
Rect windowRect(Window w) { return backend().nativeWindowRect(w); }
Rect clientRect(Window w) { return backend().nativeClientRect(w); }

// Only records what needs painting; the paint comes from updateWindow or from a later peekMessage.
// A null area is moved to the origin: a client rectangle of (10,30,650,510) becomes (0,0,640,480).
// Areas that pile up before a paint merge into one rectangle.
void invalidate(Window w, const Rect* area, bool) {
    auto* rec = findWindow(w);
    if (!rec) return;
    Rect client = backend().nativeClientRect(w);
    Rect r = area ? *area : Rect{0, 0, client.right - client.left, client.bottom - client.top};
    rec->invalidArea = rec->invalid ? unite(rec->invalidArea, r) : r;
    rec->invalid = true;
}

void updateWindow(Window w) {
    auto* rec = findWindow(w);
    if (!rec || !rec->invalid || rec->painting) return;
    // Goes straight to the procedure, ahead of anything queued.
    dispatchMessage({w, WM_PAINT, 0, 0});
    // Looked up again because the procedure may have destroyed the window, which would leave the
    // old pointer dangling.
    if ((rec = findWindow(w)) && rec->invalid && !rec->painting) {
        rec->invalid = false;  // a procedure that did not paint still validates
    }
}

// Returns the pending area, or an empty one when nothing was invalid or the window is unknown.
// Each call needs its endPaint: while `painting` stays set, the window gets no further WM_PAINT.
Rect beginPaint(Window w) {
    auto* rec = findWindow(w);
    if (!rec) return {};
    rec->painting = true;
    Rect r = rec->invalid ? rec->invalidArea : Rect{};
    // Validated at the start, not in endPaint, so an area invalidated while the procedure draws
    // stays pending for the next paint.
    rec->invalid = false;
    return r;
}

// Shows in one step what was drawn since beginPaint, as the drawing calls in between do not
// present on their own.
void endPaint(Window w) {
    if (auto* rec = findWindow(w)) rec->painting = false;
    backend().present(w);
}

Font createFont(const std::string& face, int height, int width, int weight) {
    return backend().createFont(face, height, width, weight);
}
void deleteFont(Font f) { backend().deleteFont(f); }
FontMetrics fontMetrics(Font f) { return backend().fontMetrics(f); }
std::string fontFace(Font f) { return backend().fontFace(f); }

namespace {
// Decides when drawText, fillRect and copyPixels reach the screen: inside a paint they leave it to
// endPaint, which avoids showing half-drawn content; outside one, each call presents at once.
bool paintingNow(Window w) {
    auto* rec = findWindow(w);
    return rec && rec->painting;
}
}  // namespace

void drawText(Window w, Font f, int x, int y, const char* bytes, std::size_t count, Rgb fg, Rgb bg) {
    if (!findWindow(w)) return;
    backend().drawText(w, f, x, y, bytes, count, fg, bg);
    if (!paintingNow(w)) backend().present(w);
}
void fillRect(Window w, const Rect& r, Rgb c) {
    if (!findWindow(w)) return;
    backend().fillRect(w, r, c);
    if (!paintingNow(w)) backend().present(w);
}
void copyPixels(Window w, const Rect& src, int dx, int dy) {
    if (!findWindow(w)) return;
    backend().copyPixels(w, src, dx, dy);
    if (!paintingNow(w)) backend().present(w);
}
Snapshot takeSnapshot(Window w, int width, int height) { return backend().takeSnapshot(w, width, height); }
void stretchSnapshot(Window w, Snapshot s, const Rect& src, const Rect& dst) {
    if (!findWindow(w)) return;
    backend().stretchSnapshot(w, s, src, dst);
    // Unlike the other drawing calls, this presents even inside a paint.
    backend().present(w);
}
void freeSnapshot(Snapshot s) { backend().freeSnapshot(s); }
void createCaret(Window w, int width, int height) { backend().createCaret(w, width, height); }
void setCaretPos(Window w, int x, int y) { backend().setCaretPos(w, x, y); }
void showCaret(Window w) { backend().showCaret(w); }
void destroyCaret(Window w) { backend().destroyCaret(w); }

bool keyDown(int vk) { return backend().keyDown(vk); }
Rect workArea() { return backend().workArea(); }
int systemMetric(Metric m) { return backend().systemMetric(m); }
void beep() { backend().beep(); }
void playLoopingSound(const std::uint8_t* image, std::size_t size, unsigned hz) {
    backend().playLoopingSound(image, size, hz);
}
void stopLoopingSound() {
    if (haveBackend()) backend().stopLoopingSound();
}

int waveOutOpen(WaveOut& device, const WaveFormat& format, Window callback) {
    // Cleared first, so a refused format leaves the caller with "none" rather than an old handle.
    device = 0;
    // What any device plays: PCM, mono or stereo, 8 or 16 bits, a sensible rate.
    const bool goodBits = format.bitsPerSample == 8 || format.bitsPerSample == 16;
    // The block size must agree with the other fields: 16-bit stereo needs 2 * (16 / 8) = 4 bytes,
    // 8-bit mono 1. The average byte rate is not checked.
    if (format.formatTag != 1 || format.channels < 1 || format.channels > 2 || !goodBits ||
        format.samplesPerSec < 1000 || format.samplesPerSec > 192000 ||
        format.blockAlign != format.channels * (format.bitsPerSample / 8))
        return WAVERR_BADFORMAT;
    return backend().waveOutOpen(device, format, callback);
}
void noteSoundFailure(const std::string& device, const std::string& why) {
    auto& s = state();
    {
        std::lock_guard<std::mutex> hold(s.lock);
        // Tested and set under one lock, so of several threads failing together only one goes on
        // to print, and it prints with the lock released.
        if (s.soundFailed) return;
        s.soundFailed = true;
    }
    // The literal is split after \xB4 because a hex escape takes every hex digit that follows, and
    // the "d" and "e" of "de" would be read as part of it.
    std::fprintf(stderr, "Sem som: %s n\xC3\xA3o p\xC3\xB4" "de ser aberto: %s\n", device.c_str(),
                 why.empty() ? "motivo desconhecido" : why.c_str());
}

bool takeSoundFailureNotice() {
    auto& s = state();
    std::lock_guard<std::mutex> hold(s.lock);
    // Both flags are handled under the lock, so two callers cannot both be told true.
    if (!s.soundFailed || s.soundNoticeTaken) return false;
    s.soundNoticeTaken = true;
    return true;
}

int waveOutPrepareHeader(WaveOut device, WaveHeader* h) {
    if (!device) return MMSYSERR_INVALHANDLE;
    if (!h || !h->data) return MMSYSERR_INVALPARAM;
    // Clears the mark of an earlier playing so that a header can be used again: flags of 1 become
    // 2.
    h->flags = (h->flags & ~WHDR_DONE) | WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}
int waveOutUnprepareHeader(WaveOut device, WaveHeader* h) {
    if (!device) return MMSYSERR_INVALHANDLE;
    if (!h) return MMSYSERR_INVALPARAM;
    // A queued block still belongs to the device. The common code sets this flag in waveOutWrite
    // and does not clear it; that falls to the backend when it hands the block back.
    if (h->flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    h->flags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}
int waveOutWrite(WaveOut device, WaveHeader* h) {
    if (!device) return MMSYSERR_INVALHANDLE;
    if (!h || !(h->flags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    // Set before the backend gets the block, since a sound thread may finish it before the call
    // returns, and setting the flags afterwards would wipe out its WHDR_DONE. A prepared header
    // that has already played goes from 3 to 18.
    h->flags = (h->flags & ~WHDR_DONE) | WHDR_INQUEUE;
    const int result = haveBackend() ? backend().waveOutWrite(device, h) : MMSYSERR_INVALHANDLE;
    // The observer runs on the writing thread, and only for blocks the backend accepted.
    if (result == MMSYSERR_NOERROR && state().writeObserver) state().writeObserver();
    return result;
}
void setWaveWriteObserver(WaveWriteObserver observer) { state().writeObserver = observer; }
// Asking does not create a backend; without one nothing can be sounding.
bool soundInFlight() { return haveBackend() && backend().soundInFlight(); }
bool soundAudible() { return haveBackend() && backend().soundAudible(); }
int waveOutReset(WaveOut device) {
    return device && haveBackend() ? backend().waveOutReset(device) : MMSYSERR_INVALHANDLE;
}
int waveOutClose(WaveOut device) {
    return device && haveBackend() ? backend().waveOutClose(device) : MMSYSERR_INVALHANDLE;
}

bool setClipboardText(const std::string& text) { return backend().setClipboardText(text); }
bool getClipboardText(std::string& out) { return backend().getClipboardText(out); }
LocalTime localTime() { return backend().localTime(); }
void sleepMs(unsigned ms) {
    // Counts what was asked for, not what elapsed: sleeps of 30 and 20 add up to 50 even if the
    // system wakes the program late.
    state().sleptMs += ms;
    backend().sleepMs(ms);
}
std::uint64_t tickMs() { return backend().tickMs(); }
std::uint64_t sleptMs() { return state().sleptMs; }
// The starting point of steady_clock is arbitrary, so only differences between two calls mean
// anything.
std::uint64_t realMs() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
void messageBox(const std::string& text, const std::string& caption) { backend().messageBox(text, caption); }

}  // namespace platform
