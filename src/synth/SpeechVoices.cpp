/*
 * Implements two voices behind one speech interface: one feeds espeak-ng through a speaker in this
 * process, the other sends texts to Speech Dispatcher. Both offer their voices as token lists,
 * take a token back to choose one, and share an event that is signalled when nothing is left to
 * say. The first learns of a text's end on the program's thread, so its waiting must keep messages
 * moving; the second hears of it on the library's thread, so it counts messages under a lock. The
 * factories keep the reason for a failed creation where the client can read it.
 */
#include "SpeechVoices.hpp"

#include "AudioDest.hpp"
#include "EspeakSpeaker.hpp"
#include "VoiceOrder.hpp"
#include "console/AuCrt.hpp"
#include "platform/base/ModuleState.hpp"
#include "platform/desktop/Platform.hpp"
#include "platform/services/Speechd.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

namespace SpeechVoices {

using namespace platform::com;

namespace {

// Why each voice could last not be created; a later creation that works empties the text.
struct State {
    std::string espeakWhy, speechdWhy;
};
State& state() { return platform::moduleState<State>(reset); }

// The id is what putref_Voice looks for: espeak-ng's identifier in one voice, the voice's name in
// the other.
struct TokenData {
    std::string id, name, language;
};

// Holds its own copy of the data, so a token stays usable after the list and the voice it came
// from are gone.
class Token final : public ISpeechObjectToken, private RefCount {
public:
    explicit Token(TokenData d) : d_(std::move(d)) {}
    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (!out) return E_POINTER;
        if (!(iid == IID_IUnknown || iid == IID_ISpeechObjectToken)) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<ISpeechObjectToken*>(this);
        addRef();
        return S_OK;
    }
    ULONG AddRef() override { return addRef(); }
    ULONG Release() override { return release(); }
    HRESULT GetDescription(std::int32_t, BSTR* description) override {
        if (!description) return E_POINTER;
        *description = wideFromUtf8(d_.name);
        return S_OK;
    }
    HRESULT GetAttribute(const BSTR& name, BSTR* value) override {
        if (!value) return E_POINTER;
        // Another name is refused and leaves the value as it was.
        if (name == L"Language") *value = wideFromUtf8(d_.language);
        else if (name == L"Name") *value = wideFromUtf8(d_.name);
        else if (name == L"Id") *value = wideFromUtf8(d_.id);
        else return E_INVALIDARG;
        return S_OK;
    }

private:
    TokenData d_;
};

class Tokens final : public ISpeechObjectTokens, private RefCount {
public:
    explicit Tokens(std::vector<TokenData> list) : list_(std::move(list)) {}
    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (!out) return E_POINTER;
        if (!(iid == IID_IUnknown || iid == IID_ISpeechObjectTokens)) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<ISpeechObjectTokens*>(this);
        addRef();
        return S_OK;
    }
    ULONG AddRef() override { return addRef(); }
    ULONG Release() override { return release(); }
    HRESULT get_Count(std::int32_t* count) override {
        if (!count) return E_POINTER;
        *count = static_cast<std::int32_t>(list_.size());
        return S_OK;
    }
    // Positions count from 0: in a list of 3, positions 0 to 2 are answered and 3 is refused with
    // a null token. Each successful call makes a new token, whose reference passes to the caller.
    HRESULT Item(std::int32_t index, ISpeechObjectToken** token) override {
        if (!token) return E_POINTER;
        *token = nullptr;
        if (index < 0 || static_cast<std::size_t>(index) >= list_.size()) return E_INVALIDARG;
        *token = new Token(list_[static_cast<std::size_t>(index)]);
        return S_OK;
    }

private:
    std::vector<TokenData> list_;
};

// Control characters and the no-break space (0xA0) count as blank. So does an empty text, since
// the loop finds nothing against it.
bool blankOnly(const BSTR& text) {
    for (wchar_t c : text)
        if (c > 0x20 && c != 0xA0) return false;
    return true;
}

// Empty when there is no token or its Id cannot be read.
std::string tokenId(ISpeechObjectToken* token) {
    BSTR id;
    if (!token || FAILED(token->GetAttribute(L"Id", &id))) return {};
    return utf8FromWide(id);
}

// What the two voices share: identity, rate bounds, the completion event.
class VoiceBase : public ISpeechVoice, protected RefCount {
public:
    // The event starts signalled, because a new voice has nothing left to say.
    VoiceBase() : done_(createEvent(true, true)) {}
    ~VoiceBase() override { closeHandle(done_); }
    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (!out) return E_POINTER;
        if (!(iid == IID_IUnknown || iid == IID_ISpeechVoice)) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<ISpeechVoice*>(this);
        addRef();
        return S_OK;
    }
    ULONG AddRef() override { return addRef(); }
    ULONG Release() override { return release(); }
    HRESULT put_EventInterests(std::int32_t interests) override {
        interests_ = interests;
        return S_OK;
    }
    HRESULT get_Rate(std::int32_t* rate) override {
        if (!rate) return E_POINTER;
        *rate = rate_;
        return S_OK;
    }
    HRESULT put_Rate(std::int32_t rate) override {
        // A refused rate leaves the earlier one in force.
        if (rate < -10 || rate > 10) return E_INVALIDARG;
        rate_ = rate;
        applyRate();
        return S_OK;
    }
    // The handle is on loan: the voice closes it in its destructor, so a caller must not close it,
    // nor wait on it after letting the voice go.
    HRESULT get_SpeakCompleteEvent(Handle* event) override {
        if (!event) return E_POINTER;
        *event = done_;
        return S_OK;
    }

protected:
    virtual void applyRate() = 0;
    Handle done_;
    std::int32_t interests_ = 0, rate_ = 0;
};

// ---------------------------------------------------------------- espeak-ng in process
class EspeakVoice final : public VoiceBase {
public:
    explicit EspeakVoice(IAudioDest* dest)
        : voices_(EspeakVoices::ordered()),
          speaker_(dest, [this](EspeakVoices::Speaker::Event e, std::uint64_t) {
              // Done comes for one text, while the event stands for the whole queue: with two
              // texts queued, the first Done finds the speaker not idle and leaves the event
              // reset.
              if (e == EspeakVoices::Speaker::Event::Done && speaker_.idle()) setEvent(done_);
          }) {
        platform::espeak::Params p;
        if (!voices_.empty()) p.voice = voices_.front().identifier;
        speaker_.setParams(p);
    }
    // Drops the queue while this object is still whole, because the speaker's listener holds a
    // bare pointer to it.
    ~EspeakVoice() override { speaker_.reset(); }

    HRESULT GetVoices(const BSTR&, const BSTR&, ISpeechObjectTokens** tokens) override {
        if (!tokens) return E_POINTER;
        std::vector<TokenData> list;
        for (const auto& v : voices_) list.push_back({v.identifier, v.name, v.language});
        *tokens = new Tokens(std::move(list));
        return S_OK;
    }
    HRESULT putref_Voice(ISpeechObjectToken* token) override {
        const std::string id = tokenId(token);
        for (const auto& v : voices_)
            if (v.identifier == id) {
                // Works on a copy of the present settings, so that choosing a voice keeps the rate
                // set before.
                auto p = speaker_.params();
                p.voice = id;
                speaker_.setParams(p);
                return S_OK;
            }
        return E_INVALIDARG;
    }
    HRESULT Speak(const BSTR& text, std::int32_t flags, std::int32_t* stream) override {
        if (stream) *stream = ++streams_;
        // Comes before the queueing, or the new text would be dropped along with the old ones.
        if (flags & SVSFPurgeBeforeSpeak) speaker_.reset();
        if (!blankOnly(text)) {
            resetEvent(done_);
            speaker_.queue(utf8FromWide(text), static_cast<std::uint64_t>(streams_));
            if (!(flags & SVSFlagsAsync))
                while (!speaker_.idle()) {
                    // The speaker advances by calls posted to this thread, so a plain wait would
                    // stop the very speech it waits for. The second look at idle avoids sleeping
                    // when the messages just handled have ended the speech.
                    AuCrt::pumpAllMessages();
                    if (!speaker_.idle()) platform::waitMessage();
                }
        }
        // A purge brings no Done event, so a purge with a blank text must signal here. If other
        // texts are still queued, the event stays reset until the last of them is done.
        if (speaker_.idle()) setEvent(done_);
        return S_OK;
    }

private:
    void applyRate() override {
        auto p = speaker_.params();
        p.rate = EspeakVoices::rateFromSteps(rate_);
        speaker_.setParams(p);
    }
    std::vector<platform::espeak::Voice> voices_;
    EspeakVoices::Speaker speaker_;
    std::int32_t streams_ = 0;
};

// ---------------------------------------------------------------- Speech Dispatcher
// Counts the daemon's messages still to be said; the library's thread ends them.
struct Messages {
    // Guards the two sets and the count, which the program's thread and the library's thread both
    // change.
    std::mutex lock;
    std::condition_variable changed;
    std::set<int> speaking;      // sent, not ended
    std::set<int> endedEarly;    // ended before spd_say told us its number
    int sending = 0;             // texts handed to the library, number not yet known
    Handle done = 0;

    // Runs before the text is handed over, so the event is already reset while its number is
    // unknown and nobody takes that gap for the end of speech.
    void sending1() {
        std::lock_guard<std::mutex> g(lock);
        ++sending;
        update();
    }
    // Turns a text in hand into a numbered message. If message 7 has already ended, erase finds it
    // in endedEarly and returns 1, so 7 never enters speaking and cannot hold the event back. A
    // failed send, with a negative number, just lowers the count.
    void sent(int id) {
        std::lock_guard<std::mutex> g(lock);
        --sending;
        if (id > 0 && endedEarly.erase(id) == 0) speaking.insert(id);
        update();
    }
    void ended(int id) {
        std::lock_guard<std::mutex> g(lock);
        // A number not in speaking is taken for one whose say call has not returned yet, and is
        // kept for sent to find.
        if (speaking.erase(id) == 0) endedEarly.insert(id);
        update();
        changed.notify_all();
    }
    // The sending count stays, because a text being handed over will still reach sent, which
    // lowers it.
    void forgetAll() {
        std::lock_guard<std::mutex> g(lock);
        speaking.clear();
        endedEarly.clear();
        update();
    }
    // The caller must hold the lock, so that the event agrees with the counts it was worked out
    // from.
    void update() { speaking.empty() && sending == 0 ? setEvent(done) : resetEvent(done); }
};

class SpeechdVoice final : public VoiceBase {
public:
    SpeechdVoice(std::unique_ptr<platform::speechd::Connection> c, std::vector<platform::speechd::Voice> voices)
        : connection_(std::move(c)), voices_(std::move(voices)), messages_(std::make_shared<Messages>()) {
        // Must be set before the listener is installed, since a callback may signal this handle.
        messages_->done = done_;
        // The listener holds the counters weakly: a call that arrives when they are gone finds
        // nothing and returns.
        std::weak_ptr<Messages> m = messages_;
        connection_->setListener([m](int id, platform::speechd::Event e) {
            // A message counts from the moment it is sent, so its beginning changes nothing.
            if (e == platform::speechd::Event::Begin) return;
            auto messages = m.lock();
            if (!messages) return;
            // No ends can be expected from a lost connection. Forgetting the messages signals the
            // event, and the notification wakes a purge that is waiting for them.
            if (e == platform::speechd::Event::Lost) {
                messages->forgetAll();
                messages->changed.notify_all();
            } else {
                messages->ended(id);
            }
        });
        if (!voices_.empty()) connection_->setVoice(voices_.front().name);
    }
    // The connection goes first, while the counters and the event that its listener touches still
    // exist.
    ~SpeechdVoice() override { connection_.reset(); }

    HRESULT GetVoices(const BSTR&, const BSTR&, ISpeechObjectTokens** tokens) override {
        if (!tokens) return E_POINTER;
        std::vector<TokenData> list;
        // The name serves as the id too, because setVoice is given the id and chooses by name.
        for (const auto& v : voices_) list.push_back({v.name, v.name, v.language});
        *tokens = new Tokens(std::move(list));
        return S_OK;
    }
    HRESULT putref_Voice(ISpeechObjectToken* token) override {
        const std::string id = tokenId(token);
        if (id.empty()) return E_INVALIDARG;
        return connection_->setVoice(id) ? S_OK : E_FAIL;
    }
    HRESULT Speak(const BSTR& text, std::int32_t flags, std::int32_t* stream) override {
        if (stream) *stream = 0;
        if (flags & SVSFPurgeBeforeSpeak) purge();
        // A text of blanks says nothing: it is never sent, and is done at once.
        if (blankOnly(text)) return S_OK;
        // The order matters: the text is counted first, then handed over without holding the lock,
        // so that the library's thread can report an end meanwhile, and then matched with its
        // number.
        messages_->sending1();
        const int id = connection_->say(utf8FromWide(text));
        messages_->sent(id);
        // By now sent has taken the text off the count, so a failure does not leave the event
        // reset.
        if (id < 0) return E_FAIL;
        if (stream) *stream = id;
        // Waits for the shared event, so messages sent earlier must end too. The limit is
        // 2147483647 ms, a little over 24 days.
        if (!(flags & SVSFlagsAsync)) waitForSingleObject(done_, 0xFFFFFFFFu / 2);
        return S_OK;
    }

private:
    // Stretches -10..10 to Speech Dispatcher's -100..100: a rate of 3 becomes 30.
    void applyRate() override { connection_->setRate(rate_ * 10); }

    void purge() {
        connection_->cancel();
        // The daemon confirms each cancel on its thread; a daemon that never
        // does cannot hold the program.
        std::unique_lock<std::mutex> g(messages_->lock);
        // The lock is given up during the wait, so that ended can take it and empty the set. When
        // the time runs out, the purge goes on with whatever is left.
        messages_->changed.wait_for(g, std::chrono::milliseconds(kCancelWaitMs),
                                    [&] { return messages_->speaking.empty(); });
        // forgetAll takes the same lock, which one thread cannot take twice.
        g.unlock();
        messages_->forgetAll();
    }

    std::unique_ptr<platform::speechd::Connection> connection_;
    std::vector<platform::speechd::Voice> voices_;
    std::shared_ptr<Messages> messages_;
};

}  // namespace

HRESULT createEspeakVoice(const IID& iid, void** out) {
    std::string why;
    if (!platform::espeak::available(&why)) {
        state().espeakWhy = why;
        return E_FAIL;
    }
    Ptr<IAudioDest> dest;
    if (FAILED(AudioDest::create(IID_IAudioDest, dest.outVoid()))) return E_FAIL;
    // The speaker keeps its own reference to the destination, so the local one may go when this
    // function returns.
    auto* v = new EspeakVoice(dest.get());
    // The new voice starts with a reference held here, and QueryInterface adds the caller's.
    // Giving ours back leaves the caller as sole owner, or destroys the voice if the interface was
    // refused.
    const HRESULT hr = v->QueryInterface(iid, out);
    v->Release();
    state().espeakWhy.clear();
    return hr;
}

HRESULT createSpeechdVoice(const IID& iid, void** out) {
    std::string why;
    auto connection = platform::speechd::Connection::open("navira", why);
    if (!connection) {
        state().speechdWhy = why.empty() ? "o Speech Dispatcher não respondeu" : why;
        return E_FAIL;
    }
    // The list is read in a statement of its own, because the connection is empty once it has been
    // moved into the voice.
    auto voices = VoiceOrder::portugueseFirst(connection->voices());
    auto* v = new SpeechdVoice(std::move(connection), std::move(voices));
    const HRESULT hr = v->QueryInterface(iid, out);
    v->Release();
    state().speechdWhy.clear();
    return hr;
}

const std::string& espeakFailure() { return state().espeakWhy; }
const std::string& speechdFailure() { return state().speechdWhy; }

// Opens a connection just for the list and closes it on return. The order is the one
// createSpeechdVoice uses, so with an unchanged list the third entry is voice number 3 for the
// client. On failure the caller's list is left untouched.
bool speechdVoices(std::vector<VoiceEntry>& out, std::string& why) {
    auto connection = platform::speechd::Connection::open("navira", why);
    if (!connection) {
        if (why.empty()) why = "o Speech Dispatcher não respondeu";
        return false;
    }
    out.clear();
    for (auto& v : VoiceOrder::portugueseFirst(connection->voices())) out.push_back({v.language, v.name});
    return true;
}

void reset() { platform::renewState<State>(); }

}  // namespace SpeechVoices
