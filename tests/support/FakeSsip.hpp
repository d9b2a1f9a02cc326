// A Speech Dispatcher of the tests' own: an SSIP server on a thread of the
// test process, at a Unix socket a test hands to the program through
// SPEECHD_ADDRESS. It answers what the program's client asks (client name,
// client id, notifications, the voice list, voice and rate, SPEAK, CANCEL,
// QUIT) and records, in order, every text spoken (the exact bytes, with the
// protocol's dot-stuffing undone), every CANCEL and every SET line.
//
// A text stays "being spoken" until the test ends it or a CANCEL comes (then
// 703 CANCELED for it), so a test can see that a key led to a cancel; with
// endEachAtOnce(true) every text is begun and ended (701, 702) as it comes.
#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace fakessip {

struct Record {
    enum class Kind { Speak, Cancel, Stop, Set, Other };
    Kind kind;
    std::string text;  // Speak: the text; the others: the command line as sent
    int client = 0;    // the connection's client id
    int message = 0;   // Speak: the message number it was given
};

struct Voice {
    std::string name, language, variant;
};

// A Brazilian Portuguese voice first, then two others.
inline std::vector<Voice> defaultVoices() {
    return {{"brasil", "pt-BR", "none"}, {"lisboa", "pt-PT", "none"}, {"english", "en", "none"}};
}

class Server {
public:
    explicit Server(std::vector<Voice> voices = defaultVoices()) : voices_(std::move(voices)) {
        char dir[] = "/tmp/fssip-XXXXXX";  // a socket path must stay short
        if (!::mkdtemp(dir)) { why_ = "no temporary folder"; return; }
        dir_ = dir;
        path_ = dir_ + "/s";
        listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listen_ < 0) { why_ = "socket"; return; }
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path_.c_str());
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 8) != 0)
            { why_ = "bind/listen"; return; }
        if (::pipe2(wake_, O_CLOEXEC) != 0) { why_ = "pipe"; return; }
        thread_ = std::thread([this] { serve(); });
    }

    ~Server() {
        if (thread_.joinable()) {
            const char byte = 0;
            while (::write(wake_[1], &byte, 1) < 0 && errno == EINTR) {
            }
            thread_.join();
        }
        for (auto& [fd, c] : connections_) ::close(fd);
        for (int fd : {listen_, wake_[0], wake_[1]})
            if (fd >= 0) ::close(fd);
        if (!path_.empty()) ::unlink(path_.c_str());
        if (!dir_.empty()) ::rmdir(dir_.c_str());
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Empty when the server listens.
    const std::string& failure() const { return why_; }
    std::string address() const { return "unix_socket:" + path_; }

    void endEachAtOnce(bool on) {
        std::lock_guard<std::mutex> g(lock_);
        endAtOnce_ = on;
    }

    std::vector<Record> records() const {
        std::lock_guard<std::mutex> g(lock_);
        return records_;
    }
    std::vector<std::string> spoken() const { return texts(Record::Kind::Speak); }
    std::vector<std::string> sets() const { return texts(Record::Kind::Set); }
    std::size_t cancels() const { return texts(Record::Kind::Cancel).size(); }
    // The command lines the server did not know.
    std::vector<std::string> unknown() const { return texts(Record::Kind::Other); }

    // Waits until `holds(records)` is true, at most `limit` of real time
    // (the client talks to us on its own threads); false when it never was.
    bool waitFor(const std::function<bool(const std::vector<Record>&)>& holds,
                 std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
        std::unique_lock<std::mutex> g(lock_);
        return changed_.wait_for(g, limit, [&] { return holds(records_); });
    }
    bool waitForSpeaks(std::size_t n) const { return waitFor([n](const auto& r) { return count(r, Record::Kind::Speak) >= n; }); }
    bool waitForCancels(std::size_t n) const { return waitFor([n](const auto& r) { return count(r, Record::Kind::Cancel) >= n; }); }

    // The messages begun and neither ended nor cancelled, in order.
    std::vector<int> speaking() const {
        std::lock_guard<std::mutex> g(lock_);
        std::vector<int> out;
        for (const auto& [fd, c] : connections_) out.insert(out.end(), c.speaking.begin(), c.speaking.end());
        std::sort(out.begin(), out.end());
        return out;
    }
    // Ends every message being spoken, as when the daemon finished it (702 END).
    void endSpeaking() {
        std::lock_guard<std::mutex> g(lock_);
        for (auto& [fd, c] : connections_) {
            for (int m : c.speaking)
                if (c.notifyEnd) event(c, m, 702, "END");
            c.speaking.clear();
        }
        changed_.notify_all();
    }

    static std::size_t count(const std::vector<Record>& r, Record::Kind k) {
        return static_cast<std::size_t>(std::count_if(r.begin(), r.end(), [k](const Record& x) { return x.kind == k; }));
    }

private:
    struct Connection {
        int fd = -1;
        int client = 0;
        std::string input;
        bool receiving = false;  // between SPEAK and the line "."
        std::vector<std::string> lines;
        bool notifyBegin = false, notifyEnd = false, notifyCancel = false;
        std::vector<int> speaking;
    };

    std::vector<std::string> texts(Record::Kind k) const {
        std::lock_guard<std::mutex> g(lock_);
        std::vector<std::string> out;
        for (const auto& r : records_)
            if (r.kind == k) out.push_back(r.text);
        return out;
    }

    static std::string upper(std::string s) {
        for (char& c : s)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        return s;
    }

    void send(Connection& c, const std::string& text) {
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::send(c.fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;  // the client went: nothing to tell it
            done += static_cast<std::size_t>(n);
        }
    }
    void event(Connection& c, int message, int code, const char* what) {
        const std::string n = std::to_string(code);
        send(c, n + "-" + std::to_string(message) + "\r\n" + n + "-" + std::to_string(c.client) + "\r\n" + n + " " +
                    what + "\r\n");
    }
    void record(Record::Kind kind, std::string text, const Connection& c, int message = 0) {
        records_.push_back({kind, std::move(text), c.client, message});
        changed_.notify_all();
    }

    void serve() {
        for (;;) {
            std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {listen_, POLLIN, 0}};
            {
                std::lock_guard<std::mutex> g(lock_);
                for (const auto& [fd, c] : connections_) fds.push_back({fd, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[0].revents) return;
            if (fds[1].revents & POLLIN) {
                const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    std::lock_guard<std::mutex> g(lock_);
                    Connection& c = connections_[fd];
                    c.fd = fd;
                    c.client = ++lastClient_;
                }
            }
            for (std::size_t i = 2; i < fds.size(); ++i) {
                if (!fds[i].revents) continue;
                char buffer[4096];
                const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR) continue;
                std::lock_guard<std::mutex> g(lock_);
                auto it = connections_.find(fds[i].fd);
                if (it == connections_.end()) continue;
                if (n <= 0) {
                    drop(it);
                    continue;
                }
                it->second.input.append(buffer, static_cast<std::size_t>(n));
                if (!handleInput(it->second)) drop(it);
            }
        }
    }

    void drop(std::map<int, Connection>::iterator it) {
        ::close(it->first);
        connections_.erase(it);
        changed_.notify_all();
    }

    // False when the client said QUIT.
    bool handleInput(Connection& c) {
        for (std::size_t end; (end = c.input.find("\r\n")) != std::string::npos;) {
            std::string line = c.input.substr(0, end);
            c.input.erase(0, end + 2);
            if (c.receiving) {
                receive(c, line);
                continue;
            }
            if (!command(c, line)) return false;
        }
        return true;
    }

    void receive(Connection& c, const std::string& line) {
        if (line != ".") {
            // A line of the text that began with a dot came with it doubled.
            c.lines.push_back(line.rfind("..", 0) == 0 ? line.substr(1) : line);
            return;
        }
        c.receiving = false;
        std::string text;
        for (std::size_t i = 0; i < c.lines.size(); ++i) text += (i ? "\r\n" : "") + c.lines[i];
        c.lines.clear();
        const int message = ++lastMessage_;
        record(Record::Kind::Speak, text, c, message);
        send(c, "225-" + std::to_string(message) + "\r\n225 OK MESSAGE QUEUED\r\n");
        if (c.notifyBegin) event(c, message, 701, "BEGIN");
        if (endAtOnce_) {
            if (c.notifyEnd) event(c, message, 702, "END");
        } else {
            c.speaking.push_back(message);
        }
    }

    bool command(Connection& c, const std::string& line) {
        const std::string u = upper(line);
        auto starts = [&](const char* p) { return u.rfind(p, 0) == 0; };
        if (starts("SET ")) {
            record(Record::Kind::Set, line, c);
            if (starts("SET SELF CLIENT_NAME")) return send(c, "208 OK CLIENT NAME SET\r\n"), true;
            if (starts("SET SELF NOTIFICATION ")) {
                const bool on = u.size() > 3 && u.compare(u.size() - 3, 3, " ON") == 0;
                const bool all = u.find(" ALL ") != std::string::npos;
                if (all || u.find(" BEGIN ") != std::string::npos) c.notifyBegin = on;
                if (all || u.find(" END ") != std::string::npos) c.notifyEnd = on;
                if (all || u.find(" CANCEL ") != std::string::npos) c.notifyCancel = on;
                return send(c, "218 OK NOTIFICATION SET\r\n"), true;
            }
            if (starts("SET SELF PRIORITY ")) return send(c, "202 OK PRIORITY SET\r\n"), true;
            if (starts("SET SELF RATE ")) return send(c, "203 OK RATE SET\r\n"), true;
            if (starts("SET SELF SYNTHESIS_VOICE ")) return send(c, "209 OK VOICE SET\r\n"), true;
            return send(c, "200 OK SET\r\n"), true;
        }
        if (u == "HISTORY GET CLIENT_ID")
            return send(c, "245-" + std::to_string(c.client) + "\r\n245 OK CLIENT ID SENT\r\n"), true;
        if (u == "LIST SYNTHESIS_VOICES") {
            std::string reply;
            for (const Voice& v : voices_) reply += "249-" + v.name + "\t" + v.language + "\t" + v.variant + "\r\n";
            return send(c, reply + "249 OK VOICE LIST SENT\r\n"), true;
        }
        if (u == "SPEAK") {
            c.receiving = true;
            return send(c, "230 OK RECEIVING DATA\r\n"), true;
        }
        if (starts("CANCEL") || starts("STOP")) {
            const bool cancel = starts("CANCEL");
            record(cancel ? Record::Kind::Cancel : Record::Kind::Stop, line, c);
            send(c, cancel ? "210 OK CANCELED\r\n" : "210 OK STOPPED\r\n");
            for (int m : c.speaking)
                if (c.notifyCancel) event(c, m, 703, "CANCELED");
            c.speaking.clear();
            return true;
        }
        if (u == "QUIT") return send(c, "231 HAPPY HACKING\r\n"), false;
        record(Record::Kind::Other, line, c);
        return send(c, "300 ERR UNKNOWN COMMAND\r\n"), true;
    }

    std::vector<Voice> voices_;
    std::string why_, dir_, path_;
    int listen_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;

    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::map<int, Connection> connections_;
    std::vector<Record> records_;
    int lastClient_ = 0, lastMessage_ = 0;
    bool endAtOnce_ = false;
};

}  // namespace fakessip
