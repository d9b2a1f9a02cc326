// The small Win32-like service layer the program is written against: the
// desktop (messages, windows, drawing, keys, sound, clock, clipboard), and
// with it the host's folders, settings, programs and libraries
// (host/Host.hpp) and the text encodings (text/Text.hpp). Everything above
// the platform talks to the desktop, the sound device, the clock and the
// file system only through the platform's headers: no other code includes a
// system header of files or processes or calls one of their functions
// (scripts/check-layers.sh sees to it). The backend behind the desktop (SDL2
// or headless) is chosen at the first call, and again at the first call
// after reset().
#pragma once

#include "platform/host/Host.hpp"
#include "platform/text/Text.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// ---------------------------------------------------------------- messages
using Window = std::uint32_t;  // 0: no window
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using WindowProc = LParam (*)(Window, std::uint32_t msg, WParam, LParam);

enum : std::uint32_t {
    WM_NULL = 0x0000,
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_GETMINMAXINFO = 0x0024,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_MOUSEMOVE = 0x0200,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    MM_WOM_DONE = 0x03BD,
    WM_STOPSPEECH = 0x0463,  // posted after speech was stopped, to wake waits
    WM_SYNTHWAKE = 0x0BA4,   // posted by synthesizer clients, to wake waits
};

// Virtual-key codes, as the desktop reports them.
enum : int {
    VK_CANCEL = 0x03, VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D,
    VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13,
    VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22,
    VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26,
    VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E,
    VK_F1 = 0x70, VK_F12 = 0x7B,
};

struct Message {
    Window window = 0;
    std::uint32_t message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
};

struct Point { std::int32_t x = 0, y = 0; };
struct Rect { std::int32_t left = 0, top = 0, right = 0, bottom = 0; };

// The size-limits query: lParam of WM_GETMINMAXINFO points to one of these.
struct MinMaxInfo {
    Point reserved, maxSize, maxPosition, minTrackSize, maxTrackSize;
};

// Thread-safe: sound threads and synthesizer clients post from anywhere.
void postMessage(Window, std::uint32_t msg, WParam = 0, LParam = 0);
// Removes and returns the next message; filter 0 takes any window's.
bool peekMessage(Message& out, Window filter = 0);
// Sleeps until a message is available or an input source is ready (the
// headless backend delivers the next scripted input or the next finished
// sound block here).
void waitMessage();
// From any thread: a waitMessage() under way returns to look again.
void wakeWaits();
// A window's message goes to its procedure, a thread message (window 0) to
// the handler registered for its number.
LParam dispatchMessage(const Message&);
// What the desktop does with a message the program does not handle
// (Alt+F4 asks to close, the close request destroys the window).
LParam defWindowProc(Window, std::uint32_t msg, WParam, LParam);
// Queues WM_QUIT; the pumps end the program when they meet it.
void postQuitMessage(int code);

// ---------------------------------------------------------------- what else the pumps serve
// What needs the message pumps besides the windows registers with them at
// its first use, as the voices hand their clients to the synthesizer
// dispatcher: the pumps name none of it. Registrations go with reset(), as
// the queue does.

// Thread messages of this number go to the handler; a number registered
// again gets the new one. Thread-safe.
using ThreadMessageHandler = LParam (*)(const Message&);
void setThreadMessageHandler(std::uint32_t message, ThreadMessageHandler handler);

// Input that comes beside the desktop's (a braille display's keys), read on
// the program's thread, which also registers it.
struct InputSource {
    const char* name = "";  // the key script's line of this name waits for it
    // Something is to be read now: waitMessage() returns for it.
    bool (*ready)() = nullptr;
    // For scripted runs: the program owes a source it has just found its
    // content, which the source's next input answers.
    bool (*contentOwed)() = nullptr;
    // For scripted runs: waits in real time, at most that long, for the next input.
    bool (*waitForInput)(unsigned milliseconds) = nullptr;
};
// A name registered again gets the new source.
void addInputSource(const InputSource& source);

// ---------------------------------------------------------------- windows
// Sends WM_GETMINMAXINFO and then WM_CREATE to proc before returning.
Window createWindow(const std::string& title, int width, int height, WindowProc proc);
void showWindow(Window, bool maximized);
void setWindowTitle(Window, const std::string& title);  // Windows-1252
std::string windowTitle(Window);
void setWindowProc(Window, WindowProc);
void destroyWindow(Window);  // sends WM_DESTROY
bool isActiveWindow(Window);
Rect windowRect(Window);  // outer frame, in screen pixels
Rect clientRect(Window);
void invalidate(Window, const Rect* area, bool erase);  // area null: all of it
// Sends WM_PAINT at once when part of the window is invalid.
void updateWindow(Window);
// Inside WM_PAINT: the area to repaint, and validation of it.
Rect beginPaint(Window);
void endPaint(Window);

// ---------------------------------------------------------------- drawing
using Font = std::uint32_t;  // 0: the stock fixed font
struct Rgb { std::uint8_t r = 0, g = 0, b = 0; };
struct FontMetrics {
    int averageWidth = 0, height = 0, externalLeading = 0, ascent = 0, overhang = 0;
};

// The face is resolved through fontconfig among monospaced faces; a width
// other than 0 is honoured by scaling glyphs horizontally.
Font createFont(const std::string& face, int height, int width, int weight);
void deleteFont(Font);
FontMetrics fontMetrics(Font);
std::string fontFace(Font);  // the face actually used

// Text runs are Windows-1252 bytes drawn in a colour pair at a pixel origin.
void drawText(Window, Font, int x, int y, const char* bytes, std::size_t count, Rgb fg, Rgb bg);
void fillRect(Window, const Rect&, Rgb);
// Copies pixels inside the window (the scroll's pixel copy).
void copyPixels(Window, const Rect& source, int destX, int destY);

// A picture of the window's client area, for the magnifier.
using Snapshot = std::uint32_t;
Snapshot takeSnapshot(Window, int width, int height);
void stretchSnapshot(Window, Snapshot, const Rect& source, const Rect& dest);
void freeSnapshot(Snapshot);

void createCaret(Window, int width, int height);
void setCaretPos(Window, int x, int y);
void showCaret(Window);
void destroyCaret(Window);

// ---------------------------------------------------------------- keyboard, screen
bool keyDown(int virtualKey);  // Shift, Ctrl (AltGr counts as Ctrl+Alt), Alt
Rect workArea();
enum class Metric { FrameWidth, FrameHeight, CaptionHeight, ScreenWidth, ScreenHeight };
int systemMetric(Metric);
void beep();

// A complete RIFF WAVE image played in a loop until stopped (the tones).
// The frequency only labels the sound log.
void playLoopingSound(const std::uint8_t* image, std::size_t size, unsigned labelHz);
void stopLoopingSound();

// ---------------------------------------------------------------- wave-out
using WaveOut = std::uint32_t;  // 0: none
struct WaveFormat {
    std::uint16_t formatTag = 1, channels = 0;
    std::uint32_t samplesPerSec = 0, avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0, bitsPerSample = 0;
};
struct WaveHeader {
    std::uint8_t* data = nullptr;
    std::uint32_t length = 0;
    std::uintptr_t user = 0;
    std::uint32_t flags = 0;  // WHDR_* below
};
enum : std::uint32_t { WHDR_DONE = 1, WHDR_PREPARED = 2, WHDR_INQUEUE = 16 };
enum : int {
    MMSYSERR_NOERROR = 0, MMSYSERR_ERROR = 1, MMSYSERR_BADDEVICEID = 2,
    MMSYSERR_ALLOCATED = 4, MMSYSERR_INVALHANDLE = 5, MMSYSERR_NODRIVER = 6,
    MMSYSERR_NOMEM = 7, MMSYSERR_INVALPARAM = 11, WAVERR_BADFORMAT = 32,
    WAVERR_STILLPLAYING = 33, WAVERR_UNPREPARED = 34,
};
// Every finished block (played, or handed back by reset) comes back as
// MM_WOM_DONE to the callback window: wParam the device, lParam the header.
int waveOutOpen(WaveOut& device, const WaveFormat&, Window callback);
int waveOutPrepareHeader(WaveOut, WaveHeader*);
int waveOutUnprepareHeader(WaveOut, WaveHeader*);
int waveOutWrite(WaveOut, WaveHeader*);
int waveOutReset(WaveOut);
int waveOutClose(WaveOut);
// A sound that cannot be played. The first in a run is written to standard
// error ("Sem som: DEVICE não pôde ser aberto: WHY", UTF-8); later ones are
// not, so a user without a sound card is not flooded.
void noteSoundFailure(const std::string& device, const std::string& why);
// True once, after the first failure: the caller tells the user in the window.
bool takeSoundFailureNotice();
// For the latency meter: called after each block is handed to a device
// (null: nothing), and whether any device is still sounding.
using WaveWriteObserver = void (*)();
void setWaveWriteObserver(WaveWriteObserver observer);
bool soundInFlight();  // blocks queued, or sound still in a device's buffer
bool soundAudible();   // sound going out now

// ---------------------------------------------------------------- system
bool setClipboardText(const std::string& text);       // false: clipboard busy
bool getClipboardText(std::string& out);              // false: clipboard busy
struct LocalTime {
    int year = 0, month = 0, day = 0, weekday = 0;  // weekday 0: Sunday
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};
LocalTime localTime();
void sleepMs(unsigned milliseconds);
std::uint64_t tickMs();  // monotonic milliseconds (virtual under headless)
std::uint64_t sleptMs();  // the sleepMs() total so far
std::uint64_t realMs();   // monotonic milliseconds of the world, whatever the backend
void messageBox(const std::string& text, const std::string& caption);

// ---------------------------------------------------------------- exit
// The backend calls this at exit for AURIVA_SCREEN: 25 rows, Windows-1252.
void setScreenSource(std::function<std::vector<std::string>()>);

// ---------------------------------------------------------------- as at program start
// The message queue, the windows, the screen source and the backend, which
// goes with everything it holds (a headless clock, key script and logs; an
// SDL window and sound); the next call makes a new one as AURIVA_PLATFORM says.
void reset();
// From the next backend made on, the headless one, without a key script: for
// a program that only records its sound (no device, no real time to wait).
void chooseHeadlessBackend();

}  // namespace platform
