/*
 * Implements a small in-process COM: GUID parsing, a table of class factories, waitable events and
 * calls carried to the program's thread. CoCreateInstance() looks up the factory that
 * registerClass() stored, and works only while CoInitialize() calls outnumber the undone ones.
 * postCall() queues a function and posts one message for it; the message handler runnextCall()
 * takes one from the queue and runs it. Classes, the initialization count and queued calls sit in
 * the State that reset() drops, while events sit in a separate table that survives it.
 */
#include "Com.hpp"

#include "platform/base/ModuleState.hpp"
#include "platform/desktop/Platform.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::com {

const IID IID_IUnknown = guidFromString("{00000000-0000-0000-C000-000000000046}");

namespace {

struct State {
    std::vector<std::pair<CLSID, ClassFactory>> classes;
    int initialized = 0;
    // Guards only the queue below, which other threads may fill; the class table and the count
    // have no lock of their own.
    std::mutex callLock;
    std::deque<std::function<void()>> calls;
};

State& state() { return platform::moduleState<State>(reset); }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Events outlive the module's resets: a library's thread may still signal
// one while a test starts afresh, so they are kept process-wide.
struct EventObject {
    std::mutex lock;
    std::condition_variable changed;
    bool manual = true, signalled = false;
};
struct EventTable {
    // Guards the map alone; each event's signalled flag has the event's own lock, so a long wait
    // does not block the table.
    std::mutex lock;
    std::map<Handle, std::shared_ptr<EventObject>> events;
    // Starts above 0 because 0 means no handle; numbers are not reused after closeHandle().
    Handle next = 0x100;
};
EventTable& eventTable() {
    static EventTable* table = new EventTable;  // never destroyed: threads may use it at exit
    return *table;
}
// Returns shared ownership, so an event closed while a thread waits on it stays alive until that
// thread has finished.
std::shared_ptr<EventObject> findEvent(Handle h) {
    auto& t = eventTable();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.events.find(h);
    return it == t.events.end() ? nullptr : it->second;
}

}  // namespace

GUID guidFromString(const char* text) {
    // {8-4-4-4-12}
    GUID g;
    if (!text) return {};
    std::string s(text);
    // 32 hex digits, 4 hyphens and 2 braces make 38 characters.
    if (s.size() != 38 || s.front() != '{' || s.back() != '}') return {};
    std::string hex;
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        // Hyphen positions count the opening brace: 8 digits fill 1 to 8, so the first hyphen is
        // at 9.
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (s[i] != '-') return {};
            continue;
        }
        if (hexDigit(s[i]) < 0) return {};
        hex += s[i];
    }
    auto byteAt = [&](std::size_t k) {
        // The loop has left exactly 32 valid digits, so k runs from 0 to 15. The pair "C0" gives
        // 12 * 16 + 0 = 192.
        return static_cast<std::uint8_t>(hexDigit(hex[2 * k]) * 16 + hexDigit(hex[2 * k + 1]));
    };
    g.data1 = (std::uint32_t(byteAt(0)) << 24) | (std::uint32_t(byteAt(1)) << 16) | (std::uint32_t(byteAt(2)) << 8) |
              byteAt(3);
    g.data2 = static_cast<std::uint16_t>((byteAt(4) << 8) | byteAt(5));
    g.data3 = static_cast<std::uint16_t>((byteAt(6) << 8) | byteAt(7));
    for (int i = 0; i < 8; ++i) g.data4[i] = byteAt(8 + i);
    return g;
}

std::string guidToString(const GUID& g) {
    // Room for the 38 characters and the terminating null.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.data1, g.data2, g.data3,
                  g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
    return buf;
}

void registerClass(const CLSID& clsid, ClassFactory factory) {
    auto& classes = state().classes;
    for (auto& [id, f] : classes)
        if (id == clsid) {
            // Replacing in place keeps one entry per class, which is why unregisterClass() can
            // stop at the first match.
            f = factory;
            return;
        }
    classes.emplace_back(clsid, factory);
}

void unregisterClass(const CLSID& clsid) {
    auto& classes = state().classes;
    for (auto it = classes.begin(); it != classes.end(); ++it)
        if (it->first == clsid) {
            classes.erase(it);
            return;
        }
}

HRESULT CoInitialize(void*) {
    // The first call answers S_OK, the ones after it S_FALSE, as on Windows.
    return state().initialized++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    // A surplus call is ignored; a negative count would make the next CoInitialize() miss its S_OK
    // and leave creation wrongly allowed.
    if (state().initialized > 0) --state().initialized;
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, std::uint32_t, const IID& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (state().initialized == 0) return CO_E_NOTINITIALIZED;
    if (outer) return CLASS_E_NOAGGREGATION;
    for (auto& [id, factory] : state().classes) {
        // An entry with a null factory is passed over, so the class counts as not registered.
        if (!(id == clsid) || !factory) continue;
        const HRESULT hr = factory(iid, out);
        // Clears whatever a failing factory may have left, keeping the promise that a failure
        // comes with a null pointer.
        if (FAILED(hr)) *out = nullptr;
        return hr;
    }
    return REGDB_E_CLASSNOTREG;
}

Handle createEvent(bool manualReset, bool signalled) {
    auto e = std::make_shared<EventObject>();
    e->manual = manualReset;
    e->signalled = signalled;
    auto& t = eventTable();
    std::lock_guard<std::mutex> g(t.lock);
    const Handle h = t.next++;
    t.events[h] = std::move(e);
    return h;
}

bool setEvent(Handle h) {
    auto e = findEvent(h);
    if (!e) return false;
    {
        std::lock_guard<std::mutex> g(e->lock);
        e->signalled = true;
    }
    // Wakes every waiter. With a manual-reset event all of them pass; with an auto-reset one the
    // first to regain the lock clears the flag and the others go on waiting.
    e->changed.notify_all();
    return true;
}

bool resetEvent(Handle h) {
    auto e = findEvent(h);
    if (!e) return false;
    std::lock_guard<std::mutex> g(e->lock);
    e->signalled = false;
    return true;
}

std::uint32_t waitForSingleObject(Handle h, std::uint32_t milliseconds) {
    auto e = findEvent(h);
    if (!e) return WAIT_FAILED;
    std::unique_lock<std::mutex> g(e->lock);
    // The predicate lets an already signalled event return at once and ignores spurious wake-ups;
    // 0 milliseconds simply polls.
    if (!e->changed.wait_for(g, std::chrono::milliseconds(milliseconds), [&] { return e->signalled; }))
        return WAIT_TIMEOUT;
    // Still under the event's lock, so one signal of an auto-reset event releases a single waiter.
    if (!e->manual) e->signalled = false;
    return WAIT_OBJECT_0;
}

bool closeHandle(Handle h) {
    auto& t = eventTable();
    std::lock_guard<std::mutex> g(t.lock);
    return t.events.erase(h) > 0;
}

namespace {

// The pump hands each WM_COMCALL here, on the program's thread.
platform::LParam runNextCall(const platform::Message&) {
    std::function<void()> call;
    {
        auto& s = state();
        std::lock_guard<std::mutex> g(s.callLock);
        if (s.calls.empty()) return 0;  // dropped by a reset
        call = std::move(s.calls.front());
        s.calls.pop_front();
    }
    // Runs after the lock is released: callLock is not recursive, and a call that itself uses
    // postCall() would otherwise deadlock.
    call();
    return 0;
}

}  // namespace

void postCall(std::function<void()> call) {
    {
        auto& s = state();
        std::lock_guard<std::mutex> g(s.callLock);
        // Queued before the message is posted, so the handler finds the call when the message
        // arrives.
        s.calls.push_back(std::move(call));
    }
    // Registered with every call: the pumps' table goes with their reset.
    platform::setThreadMessageHandler(WM_COMCALL, runNextCall);
    platform::postMessage(0, WM_COMCALL, 0, 0);
}

void reset() { platform::renewState<State>(); }

}  // namespace platform::com
