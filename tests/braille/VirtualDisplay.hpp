// A braille display of the test's own: a BRLTTY started with its Virtual
// driver, which connects to a Unix socket the test listens on, and typing
// in dots (typed dots reach the program as dots). The test is
// the display: it gives the number of cells, reads every line BRLTTY shows
// (`Visual "text"`, then `Braille "dots|dots|..."`, where the cursor is the
// cell with dots 7 and 8) and sends the display's keys. BrlAPI runs on a host
// number of the test's own.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace braille_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Frame {
    std::string text;  // UTF-8, trailing blanks removed
    int cursor = -1;   // the cell with dots 7 and 8, 0-based; -1 none
    bool operator==(const Frame&) const = default;
};

inline std::string describe(const Frame& f) { return "\"" + f.text + "\" cursor " + std::to_string(f.cursor); }

class VirtualDisplay {
public:
    ~VirtualDisplay() {
        stopBrltty();
        running_ = false;
        if (reader_.joinable()) reader_.join();
        if (conn_ >= 0) ::close(conn_);
        if (listen_ >= 0) ::close(listen_);
    }

    // The socket BRLTTY's driver connects to, then a BRLTTY, then the wait
    // for its BrlAPI socket and its first line on the display. False, with
    // the reason, when any of it does not come.
    bool start(const fs::path& folder, int cells, std::string& why) {
        folder_ = folder;
        cells_ = cells;
        socketPath_ = (folder / "vr").string();
        listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        if (socketPath_.size() >= sizeof a.sun_path) return fail(why, "socket path too long: " + socketPath_);
        std::strcpy(a.sun_path, socketPath_.c_str());
        ::unlink(socketPath_.c_str());
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 2) != 0)
            return fail(why, "cannot listen on " + socketPath_);
        running_ = true;
        reader_ = std::thread([this] { readLoop(); });
        // A host number no other BRLTTY holds, never 0 (the system's).
        for (host_ = 700 + ::getpid() % 250; fs::exists(apiSocket()); ++host_) {
        }
        return startBrltty(why);
    }

    bool startBrltty(std::string& why) {
        const std::size_t before = frameCount();
        const std::string log = (folder_ / "brltty.log").string();
        std::vector<std::string> args = {"brltty", "-n", "-q", "-e", "-l", "warning", "-b", "vr",
                                         "-d", "client:" + socketPath_, "-x", "no", "-s", "no",
                                         "-A", "auth=none,host=:" + std::to_string(host_), "-f", "/dev/null",
                                         "-F", (folder_ / "prefs").string(), "-U", folder_.string(),
                                         "-W", folder_.string(), "-o", "braille-typing-mode=dots"};
        std::vector<char*> argv;
        for (auto& s : args) argv.push_back(s.data());
        argv.push_back(nullptr);
        // Forked rather than spawned, so that it goes when the test process
        // goes, however that ends; a pipe tells whether it could be started.
        int started[2];
        if (::pipe2(started, O_CLOEXEC) != 0) return fail(why, "no pipe");
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(1);
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            if (out >= 0) {
                ::dup2(out, 1);
                ::dup2(out, 2);
            }
            ::execvp("brltty", argv.data());
            const int error = errno;
            [[maybe_unused]] auto n = ::write(started[1], &error, sizeof error);
            ::_exit(127);
        }
        ::close(started[1]);
        int error = 0;
        const bool failed = pid_ < 0 || ::read(started[0], &error, sizeof error) == sizeof error;
        ::close(started[0]);
        if (failed) {
            if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return fail(why, "cannot start brltty: " + std::string(std::strerror(error)));
        }
        if (!waitForApiSocket(10s)) return fail(why, "no BrlAPI socket " + apiSocket() + "; see " + log);
        // Its first line shows that the driver is up, with the display's size known.
        if (!waitFor([](const Frame&) { return true; }, 10s, before))
            return fail(why, "brltty shows nothing on the display; see " + log);
        return true;
    }

    // SIGTERM, as a system stops it; a BRLTTY that is still there after a
    // few seconds (it may wait for a client) is killed.
    void stopBrltty() {
        if (pid_ <= 0) return;
        const int exited = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
        ::kill(pid_, SIGTERM);
        pollfd p{exited, POLLIN, 0};
        if (exited < 0 || ::poll(&p, 1, 5000) <= 0) {
            ::kill(pid_, SIGKILL);
            // What it would have removed itself.
            ::unlink(apiSocket().c_str());
            ::unlink(("/var/lib/BrlAPI/." + std::to_string(host_)).c_str());
        }
        if (exited >= 0) ::close(exited);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    int host() const { return host_; }
    std::string apiHost() const { return ":" + std::to_string(host_); }
    std::string apiSocket() const { return "/var/lib/BrlAPI/" + std::to_string(host_); }

    // A line to BRLTTY, as the display's keys send them ("FwinLt"; "Route N"
    // reaches the program as cell N counted from 0, and N is at least 1).
    void send(const std::string& command) {
        std::lock_guard<std::mutex> g(lock_);
        sendLocked(command);
    }
    // Sent when the display next shows `frame` (the program may be waiting
    // for that key, so the reader thread sends it). In order.
    void when(const Frame& frame, const std::string& command) {
        std::lock_guard<std::mutex> g(lock_);
        rules_.push_back({frame, command});
    }
    std::size_t rulesLeft() {
        std::lock_guard<std::mutex> g(lock_);
        return rules_.size();
    }

    std::vector<Frame> frames() {
        std::lock_guard<std::mutex> g(lock_);
        return frames_;
    }
    std::size_t frameCount() {
        std::lock_guard<std::mutex> g(lock_);
        return frames_.size();
    }
    bool waitFor(const std::function<bool(const Frame&)>& wanted, std::chrono::milliseconds bound, std::size_t from = 0) {
        std::unique_lock<std::mutex> g(lock_);
        return changed_.wait_for(g, bound, [&] {
            for (std::size_t i = from; i < frames_.size(); ++i)
                if (wanted(frames_[i])) return true;
            return false;
        });
    }
    bool waitFor(const Frame& frame, std::chrono::milliseconds bound = 10s, std::size_t from = 0) {
        return waitFor([&](const Frame& f) { return f == frame; }, bound, from);
    }
    std::string shown() {
        std::string out;
        for (const auto& f : frames()) out += describe(f) + "\n";
        return out;
    }

private:
    struct Rule {
        Frame frame;
        std::string command;
    };

    static bool fail(std::string& why, const std::string& text) {
        why = text;
        return false;
    }

    bool waitForApiSocket(std::chrono::milliseconds bound) {
        const int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (fd < 0) return false;
        ::inotify_add_watch(fd, "/var/lib/BrlAPI", IN_CREATE | IN_MOVED_TO);
        const auto deadline = std::chrono::steady_clock::now() + bound;
        bool found = false;
        while (!(found = fs::exists(apiSocket()))) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) > 0) {
                char buf[4096];
                while (::read(fd, buf, sizeof buf) > 0) {
                }
            }
        }
        ::close(fd);
        return found;
    }

    void sendLocked(const std::string& command) {
        if (conn_ < 0) return;
        const std::string line = command + "\n";
        [[maybe_unused]] auto n = ::send(conn_, line.data(), line.size(), MSG_NOSIGNAL);
    }

    static std::string unquote(const std::string& line) {
        std::string out;
        const auto open = line.find('"');
        if (open == std::string::npos) return out;
        for (std::size_t i = open + 1; i < line.size() && line[i] != '"'; ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                ++i;
                if ((line[i] == 'X' || line[i] == 'x') && i + 2 < line.size()) {
                    out += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
                    i += 2;
                    continue;
                }
            }
            out += line[i];
        }
        return out;
    }

    static int cursorOf(const std::string& dots) {
        int cell = 0;
        std::string current;
        for (char c : unquote(dots) + "|") {
            if (c != '|') {
                current += c;
                continue;
            }
            if (current.find('7') != std::string::npos && current.find('8') != std::string::npos) return cell;
            current.clear();
            ++cell;
        }
        return -1;
    }

    void onLine(const std::string& line) {
        if (line.rfind("Visual", 0) == 0) {
            visual_ = unquote(line);
            visual_.erase(visual_.find_last_not_of(' ') + 1);
            return;
        }
        if (line.rfind("Braille", 0) != 0) return;
        std::lock_guard<std::mutex> g(lock_);
        frames_.push_back({visual_, cursorOf(line)});
        if (!rules_.empty() && rules_.front().frame == frames_.back()) {
            sendLocked(rules_.front().command);
            rules_.pop_front();
        }
        changed_.notify_all();
    }

    void readLoop() {
        std::string pending;
        while (running_) {
            pollfd p[2] = {{listen_, POLLIN, 0}, {conn_, POLLIN, 0}};
            if (::poll(p, conn_ >= 0 ? 2 : 1, 50) <= 0) continue;
            if (p[0].revents & POLLIN) {
                // A BRLTTY (again, after a restart) comes to the display.
                const int c = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0) {
                    std::lock_guard<std::mutex> g(lock_);
                    if (conn_ >= 0) ::close(conn_);
                    conn_ = c;
                    pending.clear();
                    sendLocked("cells " + std::to_string(cells_));
                }
                continue;
            }
            if (conn_ >= 0 && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) {
                char buf[4096];
                const ssize_t n = ::recv(conn_, buf, sizeof buf, 0);
                if (n <= 0) {
                    std::lock_guard<std::mutex> g(lock_);
                    ::close(conn_);
                    conn_ = -1;
                    continue;
                }
                pending.append(buf, static_cast<std::size_t>(n));
                for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
                    std::string line = pending.substr(0, nl);
                    pending.erase(0, nl + 1);
                    if (!line.empty() && line.back() == '\r') line.pop_back();
                    onLine(line);
                }
            }
        }
    }

    fs::path folder_;
    std::string socketPath_;
    int cells_ = 40;
    int listen_ = -1;
    int conn_ = -1;
    int host_ = 0;
    pid_t pid_ = -1;
    std::atomic<bool> running_{false};
    std::thread reader_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Frame> frames_;
    std::deque<Rule> rules_;
    std::string visual_;
};

}  // namespace braille_test
