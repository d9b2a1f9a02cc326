// The BrlAPI client. The only file that includes brlapi.h.
#include "Braille.hpp"

#include "platform/base/ModuleState.hpp"
#include "platform/desktop/Platform.hpp"
#include "platform/host/Connections.hpp"
#include "platform/host/Host.hpp"
#include "platform/text/Text.hpp"

#include <brlapi.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace platform::braille {

namespace {

constexpr std::uint64_t kRetryMs = 1000;

// libbrlapi is opened when a display is first wanted, not linked: it brings
// seven libraries of its own, most bound whole at load, which took a tenth of
// every run's start-up. Opened once, kept to the end of the process.
struct Library {
    decltype(&brlapi_getHandleSize) getHandleSize = nullptr;
    decltype(&brlapi__setExceptionHandler) setExceptionHandler = nullptr;
    decltype(&brlapi__openConnection) openConnection = nullptr;
    decltype(&brlapi__closeConnection) closeConnection = nullptr;
    decltype(&brlapi__enterTtyModeWithPath) enterTtyModeWithPath = nullptr;
    decltype(&brlapi__leaveTtyMode) leaveTtyMode = nullptr;
    decltype(&brlapi__setParameter) setParameter = nullptr;
    decltype(&brlapi__getDisplaySize) getDisplaySize = nullptr;
    decltype(&brlapi__readKey) readKey = nullptr;
    decltype(&brlapi__writeWText) writeWText = nullptr;
    bool bound = false;
};

const Library& library() {
    static const Library lib = [] {
        Library l;
        void* so = platform::openLibrary(AURIVA_BRLAPI_LIBRARY);
        if (!so) return l;
        auto bind = [so](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(platform::libraryProc(so, name));
            return fn != nullptr;
        };
        bool bound = bind(l.getHandleSize, "brlapi_getHandleSize");
        bound = bind(l.setExceptionHandler, "brlapi__setExceptionHandler") && bound;
        bound = bind(l.openConnection, "brlapi__openConnection") && bound;
        bound = bind(l.closeConnection, "brlapi__closeConnection") && bound;
        bound = bind(l.enterTtyModeWithPath, "brlapi__enterTtyModeWithPath") && bound;
        bound = bind(l.leaveTtyMode, "brlapi__leaveTtyMode") && bound;
        bound = bind(l.setParameter, "brlapi__setParameter") && bound;
        bound = bind(l.getDisplaySize, "brlapi__getDisplaySize") && bound;
        bound = bind(l.readKey, "brlapi__readKey") && bound;
        bound = bind(l.writeWText, "brlapi__writeWText") && bound;
        l.bound = bound;
        return l;
    }();
    return lib;
}

struct State {
    ~State() {
        if (first.joinable()) first.join();
        drop(false);
    }

    // libbrlapi's handle is opaque: its size comes from the library.
    std::unique_ptr<unsigned char[]> handleBytes;
    bool wanted = false, open = false, broken = false, tried = false;
    int fd = -1;
    int cells = 0;
    // When the last try was made, on the platform clock, in real time and
    // in the program's sleeps.
    std::uint64_t lastTry = 0, lastTryReal = 0, lastTrySlept = 0;
    std::deque<Key> pending;

    // The first try, made beside the program's start-up: nothing else here
    // is touched until it is over and taken up (settle()).
    std::thread first;
    std::atomic<bool> firstDone{false};

    std::wstring shownText;  // what the display holds now
    int shownCursor = -2;
    bool fresh = false;  // the caller's content is wanted again

    brlapi_handle_t* handle() { return reinterpret_cast<brlapi_handle_t*>(handleBytes.get()); }
    void drop(bool giveBack);
};

State& state() { return platform::moduleState<State>(reset); }

// libbrlapi's own handler prints and aborts; ours only marks the connection
// as lost, and the call that met the error then fails.
void onException(brlapi_handle_t*, int, brlapi_packetType_t, const void*, size_t) { state().broken = true; }

// A closed socket must not end the program with SIGPIPE: the signal is held
// back while libbrlapi writes and swallowed if the write raised it.
void State::drop(bool giveBack) {
    if (!open) return;
    SigpipeHeld guard;
    if (giveBack && !broken) library().leaveTtyMode(handle());
    library().closeConnection(handle());
    open = broken = false;
    fd = -1;
    cells = 0;
    pending.clear();
    shownText.clear();
    shownCursor = -2;
}

void noteTry() {
    auto& s = state();
    s.lastTry = platform::tickMs();
    s.lastTryReal = platform::realMs();
    s.lastTrySlept = platform::sleptMs();
}

// A try is due once a second has passed on the platform clock and in the
// world. A headless clock runs far ahead of the world, and a try per virtual
// second made a scripted run pay for many; its sleeps stand for real waits.
bool retryDue() {
    auto& s = state();
    if (!s.tried) return true;
    if (platform::tickMs() - s.lastTry < kRetryMs) return false;
    const std::uint64_t slept = platform::sleptMs();
    return platform::realMs() - s.lastTryReal >= kRetryMs || slept < s.lastTrySlept ||
           slept - s.lastTrySlept >= kRetryMs;
}

// The try itself; touches this module's state and libbrlapi only, so that
// the first one may run on a thread of its own.
bool attempt() {
    auto& s = state();
    if (!library().bound) return false;
    if (!s.handleBytes) s.handleBytes = std::make_unique<unsigned char[]>(library().getHandleSize());
    SigpipeHeld guard;
    library().setExceptionHandler(s.handle(), onException);
    // Null host and key: BRLAPI_HOST and BRLAPI_AUTH, else BRLTTY's defaults.
    brlapi_connectionSettings_t wanted = BRLAPI_SETTINGS_INITIALIZER;
    int fd = library().openConnection(s.handle(), &wanted, nullptr);
    if (fd < 0) return false;
    s.open = true;
    s.broken = false;
    s.fd = fd;
    library().setExceptionHandler(s.handle(), onException);
    // A graphical program has no tty of its own: it takes the display as a
    // whole, as a desktop's screen reader does.
    if (library().enterTtyModeWithPath(s.handle(), nullptr, 0, nullptr) < 0) {
        s.broken = true;
        s.drop(false);
        return false;
    }
    // Typed dots come as dots, so the keyboard's own table gives the characters.
    brlapi_param_retainDots_t dots = 1;
    library().setParameter(s.handle(), BRLAPI_PARAM_RETAIN_DOTS, 0, BRLAPI_PARAMF_LOCAL, &dots, sizeof dots);
    unsigned x = 0, y = 0;
    if (library().getDisplaySize(s.handle(), &x, &y) == 0) s.cells = static_cast<int>(x * (y ? y : 1));
    if (s.broken) {
        s.drop(false);
        return false;
    }
    s.fresh = true;
    return true;
}

bool connect() {
    state().tried = true;
    noteTry();
    return attempt();
}

// Takes up the first try once it is over; with `wait`, waits for it. False
// while it goes on.
bool settle(bool wait = true) {
    auto& s = state();
    if (!s.first.joinable()) return true;
    if (!wait && !s.firstDone.load(std::memory_order_acquire)) return false;
    s.first.join();
    return true;
}

// A program that ends while the first try goes on waits for it, so that
// nothing is torn down under it.
void settleAtExit() {
    if (platform::stateSlot<State>().load(std::memory_order_acquire)) settle();
}

void lost() {
    auto& s = state();
    s.broken = true;
    s.drop(false);
    noteTry();
}

// Keeps the connection: tries again when it is gone and a second has passed.
bool ensureOpen() {
    auto& s = state();
    if (!s.wanted) return false;
    if (s.open) return true;
    if (!retryDue()) return false;
    return connect();
}

bool translate(brlapi_keyCode_t code, Key& key) {
    const brlapi_keyCode_t type = code & BRLAPI_KEY_TYPE_MASK;
    if (type == BRLAPI_KEY_TYPE_CMD) {
        const brlapi_keyCode_t block = code & BRLAPI_KEY_CMD_BLK_MASK;
        const int arg = static_cast<int>(code & BRLAPI_KEY_CMD_ARG_MASK);
        if (block == BRLAPI_KEY_CMD_ROUTE) {
            key = {Key::Route, arg};
            return true;
        }
        if (block == BRLAPI_KEY_CMD_PASSDOTS) {
            key = {(arg & BRLAPI_DOTC) ? Key::Chord : Key::Dots, arg & 0xFF};
            return true;
        }
        if (block != 0) return false;
        switch (arg) {
        case BRLAPI_KEY_CMD_FWINLT: case BRLAPI_KEY_CMD_FWINLTSKIP: key = {Key::PanLeft, 0}; return true;
        case BRLAPI_KEY_CMD_FWINRT: case BRLAPI_KEY_CMD_FWINRTSKIP: key = {Key::PanRight, 0}; return true;
        default: return false;
        }
    }
    if (type != BRLAPI_KEY_TYPE_SYM) return false;
    const brlapi_keyCode_t sym = code & BRLAPI_KEY_CODE_MASK;
    if ((sym & BRLAPI_KEY_SYM_UNICODE) || sym < 0x100) {
        const std::uint32_t cp = static_cast<std::uint32_t>(sym & (BRLAPI_KEY_SYM_UNICODE - 1));
        // BRLTTY in its dots typing mode hands typed dots over as braille
        // pattern characters; in its text mode, as characters of its table.
        if (cp >= 0x2800 && cp <= 0x28FF) {
            key = {Key::Dots, static_cast<int>(cp - 0x2800)};
            return true;
        }
        // A surrogate is no character; one beyond the first plane is none of Windows-1252's.
        if (cp >= 0xD800 && cp <= 0xDFFF) return false;
        key = {Key::Char, static_cast<unsigned char>(cp < 0x10000 ? toCp1252(cp) : '?')};
        return true;
    }
    if (sym >= BRLAPI_KEY_SYM_FUNCTION && sym < BRLAPI_KEY_SYM_FUNCTION + 12) {
        key = {Key::Special, VK_F1 + static_cast<int>(sym - BRLAPI_KEY_SYM_FUNCTION)};
        return true;
    }
    struct Named {
        brlapi_keyCode_t sym;
        Key key;
    };
    static const Named named[] = {
        {BRLAPI_KEY_SYM_BACKSPACE, {Key::Char, 8}},     {BRLAPI_KEY_SYM_TAB, {Key::Char, 9}},
        {BRLAPI_KEY_SYM_LINEFEED, {Key::Char, 13}},     {BRLAPI_KEY_SYM_ESCAPE, {Key::Char, 27}},
        {BRLAPI_KEY_SYM_HOME, {Key::Special, VK_HOME}}, {BRLAPI_KEY_SYM_END, {Key::Special, VK_END}},
        {BRLAPI_KEY_SYM_LEFT, {Key::Special, VK_LEFT}}, {BRLAPI_KEY_SYM_RIGHT, {Key::Special, VK_RIGHT}},
        {BRLAPI_KEY_SYM_UP, {Key::Special, VK_UP}},     {BRLAPI_KEY_SYM_DOWN, {Key::Special, VK_DOWN}},
        {BRLAPI_KEY_SYM_PAGE_UP, {Key::Special, VK_PRIOR}}, {BRLAPI_KEY_SYM_PAGE_DOWN, {Key::Special, VK_NEXT}},
        {BRLAPI_KEY_SYM_INSERT, {Key::Special, VK_INSERT}}, {BRLAPI_KEY_SYM_DELETE, {Key::Special, VK_DELETE}},
    };
    for (const Named& n : named) {
        if (n.sym == sym) {
            key = n.key;
            return true;
        }
    }
    return false;
}

// One key from the socket without waiting: 1 a key, 0 none, -1 the
// connection is gone.
int readOne(Key& key) {
    auto& s = state();
    for (;;) {
        brlapi_keyCode_t code = 0;
        int got;
        {
            SigpipeHeld guard;
            got = library().readKey(s.handle(), 0, &code);
        }
        if (got < 0 || s.broken) {
            lost();
            return -1;
        }
        if (got == 0) return 0;
        if (translate(code, key)) return 1;
    }
}

}  // namespace

void start() {
    auto& s = state();
    if (s.wanted) return;
    s.wanted = true;
    platform::InputSource display;
    display.name = "braille";
    display.ready = wantsPoll;
    display.contentOwed = contentOwed;
    display.waitForInput = waitForKey;
    platform::addInputSource(display);
    settle();
    s.tried = true;
    noteTry();
    // The program goes on meanwhile: its waits return when the try is over
    // (wantsPoll()), and a display found then asks for its content
    // (contentWanted()) as after a reconnection.
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(settleAtExit); });
    s.firstDone.store(false, std::memory_order_relaxed);
    s.first = std::thread([] {
        attempt();
        state().firstDone.store(true, std::memory_order_release);
        platform::wakeWaits();
    });
}

void stop() {
    auto& s = state();
    settle();
    s.wanted = false;
    s.drop(true);
}

bool connected() {
    settle();
    return state().open;
}
int width() { return settle(false) && state().open ? state().cells : 0; }

void show(const std::string& text, int cursor) {
    auto& s = state();
    if (!settle(false) || !s.open || s.cells <= 0) return;
    std::wstring cells = wideFromCp1252(text);
    cells.resize(static_cast<std::size_t>(s.cells), L' ');
    const int at = cursor >= 0 && cursor < s.cells ? cursor + 1 : BRLAPI_CURSOR_OFF;
    if (cells == s.shownText && at == s.shownCursor) return;
    int result;
    {
        SigpipeHeld guard;
        result = library().writeWText(s.handle(), at, cells.c_str());
    }
    if (result < 0 || s.broken) {
        lost();
        return;
    }
    s.shownText = cells;
    s.shownCursor = at;
}

bool readKey(Key& out) {
    auto& s = state();
    if (!s.pending.empty()) {
        out = s.pending.front();
        s.pending.pop_front();
        return true;
    }
    if (!settle(false) || !ensureOpen()) return false;
    return readOne(out) == 1;
}

bool wantsPoll() {
    auto& s = state();
    if (!s.wanted) return false;
    if (!s.pending.empty()) return true;
    if (s.first.joinable()) return s.firstDone.load(std::memory_order_acquire);
    if (!s.open) return retryDue();
    return platform::waitReadable(s.fd, 0);
}

bool contentWanted() {
    auto& s = state();
    if (!settle(false) || !s.open || s.cells <= 0 || !s.fresh) return false;
    s.fresh = false;
    return true;
}

bool waitForKey(unsigned milliseconds) {
    auto& s = state();
    settle();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (s.pending.empty()) {
        if (!s.open) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        if (!platform::waitReadable(s.fd, static_cast<int>(left.count()))) continue;
        Key key;
        if (readOne(key) == 1) s.pending.push_back(key);
    }
    return true;
}

bool contentOwed() {
    settle();
    auto& s = state();
    return s.open && s.cells > 0 && s.fresh;
}

void reset() {
    // The first try ends before its state goes: it reaches that state through
    // state(), which would otherwise make a new one under the next run.
    if (platform::stateSlot<State>().load(std::memory_order_acquire)) settle();
    platform::renewState<State>();
}

}  // namespace platform::braille
