// What a backend provides under Platform.hpp. The message queue, the window
// table with its procedures, invalidation and painting are common code
// (Platform.cpp); a backend supplies the desktop: input, pixels, fonts,
// sound, clipboard and time. Backends live in folders of their own here.
#pragma once

#include "Platform.hpp"

#include <memory>

namespace platform {

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* name() const = 0;
    // Stops whatever runs on its own (sound threads), at exit and before the
    // backend is dropped; nothing plays after it.
    virtual void stop() {}

    // Moves whatever input is due into the queue, without blocking.
    virtual void poll() = 0;
    // Blocks until poll() may find something (or a message may have been posted).
    virtual void wait() = 0;
    // Called by postMessage from any thread, so that wait() returns.
    virtual void wake() = 0;

    virtual void createNativeWindow(Window, const std::string& title, int width, int height) = 0;
    // The answer of the window procedure to the size-limits query, for a
    // desktop that can hold the window to it.
    virtual void setSizeLimits(Window, const MinMaxInfo&) {}
    virtual void destroyNativeWindow(Window) = 0;
    virtual void showNativeWindow(Window, bool maximized) = 0;
    virtual void setNativeTitle(Window, const std::string& title) = 0;
    virtual bool isActive(Window) = 0;
    virtual Rect nativeWindowRect(Window) = 0;
    virtual Rect nativeClientRect(Window) = 0;
    // After a paint or a direct drawing call, the pixels reach the screen.
    virtual void present(Window) = 0;

    virtual Font createFont(const std::string& face, int height, int width, int weight) = 0;
    virtual void deleteFont(Font) = 0;
    virtual FontMetrics fontMetrics(Font) = 0;
    virtual std::string fontFace(Font) = 0;
    virtual void drawText(Window, Font, int x, int y, const char* bytes, std::size_t count, Rgb fg, Rgb bg) = 0;
    virtual void fillRect(Window, const Rect&, Rgb) = 0;
    virtual void copyPixels(Window, const Rect& source, int destX, int destY) = 0;
    virtual Snapshot takeSnapshot(Window, int width, int height) = 0;
    virtual void stretchSnapshot(Window, Snapshot, const Rect& source, const Rect& dest) = 0;
    virtual void freeSnapshot(Snapshot) = 0;
    virtual void createCaret(Window, int width, int height) = 0;
    virtual void setCaretPos(Window, int x, int y) = 0;
    virtual void showCaret(Window) = 0;
    virtual void destroyCaret(Window) = 0;

    virtual bool keyDown(int virtualKey) = 0;
    virtual Rect workArea() = 0;
    virtual int systemMetric(Metric) = 0;
    virtual void beep() = 0;
    virtual void playLoopingSound(const std::uint8_t* image, std::size_t size, unsigned labelHz) = 0;
    virtual void stopLoopingSound() = 0;

    virtual int waveOutOpen(WaveOut& device, const WaveFormat&, Window callback) = 0;
    virtual int waveOutWrite(WaveOut, WaveHeader*) = 0;
    virtual int waveOutReset(WaveOut) = 0;
    virtual int waveOutClose(WaveOut) = 0;
    // True while a device still has blocks queued or sound in its buffer;
    // audible: sound is going out now.
    virtual bool soundInFlight() { return false; }
    virtual bool soundAudible() { return soundInFlight(); }

    virtual bool setClipboardText(const std::string& text) = 0;
    virtual bool getClipboardText(std::string& out) = 0;
    virtual LocalTime localTime() = 0;
    virtual void sleepMs(unsigned milliseconds) = 0;
    virtual std::uint64_t tickMs() = 0;
    virtual void messageBox(const std::string& text, const std::string& caption) = 0;
};

// The backend in use, created at the first call (AURIVA_PLATFORM picks it).
Backend& backend();

// Null when the backend cannot start; the reason goes to `why`.
std::unique_ptr<Backend> makeHeadlessBackend(std::string& why);
// Null when no display can be opened.
std::unique_ptr<Backend> makeSdlBackend(std::string& why);

// For backends: a message straight into the common queue, without wake().
void enqueueMessage(const Message&);
bool queueEmpty();
// The input source registered under that name; null when there is none.
const InputSource* inputSource(const std::string& name);
// The ids of the windows that exist.
std::vector<Window> windows();
// Palette-independent screen text for AURIVA_SCREEN; empty without a source.
std::vector<std::string> screenRows();

}  // namespace platform
