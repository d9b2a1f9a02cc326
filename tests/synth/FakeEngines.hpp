// Engines of our own behind the speech interfaces, registered in place of
// the real classes: they record what the clients ask and let a test play the
// engine's part (the sinks, the completion event).
#pragma once

#include "platform/com/ComSapi.hpp"
#include "platform/base/ModuleState.hpp"

#include <string>
#include <vector>

namespace fake {

using namespace platform::com;

// Stands in for the real speech engines: it records what a client asks and fails on demand. One
// half is the low-level engine, where the enumerator numbers the modes and Select makes an Engine
// that notes texts, speeds, pitches and sinks. The other half is the automation voice, whose
// tokens, rates and texts end up in Voice. The objects die with their last reference, so all that
// a test sets or reads lives in the two shared states, Sapi4 and Voice. A test sets the failure
// switches before the client's call, then reads the records or calls the sinks itself to play the
// engine's part.
struct Sapi4 {
    int modes = 3;
    bool nextFails = false;
    bool textDataFails = false;
    std::vector<std::string> texts;  // as given, the length counting the final zero
    std::vector<DWORD> speeds;
    std::vector<WORD> pitches;
    int audioResets = 0;
    int selectedMode = 0;  // 1-based
    ITTSNotifySinkA* notify = nullptr;
    ITTSBufNotifySink* buffer = nullptr;
};
inline void resetSapi4() { platform::renewState<Sapi4>(); }
inline Sapi4& sapi4() { return platform::moduleState<Sapi4>(resetSapi4); }

// The count starts at 1, the reference of whoever called new, and the object deletes itself when
// Release brings it to 0. The destructor is virtual because that delete runs from this base.
template <class... I>
class Object : public I... {
public:
    virtual ~Object() = default;
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

protected:
    ULONG refs_ = 1;
};

class Engine final : public ITTSCentralA, public ITTSAttributesA {
public:
    ~Engine() {
        if (sink_) sink_->Release();
        if (buffer_) buffer_->Release();
        // The shared pointers are cleared only while they still hold this engine's sinks, so an
        // engine that dies late leaves a newer one's in place. After the Release above only the
        // address is compared; the sink is not touched.
        if (sapi4().notify == sink_) sapi4().notify = nullptr;
        if (sapi4().buffer == buffer_) sapi4().buffer = nullptr;
    }
    HRESULT QueryInterface(const IID& iid, void** out) override {
        // Each interface is a base of its own with its own address, so the cast must come before
        // the pointer goes into the void*. IUnknown is answered through ITTSCentralA, since a
        // plain cast to it could go through either base.
        if (iid == IID_IUnknown || iid == IID_ITTSCentralA) *out = static_cast<ITTSCentralA*>(this);
        else if (iid == IID_ITTSAttributesA) *out = static_cast<ITTSAttributesA*>(this);
        else return *out = nullptr, E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT Register(IUnknown* sink, const IID&, DWORD* key) override {
        // QueryInterface gives this engine its own reference, dropped in the destructor and not in
        // UnRegister. The pointer in sapi4() is borrowed and holds no reference.
        sink->QueryInterface(IID_ITTSNotifySinkA, reinterpret_cast<void**>(&sink_));
        sapi4().notify = sink_;
        *key = 7;
        return S_OK;
    }
    HRESULT UnRegister(DWORD) override { return S_OK; }
    HRESULT TextData(DWORD, DWORD, SDATA text, IUnknown* bufSink, const IID&) override {
        // Recorded before the result is chosen, so a text refused through textDataFails is in the
        // list too. The size is taken as given, which keeps the final zero in the string.
        sapi4().texts.emplace_back(static_cast<const char*>(text.data), text.size);
        // The sink is asked for only until one is held; later texts of the same engine go on using
        // the first.
        if (!buffer_ && bufSink) bufSink->QueryInterface(IID_ITTSBufNotifySink, reinterpret_cast<void**>(&buffer_));
        sapi4().buffer = buffer_;
        return sapi4().textDataFails ? E_FAIL : S_OK;
    }
    HRESULT AudioReset() override {
        ++sapi4().audioResets;
        return S_OK;
    }
    HRESULT AudioPause() override { return S_OK; }
    HRESULT AudioResume() override { return S_OK; }
    HRESULT PitchGet(WORD*) override { return E_NOTIMPL; }
    HRESULT PitchSet(WORD p) override {
        sapi4().pitches.push_back(p);
        return S_OK;
    }
    HRESULT SpeedGet(DWORD*) override { return E_NOTIMPL; }
    HRESULT SpeedSet(DWORD s) override {
        sapi4().speeds.push_back(s);
        return S_OK;
    }

private:
    ULONG refs_ = 1;
    ITTSNotifySinkA* sink_ = nullptr;
    ITTSBufNotifySink* buffer_ = nullptr;
};

class Enumerator final : public Object<ITTSEnumA> {
public:
    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (!(iid == IID_IUnknown || iid == IID_ITTSEnumA)) return *out = nullptr, E_NOINTERFACE;
        *out = static_cast<ITTSEnumA*>(this);
        AddRef();
        return S_OK;
    }
    HRESULT Next(DWORD count, TTSMODEINFOA* records, DWORD* fetched) override {
        if (sapi4().nextFails) return E_FAIL;
        DWORD n = 0;
        // The position runs on from call to call until Reset. With 3 modes and 2 already read, a
        // request for 2 fills one record, numbered 3, sets fetched to 1 and returns S_FALSE.
        for (; n < count && position_ < sapi4().modes; ++n) {
            records[n] = TTSMODEINFOA{};
            records[n].modeId.data1 = static_cast<std::uint32_t>(++position_);
        }
        *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(DWORD) override { return E_NOTIMPL; }
    HRESULT Reset() override {
        position_ = 0;
        return S_OK;
    }
    HRESULT Select(const GUID& mode, ITTSCentralA** engine, IUnknown* audio) override {
        if (!audio) return E_INVALIDARG;
        // The number that Next wrote into data1 comes back here, so selectedMode tells which
        // record of the enumeration the client picked. The new engine's first reference passes to
        // the caller.
        sapi4().selectedMode = static_cast<int>(mode.data1);
        *engine = new Engine;
        return S_OK;
    }

private:
    int position_ = 0;
};

inline HRESULT makeEnumerator(const IID& iid, void** out) {
    auto* e = new Enumerator;
    // The object starts at 1, QueryInterface takes it to 2 and the Release below back to 1, the
    // caller's. If the interface is refused, that same Release reaches 0 and deletes the object.
    const HRESULT hr = e->QueryInterface(iid, out);
    e->Release();
    return hr;
}

// ---------------------------------------------------------------- automation voice
struct Voice {
    int voices = 3;
    bool speakFails = false;
    bool created = false;
    std::int32_t interests = 0;
    int chosen = 0;             // 1-based token chosen
    std::vector<std::int32_t> rates;  // every value offered
    std::int32_t rate = 0;      // the one kept
    std::vector<std::pair<std::wstring, std::int32_t>> spoken;  // text, flags
    Handle done = 0;            // the completion event, signalled while silent
    bool released = false;
};
inline void resetVoice() { platform::renewState<Voice>(); }
inline Voice& voice() { return platform::moduleState<Voice>(resetVoice); }

class Token final : public Object<ISpeechObjectToken> {
public:
    explicit Token(int n) : n_(n) {}
    HRESULT QueryInterface(const IID&, void** out) override { return *out = nullptr, E_NOINTERFACE; }
    HRESULT GetDescription(std::int32_t, BSTR* d) override {
        *d = L"voz " + std::to_wstring(n_);
        return S_OK;
    }
    HRESULT GetAttribute(const BSTR&, BSTR* v) override {
        *v = std::to_wstring(n_);
        return S_OK;
    }
    // Public because putref_Voice reads it to learn which token was chosen.
    int n_;
};

class Tokens final : public Object<ISpeechObjectTokens> {
public:
    HRESULT QueryInterface(const IID&, void** out) override { return *out = nullptr, E_NOINTERFACE; }
    HRESULT get_Count(std::int32_t* c) override {
        *c = voice().voices;
        return S_OK;
    }
    HRESULT Item(std::int32_t i, ISpeechObjectToken** t) override {
        // The index counts from 0 and the token's number from 1: Item(2) gives token 3, and with 3
        // voices Item(3) is refused.
        if (i < 0 || i >= voice().voices) return *t = nullptr, E_INVALIDARG;
        *t = new Token(i + 1);
        return S_OK;
    }
};

class SpeechVoice final : public Object<ISpeechVoice> {
public:
    SpeechVoice() {
        voice().created = true;
        // The event starts signalled, since a voice that has said nothing is silent.
        voice().done = createEvent(true, true);
    }
    // Runs only when the last reference goes, so a test can tell by this flag whether the client
    // gave all of its references back.
    ~SpeechVoice() override { voice().released = true; }
    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (!(iid == IID_IUnknown || iid == IID_ISpeechVoice)) return *out = nullptr, E_NOINTERFACE;
        *out = static_cast<ISpeechVoice*>(this);
        AddRef();
        return S_OK;
    }
    HRESULT put_EventInterests(std::int32_t i) override {
        voice().interests = i;
        return S_OK;
    }
    HRESULT GetVoices(const BSTR&, const BSTR&, ISpeechObjectTokens** t) override {
        *t = new Tokens;
        return S_OK;
    }
    HRESULT putref_Voice(ISpeechObjectToken* t) override {
        // The cast holds only for tokens made by Tokens::Item above; another implementation of the
        // interface must not be passed in.
        voice().chosen = static_cast<Token*>(t)->n_;
        return S_OK;
    }
    HRESULT put_Rate(std::int32_t r) override {
        // Noted before the range check: an offered 15 appears in rates while rate keeps its former
        // value.
        voice().rates.push_back(r);
        if (r < -10 || r > 10) return E_INVALIDARG;
        voice().rate = r;
        return S_OK;
    }
    HRESULT get_Rate(std::int32_t* r) override {
        *r = voice().rate;
        return S_OK;
    }
    HRESULT get_SpeakCompleteEvent(Handle* e) override {
        *e = voice().done;
        return S_OK;
    }
    HRESULT Speak(const BSTR& text, std::int32_t flags, std::int32_t*) override {
        voice().spoken.emplace_back(text, flags);
        if (voice().speakFails) return E_FAIL;
        // A purging call counts as finished at once. After any other the event stays clear until
        // the test signals it or a purging call follows, as nothing here plays a text to its end.
        // A failing call returns earlier and leaves the event as it was.
        if (flags & SVSFPurgeBeforeSpeak) setEvent(voice().done);
        else resetEvent(voice().done);
        return S_OK;
    }
};

inline HRESULT makeVoice(const IID& iid, void** out) {
    auto* v = new SpeechVoice;
    const HRESULT hr = v->QueryInterface(iid, out);
    v->Release();
    return hr;
}

}  // namespace fake
