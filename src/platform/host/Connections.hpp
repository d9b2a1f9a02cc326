// What the wrappers of outside services (BrlAPI, Speech Dispatcher) need of
// the system for the sockets their libraries open: waiting for one to be
// readable, writing to one whose other end may be gone, and hearing when
// that end hangs up.
#pragma once

#include <functional>
#include <thread>

namespace platform {

// Waits at most that many milliseconds (0: not at all) until the descriptor
// has something to read; false when it has not.
bool waitReadable(int descriptor, int milliseconds);

// While one lives, SIGPIPE is held back on this thread, and one raised
// meanwhile is swallowed: a write to a socket closed at the other end fails
// instead of ending the program.
class SigpipeHeld {
public:
    SigpipeHeld();
    ~SigpipeHeld();
    SigpipeHeld(const SigpipeHeld&) = delete;
    SigpipeHeld& operator=(const SigpipeHeld&) = delete;

private:
    alignas(8) unsigned char old_[128];  // the thread's signal mask before (a sigset_t)
    bool wasPending_ = false;
};

// Watches a connected socket on a thread of its own, which calls back once
// when the other end hangs up (or the socket fails).
class HangUpWatch {
public:
    HangUpWatch() = default;
    HangUpWatch(const HangUpWatch&) = delete;
    HangUpWatch& operator=(const HangUpWatch&) = delete;
    ~HangUpWatch() { stop(); }

    // Nothing is watched when the thread cannot be given its way to be stopped.
    void start(int socket, std::function<void()> onHangUp);
    // Returns once the thread is over; no call comes after it.
    void stop();

private:
    std::thread watcher_;
    int wake_[2] = {-1, -1};
};

}  // namespace platform
