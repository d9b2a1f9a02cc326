// The console window: an 80 x 25 text screen in a window of its own, its key
// queue and braille keyboard, its settings, and the standard text streams
// bound to it. One console per process.
#pragma once

#include "platform/desktop/Platform.hpp"

#include <cstdint>
#include <string>

namespace AuCrt {

constexpr int screenColumns = 80;
constexpr int screenRows = 25;

// 0-based, inclusive, absolute cells.
struct ViewWindow {
    std::int32_t left = 0, top = 0, right = screenColumns - 1, bottom = screenRows - 1;
};

// Program start: binds std::cout and std::cin to the window, fills the
// title from the program's name, installs the exit handler. Idempotent;
// every program calls it before anything else.
void initialize();
// As at program start: no window known (the platform's reset drops it), the
// standard streams given back, the settings to be read again.
void reset();

// ---------------------------------------------------------------- screen
void ensureWindow();
void writeText(const char* bytes, std::uint16_t count);
void writeText(const std::string& text);  // in pieces of at most 65535 bytes
void writeChar(char byte);
void moveCursor(int column, int row);  // 1-based, relative to the view
int cursorColumn();
int cursorRow();
void clearScreen();
void clearToLineEnd();
void setBackground(int colour);
char charAt(int column, int row);  // 1-based; callers stay on the screen
std::uint8_t attrAt(int column, int row);
// The 80 stored bytes of a row (1-based, absolute); blanks off the screen.
std::string rowText(int row);
void caretOn();
void caretOff();

platform::Window windowHandle();
const ViewWindow& viewWindow();
int viewWidth();   // in cells
int viewHeight();  // in rows
std::uint8_t& currentAttr();
bool windowCreated();
// The title buffer (80 bytes): given to the window when it is created.
void setTitle(const std::string& title);  // retitles a window that exists too
std::string title();

// The colour a nibble is drawn in (the palette through colourMap).
platform::Rgb cellColour(int nibble);

// ---------------------------------------------------------------- keys
bool keyWaiting();
std::uint8_t readKeyCode();
void pumpAllMessages();
void pumpConsoleMessages();
void pause(std::uint16_t milliseconds);
[[noreturn]] void abortProgram();
// exitCode: 0 when the run ended as the user asked, 1 after a reported failure.
[[noreturn]] void closeConsole(int exitCode = 0);
void setBrailleMode(int mode);
int brailleMode();
// Keys that come from elsewhere than the keyboard (a braille display): all
// the bytes are queued, or none when there is no room.
bool queueKeys(const std::uint8_t* bytes, int count);
// The special key of a virtual-key code, as the keyboard would queue it unmodified.
void queueSpecialKey(int virtualKey);
// The character the six-key table gives a pattern (bits 0-5: dots 1-6).
std::uint8_t brailleCharacter(int dots);
void startTone(std::uint16_t frequency);
// After a sound could not be played: the first time in a run, a line of its
// own in the window says there is no sound (standard error has the details).
void showSoundFailure();
void stopTone();

// Told at once each time a key reaches the queue (from the keyboard, the
// braille keyboard or a display), before any reader sees it; the key stays
// queued for its reader. Modifier keys alone, releases that complete no chord
// and keys the full queue drops never reach it. The layers above fill the
// table at start-up (the speech layer silences whatever sounds), so the one
// silence on a key has one owner. A listener given twice is kept once; one
// that pumps messages is not called again for the keys that arrive meanwhile.
using KeyListener = void (*)();
void addKeyListener(KeyListener listener);

// The wave player's handler for MM_WOM_DONE (window, device, header address).
using WaveDoneHook = void (*)(platform::Window, platform::WParam device, platform::LParam header);
void installWaveDoneHook(WaveDoneHook);

// ---------------------------------------------------------------- settings read at creation
struct Settings {
    std::uint8_t colourMap[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    bool coloursFixed = false;
    bool blitScroll = false;
    int magnifyFactor = 2;
    std::string fontFace;
    int fontHeight = 0, fontWidth = 0, fontWeight = 0;
    bool startMaximized = false;
};
const Settings& settings();

// ---------------------------------------------------------------- text streams and services
// Reads a line from the keyboard with echo; returns the count including
// the CR LF stored at its end.
int readLineRaw(char* buffer, std::uint16_t size);
void copyToClipboard(const std::string& text);
// False, and the buffer left as it was, when the clipboard could not be
// opened; otherwise the text cut to size - 1 bytes and a zero.
bool pasteFromClipboard(char* buffer, std::size_t size);
void getDateParts(std::uint16_t& year, std::uint16_t& month, std::uint16_t& day, std::uint16_t& weekday);
void getTimeParts(std::uint16_t& hour, std::uint16_t& minute, std::uint16_t& second, std::uint16_t& hundredths);

// Run once at exit (initialize registers it): retitles the window
// "Programa terminado" and leaves it to the desktop's default handling.
void consoleExitHandler();

// The console window's procedure, for tests that hand it messages directly.
platform::LParam windowProcedure(platform::Window, std::uint32_t msg, platform::WParam, platform::LParam);

}  // namespace AuCrt
