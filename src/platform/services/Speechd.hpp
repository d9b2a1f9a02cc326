// A connection to Speech Dispatcher, the desktop's speech service, as a
// desktop client makes it: the user's daemon (autospawned where the system
// allows it), or the one SPEECHD_ADDRESS names.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::speechd {

struct Voice {
    std::string name;      // the module's voice name
    std::string language;  // lower case: "pt-br"
};

enum class Event { Begin, End, Cancel, Lost };
// Called on the library's thread, with the message number spd_say gave;
// Lost (message number 0, on a watcher thread) when the daemon went away:
// no end will come for what it still had to say.
using Listener = std::function<void(int messageId, Event)>;

class Connection {
public:
    // Null, with the reason in `why`, when no daemon answers.
    static std::unique_ptr<Connection> open(const std::string& clientName, std::string& why);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    std::vector<Voice> voices();
    bool setVoice(const std::string& name);
    bool setRate(int rate);  // -100..100
    // The message number, or -1 when the daemon refused the text (UTF-8).
    int say(const std::string& utf8);
    bool cancel();
    // Replaces the listener; null stops the calls. Safe against calls in flight.
    void setListener(Listener);

private:
    struct Impl;
    explicit Connection(std::unique_ptr<Impl>);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::speechd
