// The console's window procedure, key queue, braille keyboard, tones,
// message pumps and the two ways out of the program.
#include "AuBraille.hpp"
#include "AuCrtInternal.hpp"
#include "platform/desktop/WaveFile.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace AuCrt {

using detail::state;
using namespace platform;

namespace {

// Window messages become bytes in a small first-in, first-out queue. The window procedure passes
// character and key messages to handlers that append bytes, then tells the listeners if the count
// grew. Readers take bytes from the front, and while the queue is empty they pump messages, so
// waiting for a key also keeps the window working. In braille mode the dot keys are gathered into
// chords and give their byte when the last one is released. Both exits end in std::exit, which
// runs the registered exit handlers.
constexpr int kQueueSize = 64;

// The second byte of a special key, sent after 0: one value alone, another while Ctrl is down.
struct ExtendedKey {
    int vk;
    std::uint8_t plain, withCtrl;
};

const ExtendedKey kExtended[] = {
    {0x70, 59, 94},  {0x71, 60, 95},  {0x72, 61, 96},  {0x73, 62, 97},         {0x74, 63, 98},
    {0x75, 64, 99},  {0x76, 65, 100}, {0x77, 66, 101}, {0x78, 67, 102},        {0x79, 68, 103},
    {0x7A, 69, 104}, {0x7B, 70, 105}, {VK_INSERT, 82, 255}, {VK_DELETE, 83, 83}, {VK_HOME, 71, 119},
    {VK_END, 79, 117}, {VK_PRIOR, 73, 132}, {VK_NEXT, 81, 118}, {VK_UP, 72, 113}, {VK_DOWN, 80, 114},
    {VK_LEFT, 75, 115}, {VK_RIGHT, 77, 116},
};

// PC scan codes of A ... Z, sent after 0 for Ctrl+Alt+letter.
const std::uint8_t kAltLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// Six-dot patterns (bit 0 = dot 1 ... bit 5 = dot 6) to Windows-1252 bytes.
const unsigned char kBraille[64] = {
    ' ',  'a',  ',',  'b',  '\'', 'k',  ';',  'l',  //
    '^',  'c',  'i',  'f',  0xED, 'm',  's',  'p',  //
    '~',  'e',  ':',  'h',  '*',  'o',  '!',  'r',  //
    0xAC, 'd',  'j',  'g',  0xE3, 'n',  't',  'q',  //
    0xFD, 0xE2, '?',  0xEA, '-',  'u',  '"',  'v',  //
    '{',  0xEE, 0xF5, 0xE0, 0xF3, 'x',  0xE8, 0xE7, //
    '$',  0xFB, 0xFF, 0xFC, '}',  'z',  '=',  0xE1, //
    '_',  0xF4, 'w',  0xEF, '#',  'y',  0xFA, 0xE9,
};
constexpr unsigned char kCapitalSign = '{';
constexpr unsigned char kNumberSign = '#';
// Means "nothing to queue". It must stay a value that kBraille does not contain.
constexpr unsigned char kNoCharacter = 0xFE;

// Space has the bit above the six dots, so a chord of 0x40 or more includes it. A key that is no
// dot gives 0.
std::uint8_t dotBit(int vk) {
    switch (vk) {
    case 'F': return 0x01;
    case 'D': return 0x02;
    case 'S': return 0x04;
    case 'J': return 0x08;
    case 'K': return 0x10;
    case 'L': return 0x20;
    case VK_SPACE: return 0x40;
    default: return 0;
    }
}

// Drops the byte silently when the queue is full. Code that sends a 0 prefix checks for two free
// places first, or a reader would take the next key for the second half.
void queueByte(std::uint8_t b) {
    auto& c = state();
    if (c.keyCount < kQueueSize) c.keys[c.keyCount++] = b;
}

void clearBrailleFlags() {
    auto& c = state();
    c.capitalNext = c.capitalsLock = c.numberMode = false;
}

void onChar(WParam wp) {
    auto& c = state();
    auto ch = static_cast<std::uint8_t>(wp & 0xFF);
    // In braille mode letters and the space come from chords in onKeyUp(), so their characters are
    // dropped here. Digits, punctuation and control codes still pass.
    if (c.brailleMode != 0 && (ch == ' ' || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'))) return;
    if (c.keyCount >= kQueueSize) return;
    bool ctrl = keyDown(VK_CONTROL);
    if (ch == 8) queueByte(ctrl ? 127 : 8);
    else if (ch == 13) queueByte(ctrl ? 10 : 13);
    else queueByte(ch);
}

void onKeyDown(WParam wp) {
    auto& c = state();
    int k = static_cast<int>(wp & 0xFF);
    if (c.breakEnabled && k == VK_CANCEL) abortProgram();
    bool alt = keyDown(VK_MENU), ctrl = keyDown(VK_CONTROL);
    if (alt) {
        if (ctrl && k == VK_F12) {
            setBrailleMode(0);
            return;
        }
        // F11 goes 0, 1, 2 and back to 1, because setBrailleMode() turns 3 into 1. Only F12
        // switches braille off.
        if (ctrl && k == VK_F12 - 1) {
            setBrailleMode(c.brailleMode + 1);
            return;
        }
        bool digit = k >= '0' && k <= '9', letter = k >= 'A' && k <= 'Z';
        if (digit || letter) {
            if (c.keyCount <= kQueueSize - 2) {
                queueByte(0);
                // Digits 1 to 9 give 120 to 128, and 0 gives 129.
                queueByte(letter ? kAltLetters[k - 'A'] : (k == '0' ? 129 : 119 + (k - '0')));
            }
            return;
        }
    }
    if (!ctrl && c.brailleMode != 0) {
        if (std::uint8_t bit = dotBit(k)) {
            // chordBits collects every dot pressed since the last chord, while heldBits holds
            // those still down. Ctrl combinations skip this, so control codes can be typed in
            // braille mode.
            c.chordBits |= bit;
            c.heldBits |= bit;
            return;
        }
    }
    if (c.keyCount > kQueueSize - 2) return;
    for (const auto& e : kExtended) {
        if (e.vk != k) continue;
        queueByte(0);
        if (ctrl) queueByte(e.withCtrl);
        else if (k == VK_INSERT && keyDown(VK_SHIFT)) queueByte(254);
        else queueByte(e.plain);
        return;
    }
}

unsigned char mode2(unsigned char ch) {
    auto& c = state();
    // Digits are made before capitals are applied: the chords for #, b and j give "20". The ~ ends
    // number mode and is itself passed on.
    if (c.numberMode) {
        if (ch == '\'') ch = '.';
        else if (ch >= 'a' && ch <= 'i') ch = static_cast<unsigned char>('1' + (ch - 'a'));
        else if (ch == 'j') ch = '0';
        else if (ch == '~') c.numberMode = false;
    }
    if ((c.capitalNext || c.capitalsLock) && ch >= 'a' && ch <= 'z') ch = static_cast<unsigned char>(ch - 32);
    if (ch == kNumberSign) {
        c.numberMode = true;
        return kNoCharacter;
    }
    if (ch == kCapitalSign) {
        // One sign raises the next letter; a second directly after it locks capitals. So { a b
        // gives "Ab" and { { a b gives "AB". The lock lasts until clearBrailleFlags().
        if (c.capitalNext) c.capitalsLock = true;
        c.capitalNext = true;
        return kNoCharacter;
    }
    c.capitalNext = false;
    return ch;
}

// True when the key-up belonged to a chord.
bool onKeyUp(WParam wp) {
    auto& c = state();
    int k = static_cast<int>(wp & 0xFF);
    if (keyDown(VK_CONTROL) || !(k == VK_SPACE || (k >= 'A' && k <= 'Z'))) {
        clearBrailleFlags();
        return false;
    }
    c.heldBits &= static_cast<std::uint8_t>(~dotBit(k));
    // The chord is complete only when the last dot is up; earlier releases are consumed without a
    // character.
    if (c.heldBits != 0) return true;
    unsigned char ch;
    if (c.chordBits >= 0x40) {
        clearBrailleFlags();
        // Space with dots gives a control code, the low five bits of the letter: dots 1, 3 and 4
        // are 'm' (0x6D), which becomes 13, Enter.
        ch = c.chordBits == 0x40 ? ' ' : static_cast<unsigned char>(kBraille[c.chordBits & 0x3F] & 0x1F);
    } else {
        ch = kBraille[c.chordBits];
        if (c.brailleMode == 2) ch = mode2(ch);
    }
    if (ch != kNoCharacter && c.keyCount <= kQueueSize - 1) queueByte(ch);
    c.chordBits = 0;
    return true;
}

void tellKeyListeners() {
    auto& c = state();
    // A listener that queues keys itself comes back here; the flag stops that from recursing.
    if (c.tellingListeners) return;
    c.tellingListeners = true;
    // A copy: a listener may reset the console (a test) or add another.
    const auto listeners = c.keyListeners;
    for (KeyListener listener : listeners)
        if (listener) listener();
    // Fetched again because a listener may have replaced the state that c refers to.
    state().tellingListeners = false;
}

// Runs a handler that may queue key bytes, and tells the listeners when it did.
template <class Handler>
void queueing(Handler&& handler) {
    const int before = state().keyCount;
    handler();
    if (state().keyCount > before) tellKeyListeners();
}

void playFor200(std::uint16_t hz) {
    startTone(hz);
    pause(200);
    stopTone();
}

void pump(Window filter) {
    AuBraille::poll();
    Message m;
    while (peekMessage(m, filter)) {
        if (m.message == WM_QUIT) abortProgram();
        dispatchMessage(m);
    }
}

}  // namespace

namespace detail {

LParam windowProc(Window w, std::uint32_t msg, WParam wp, LParam lp) {
    auto& c = state();
    // Set before the switch because WM_CREATE arrives before the creating call has returned the
    // handle.
    c.window = w;
    switch (msg) {
    case WM_CREATE:
        onCreate();
        return 0;
    case WM_DESTROY:
        onDestroy();
        return 0;
    case WM_SETFOCUS:
        c.focused = true;
        // The caret shows only while a read waits and the window has the focus; readKeyCode()
        // keeps the other half of this rule.
        if (c.readWaiting) caretOn();
        return 0;
    case WM_KILLFOCUS:
        if (c.readWaiting) caretOff();
        c.focused = false;
        return 0;
    case WM_PAINT:
        onPaint();
        return 0;
    case WM_CLOSE:
        // Does not return, so the next case is not entered from here.
        closeConsole();
    case WM_GETMINMAXINFO:
        onMinMaxInfo(reinterpret_cast<MinMaxInfo*>(lp));
        return 0;
    case WM_CHAR:
        queueing([&] { onChar(wp); });
        return 0;
    case WM_KEYDOWN:
        queueing([&] { onKeyDown(wp); });
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+Left and Alt+Right are queued like the plain arrows. Other Alt keys keep their
        // system meaning.
        if ((wp & 0xFF) == VK_LEFT || (wp & 0xFF) == VK_RIGHT) {
            queueing([&] { onKeyDown(wp); });
            return 0;
        }
        break;
    case WM_KEYUP:
        if (c.brailleMode != 0) {
            bool chord = false;
            queueing([&] { chord = onKeyUp(wp); });
            if (chord) return 0;
        }
        break;
    case WM_RBUTTONDOWN:
        magnifierDown(static_cast<int>(lp & 0xFFFF), static_cast<int>((lp >> 16) & 0xFFFF));
        return 0;
    case WM_MOUSEMOVE:
        magnifierMove(static_cast<int>(lp & 0xFFFF), static_cast<int>((lp >> 16) & 0xFFFF));
        return 0;
    case WM_RBUTTONUP:
        magnifierUp();
        return 0;
    case MM_WOM_DONE:
        if (c.waveDone) {
            c.waveDone(w, wp, lp);
            return 0;
        }
        break;
    default:
        break;
    }
    return defWindowProc(w, msg, wp, lp);
}

}  // namespace detail

bool keyWaiting() {
    ensureWindow();
    pumpAllMessages();
    return state().keyCount > 0;
}

// Takes one byte, so a special key needs two calls: 0 first, then its code.
std::uint8_t readKeyCode() {
    auto& c = state();
    if (!keyWaiting()) {
        c.readWaiting = true;
        if (c.focused) caretOn();
        do {
            waitMessage();
        } while (!keyWaiting());
        if (c.focused) caretOff();
        c.readWaiting = false;
    }
    std::uint8_t b = c.keys[0];
    --c.keyCount;
    std::memmove(&c.keys[0], &c.keys[1], static_cast<std::size_t>(c.keyCount));
    return b;
}

void pumpAllMessages() { pump(0); }
void pumpConsoleMessages() { pump(state().window); }

void pause(std::uint16_t milliseconds) {
    sleepMs(milliseconds);
    pumpAllMessages();
    pumpConsoleMessages();
}

void abortProgram() {
    auto& c = state();
    if (c.focused && c.readWaiting) caretOff();
    std::exit(255);
}

void closeConsole(int exitCode) {
    auto& c = state();
    if (c.created) {
        while (keyWaiting()) readKeyCode();
        if (c.font) {
            deleteFont(c.font);
            c.font = 0;
        }
        // The default procedure takes over first, so onDestroy() does not run for this
        // destruction.
        setWindowProc(c.window, defWindowProc);
        destroyWindow(c.window);
        // Makes consoleExitHandler() return before it touches the destroyed window.
        c.created = false;
    }
    std::exit(exitCode);
}

void setBrailleMode(int mode) {
    auto& c = state();
    if (mode > 2) mode = 1;
    if (mode == 0) {
        c.chordBits = c.heldBits = 0;
        clearBrailleFlags();
        if (c.brailleMode != 0) playFor200(100);
    } else {
        playFor200(800);
        playFor200(mode == 1 ? 1600 : 400);
    }
    // Set after the tones, whose pauses pump messages: keys handled meanwhile still follow the old
    // mode.
    c.brailleMode = mode;
}

int brailleMode() { return state().brailleMode; }

bool queueKeys(const std::uint8_t* bytes, int count) {
    auto& c = state();
    // All or nothing, so a sequence is never cut in the middle.
    if (c.keyCount + count > kQueueSize) return false;
    for (int i = 0; i < count; ++i) queueByte(bytes[i]);
    if (count > 0) tellKeyListeners();
    return true;
}

void queueSpecialKey(int virtualKey) {
    for (const auto& e : kExtended) {
        if (e.vk != virtualKey) continue;
        const std::uint8_t bytes[] = {0, e.plain};
        queueKeys(bytes, 2);
        return;
    }
}

std::uint8_t brailleCharacter(int dots) { return kBraille[dots & 0x3F]; }

void startTone(std::uint16_t frequency) {
    auto& c = state();
    // Asking for 0 Hz therefore just ends the current tone.
    if (!c.tone.empty()) stopTone();
    // No square wave has a period at 0 Hz.
    if (frequency == 0) return;
    constexpr int kRate = 11025, kHeader = 44, kSize = 11071;
    c.tone.assign(kSize, 0);
    std::uint8_t* buf = c.tone.data();
    int period = kRate / frequency, half = period / 2;
    int position = kHeader;
    for (long k = 0;; ++k) {
        // Each start is computed from k so that rounding does not add up: at 440 Hz the period is
        // 25 samples, yet period 18 starts at 451, not 450.
        position = kHeader + static_cast<int>((k * kRate) / frequency);
        // Stops at a period's start, so the loop repeats whole periods.
        if (position > kRate - period) break;
        std::memset(buf + position, 0x60, static_cast<std::size_t>(half + 1));
        // The extra byte fills the gap when rounding puts the next start one sample later.
        std::memset(buf + position + half, 0xA0, static_cast<std::size_t>(period - half + 1));
    }
    buf[position - 1] = 0x80;
    platform::wavefile::writeHeader(buf, static_cast<std::uint32_t>(position - kHeader), kRate, 1, 8, 1);
    playLoopingSound(buf, c.tone.size(), frequency);
    showSoundFailure();
}

void stopTone() {
    auto& c = state();
    if (c.tone.empty()) return;
    // Playback stops before the samples it loops over are freed.
    stopLoopingSound();
    c.tone.clear();
    c.tone.shrink_to_fit();
}

void installWaveDoneHook(WaveDoneHook hook) { state().waveDone = hook; }

void addKeyListener(KeyListener listener) {
    auto& slots = state().keyListeners;
    // Null and repeated listeners are ignored; a fifth different one aborts the program.
    if (!listener || std::find(slots.begin(), slots.end(), listener) != slots.end()) return;
    for (KeyListener& slot : slots)
        if (!slot) {
            slot = listener;
            return;
        }
    std::fprintf(stderr, "AuCrt: no room for another key listener\n");
    std::abort();
}

LParam windowProcedure(Window w, std::uint32_t msg, WParam wp, LParam lp) {
    return detail::windowProc(w, msg, wp, lp);
}

}  // namespace AuCrt
