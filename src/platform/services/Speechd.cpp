#include "Speechd.hpp"

#include "platform/host/Connections.hpp"
#include "platform/host/Host.hpp"
#include "platform/host/HostFiles.hpp"

#include <libspeechd.h>

#include <cctype>
#include <cstring>
#include <cstdlib>
#include <map>
#include <mutex>
#include <type_traits>

namespace platform::speechd {

namespace {

// The library's callbacks carry no context but the client number: the live
// connections are found by it. Process-wide, since the library's threads
// call in at any time.
struct Listeners {
    std::mutex lock;
    std::map<std::size_t, Listener> byClient;
};
Listeners& listeners() {
    static Listeners* l = new Listeners;  // never destroyed: callbacks may come late
    return *l;
}

void deliver(std::size_t messageId, std::size_t clientId, Event event) {
    Listener copy;
    {
        auto& l = listeners();
        std::lock_guard<std::mutex> g(l.lock);
        auto it = l.byClient.find(clientId);
        if (it == l.byClient.end() || !it->second) return;
        copy = it->second;
    }
    copy(static_cast<int>(messageId), event);
}

void onBegin(std::size_t m, std::size_t c, SPDNotificationType) { deliver(m, c, Event::Begin); }
void onEnd(std::size_t m, std::size_t c, SPDNotificationType) { deliver(m, c, Event::End); }
void onCancel(std::size_t m, std::size_t c, SPDNotificationType) { deliver(m, c, Event::Cancel); }

// Opened when a voice is first asked for, not linked: linked, the library
// and GLib behind it would be loaded at every start of every program.
struct Api {
    decltype(&::spd_get_default_address) get_default_address = nullptr;
    decltype(&::SPDConnectionAddress__free) address_free = nullptr;
    decltype(&::spd_open2) open2 = nullptr;
    decltype(&::spd_get_client_id) get_client_id = nullptr;
    decltype(&::spd_set_notification_on) set_notification_on = nullptr;
    decltype(&::spd_close) close = nullptr;
    decltype(&::spd_execute_command_with_reply) execute_command_with_reply = nullptr;
    decltype(&::spd_set_synthesis_voice) set_synthesis_voice = nullptr;
    decltype(&::spd_set_voice_rate) set_voice_rate = nullptr;
    decltype(&::spd_say) say = nullptr;
    decltype(&::spd_cancel) cancel = nullptr;
    std::string why;  // empty when every call is there
};

const Api& api() {
    static const Api* a = [] {
        auto* out = new Api;  // never destroyed: the library's threads may still call in
        void* so = platform::openLibrary("libspeechd.so.2");
        bool bound = true;
        auto bind = [&](auto& fn, const char* name) {
            fn = so ? reinterpret_cast<std::remove_reference_t<decltype(fn)>>(platform::libraryProc(so, name)) : nullptr;
            bound = bound && fn != nullptr;
        };
        bind(out->get_default_address, "spd_get_default_address");
        bind(out->address_free, "SPDConnectionAddress__free");
        bind(out->open2, "spd_open2");
        bind(out->get_client_id, "spd_get_client_id");
        bind(out->set_notification_on, "spd_set_notification_on");
        bind(out->close, "spd_close");
        bind(out->execute_command_with_reply, "spd_execute_command_with_reply");
        bind(out->set_synthesis_voice, "spd_set_synthesis_voice");
        bind(out->set_voice_rate, "spd_set_voice_rate");
        bind(out->say, "spd_say");
        bind(out->cancel, "spd_cancel");
        if (!bound) {
            const char* e = platform::libraryError();
            out->why = std::string("a biblioteca do Speech Dispatcher (libspeechd.so.2) não pôde ser carregada") +
                       (e ? std::string(": ") + e : std::string());
        }
        return out;
    }();
    return *a;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

struct Connection::Impl {
    SPDConnection* connection = nullptr;
    std::size_t clientId = 0;
    std::mutex lock;  // one request at a time on the connection
    // A daemon that dies sends no end for the text it was speaking; the
    // watcher sees its socket hang up, so that no wait for that end lasts.
    platform::HangUpWatch watcher;

    void watch() {
        const std::size_t client = clientId;
        watcher.start(connection->socket, [client] { deliver(0, client, Event::Lost); });
    }
    void unwatch() { watcher.stop(); }
};

Connection::Connection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<Connection> Connection::open(const std::string& clientName, std::string& why) {
    const Api& spd = api();
    if (!spd.why.empty()) {
        why = spd.why;
        return nullptr;
    }
    char* error = nullptr;
    SPDConnectionAddress* address = spd.get_default_address(&error);
    if (!address) {
        why = error ? error : "endereço do Speech Dispatcher inválido";
        std::free(error);
        return nullptr;
    }
    std::free(error);
    error = nullptr;
    // A daemon of the user's own is started when none runs, as the desktop's
    // clients do; an address given by SPEECHD_ADDRESS is used as it is.
    const char* given = std::getenv("SPEECHD_ADDRESS");
    const int autospawn = given && *given ? 0 : 1;
    // No daemon listens where it is looked for: said here, without the
    // library's attempt (which also leaks its error text).
    if (!autospawn && address->method == SPD_METHOD_UNIX_SOCKET && address->unix_socket_name &&
        !platform::fileStamp(address->unix_socket_name)) {
        why = std::string("nenhum Speech Dispatcher em ") + address->unix_socket_name;
        spd.address_free(address);
        return nullptr;
    }
    SPDConnection* c = spd.open2(clientName.c_str(), "main", nullptr, SPD_MODE_THREADED, address, autospawn, &error);
    spd.address_free(address);
    if (!c) {
        why = error ? error : "o Speech Dispatcher não respondeu";
        while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
        std::free(error);
        return nullptr;
    }
    std::free(error);
    auto impl = std::make_unique<Impl>();
    impl->connection = c;
    const int id = spd.get_client_id(c);
    impl->clientId = id > 0 ? static_cast<std::size_t>(id) : 0;
    c->callback_begin = onBegin;
    c->callback_end = onEnd;
    c->callback_cancel = onCancel;
    spd.set_notification_on(c, SPD_BEGIN);
    spd.set_notification_on(c, SPD_END);
    spd.set_notification_on(c, SPD_CANCEL);
    impl->watch();
    return std::unique_ptr<Connection>(new Connection(std::move(impl)));
}

Connection::~Connection() {
    setListener(nullptr);
    impl_->unwatch();
    std::lock_guard<std::mutex> g(impl_->lock);
    api().close(impl_->connection);
}

std::vector<Voice> Connection::voices() {
    // The library's own list reader takes time quadratic in the reply, and
    // the espeak-ng module offers thousands of voice variants: the reply of
    // the same command is read here in one pass instead.
    std::vector<Voice> out;
    char* reply = nullptr;
    {
        std::lock_guard<std::mutex> g(impl_->lock);
        if (api().execute_command_with_reply(impl_->connection, "LIST SYNTHESIS_VOICES", &reply) != 0) {
            std::free(reply);
            return out;
        }
    }
    // Lines "249-NAME<TAB>LANGUAGE<TAB>VARIANT", then "249 OK ...".
    for (const char* line = reply; line && *line;) {
        const char* end = std::strchr(line, '\n');
        const std::size_t length = end ? static_cast<std::size_t>(end - line) : std::strlen(line);
        std::string text(line, length);
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.size() > 4 && text[3] == '-') {
            text.erase(0, 4);
            const std::size_t tab = text.find('\t');
            Voice v;
            v.name = text.substr(0, tab);
            if (tab != std::string::npos) {
                const std::size_t tab2 = text.find('\t', tab + 1);
                v.language = lower(text.substr(tab + 1, tab2 == std::string::npos ? std::string::npos : tab2 - tab - 1));
            }
            if (!v.name.empty()) out.push_back(std::move(v));
        }
        line = end ? end + 1 : nullptr;
    }
    std::free(reply);
    return out;
}

bool Connection::setVoice(const std::string& name) {
    std::lock_guard<std::mutex> g(impl_->lock);
    return api().set_synthesis_voice(impl_->connection, name.c_str()) == 0;
}

bool Connection::setRate(int rate) {
    std::lock_guard<std::mutex> g(impl_->lock);
    return api().set_voice_rate(impl_->connection, rate) == 0;
}

int Connection::say(const std::string& utf8) {
    std::lock_guard<std::mutex> g(impl_->lock);
    const int id = api().say(impl_->connection, SPD_TEXT, utf8.c_str());
    return id > 0 ? id : -1;
}

bool Connection::cancel() {
    std::lock_guard<std::mutex> g(impl_->lock);
    return api().cancel(impl_->connection) == 0;
}

void Connection::setListener(Listener listener) {
    auto& l = listeners();
    std::lock_guard<std::mutex> g(l.lock);
    if (listener)
        l.byClient[impl_->clientId] = std::move(listener);
    else
        l.byClient.erase(impl_->clientId);
}

}  // namespace platform::speechd
