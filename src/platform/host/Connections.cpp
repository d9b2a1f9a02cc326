/*
 * Guards sockets that are opened elsewhere, with a timed poll, a hold on SIGPIPE and a thread that
 * waits for a hang-up. That thread sleeps on both the socket and a pipe, so stopping it means
 * writing a byte, joining, then closing the pipe.
 */
#include "Connections.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace platform {

bool waitReadable(int descriptor, int milliseconds) {
    pollfd p{descriptor, POLLIN, 0};
    // A hang-up or an error also counts as readable; a timeout or an interrupted wait gives false.
    return ::poll(&p, 1, milliseconds) > 0;
}

static_assert(sizeof(sigset_t) <= 128 && alignof(sigset_t) <= 8, "SigpipeHeld keeps a sigset_t");

namespace {
sigset_t onlySigpipe() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    return pipe;
}
}  // namespace

SigpipeHeld::SigpipeHeld() {
    auto* old = new (old_) sigset_t;
    const sigset_t pipe = onlySigpipe();
    sigset_t pending;
    sigpending(&pending);
    // Remembered so that the destructor leaves alone a signal that was pending before.
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe, old);
}

SigpipeHeld::~SigpipeHeld() {
    sigset_t pending;
    sigpending(&pending);
    if (!wasPending_ && sigismember(&pending, SIGPIPE) == 1) {
        const sigset_t pipe = onlySigpipe();
        timespec zero{0, 0};
        // Taken while still blocked, since restoring the mask first would deliver it.
        sigtimedwait(&pipe, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, std::launder(reinterpret_cast<sigset_t*>(old_)), nullptr);
}

void HangUpWatch::start(int socket, std::function<void()> onHangUp) {
    stop();
    if (::pipe2(wake_, O_CLOEXEC) != 0) return;
    const int stopper = wake_[0];
    watcher_ = std::thread([socket, stopper, onHangUp = std::move(onHangUp)] {
        pollfd fds[2] = {{socket, POLLRDHUP, 0}, {stopper, POLLIN, 0}};
        while (::poll(fds, 2, -1) < 0) {
        }
        // A stop request wins over a hang-up seen at the same moment.
        if (fds[1].revents == 0 && (fds[0].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL))) onHangUp();
    });
}

void HangUpWatch::stop() {
    if (wake_[1] >= 0) {
        const char byte = 0;
        while (::write(wake_[1], &byte, 1) < 0 && errno == EINTR) {
        }
    }
    if (watcher_.joinable()) watcher_.join();
    for (int& fd : wake_)
        if (fd >= 0) ::close(fd), fd = -1;
}

}  // namespace platform
