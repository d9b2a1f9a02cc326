/*
 * Presents the espeak-ng voices through the SAPI 4 speech interfaces: an enumerator lists them as
 * modes, and Select builds an engine for one of them on the caller's audio destination. TextData
 * converts a text to UTF-8 and queues it with the Speaker under a new cookie. The Speaker's events
 * return through onEvent, which finds the text's own sink by that cookie and tells the registered
 * sinks when audio starts and stops. The engine holds a reference to the sinks in its two maps and
 * must release each one exactly once.
 */
#include "EspeakEngine.hpp"

#include "EspeakSpeaker.hpp"
#include "platform/desktop/Platform.hpp"

#include <cstring>
#include <map>
#include <memory>

namespace EspeakEngine {

using namespace platform::com;

namespace {

const GUID kEngineId = guidFromString("{4E415602-0000-4A55-8000-4155524956A1}");

// The second group of the GUID carries the place in the voice list plus one: index 2 gives
// 4E415603-0003 and so on. An id therefore names a voice only as long as the list keeps its order.
GUID modeIdOf(std::size_t index) {
    GUID g = guidFromString("{4E415603-0000-4A55-8000-4155524956A1}");
    g.data2 = static_cast<std::uint16_t>(index + 1);
    return g;
}

void copyText(char (&to)[TTSI_NAMELEN], const std::string& from) {
    // strncpy writes no final zero when the text fills the space, so the last byte is set by hand;
    // longer names are cut to TTSI_NAMELEN - 1 bytes.
    std::strncpy(to, from.c_str(), TTSI_NAMELEN - 1);
    to[TTSI_NAMELEN - 1] = 0;
}

class Engine final : public ITTSCentralA, public ITTSAttributesA, private RefCount {
public:
    Engine(IAudioDest* destination, const platform::espeak::Voice& voice)
        : speaker_(destination, [this](EspeakVoices::Speaker::Event e, std::uint64_t cookie) { onEvent(e, cookie); }) {
        // Only the voice is set here; rate and pitch keep the defaults of Params until SpeedSet or
        // PitchSet.
        platform::espeak::Params p;
        p.voice = voice.identifier;
        speaker_.setParams(p);
    }
    ~Engine() override {
        // The Speaker is reset before any sink is released, because its events reach for the sinks
        // in onEvent.
        speaker_.reset();
        for (auto& [cookie, sink] : bufSinks_) sink->Release();
        for (auto& [key, sink] : sinks_) sink->Release();
    }

    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_ITTSCentralA)
            *out = static_cast<ITTSCentralA*>(this);
        else if (iid == IID_ITTSAttributesA)
            *out = static_cast<ITTSAttributesA*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        addRef();
        return S_OK;
    }
    ULONG AddRef() override { return addRef(); }
    ULONG Release() override { return release(); }

    // ITTSCentralA
    HRESULT Register(IUnknown* sink, const IID& iid, DWORD* key) override {
        if (!sink || !key) return E_POINTER;
        if (!(iid == IID_ITTSNotifySinkA)) return E_NOINTERFACE;
        ITTSNotifySinkA* s = nullptr;
        // The reference that QueryInterface adds is the one the engine keeps until UnRegister or
        // its own end.
        if (FAILED(sink->QueryInterface(IID_ITTSNotifySinkA, reinterpret_cast<void**>(&s))) || !s)
            return E_NOINTERFACE;
        *key = nextKey_++;
        sinks_[*key] = s;
        return S_OK;
    }
    HRESULT UnRegister(DWORD key) override {
        auto it = sinks_.find(key);
        // Keys start at 1 and are not handed out again after UnRegister, so a repeated UnRegister
        // ends here and cannot release a sink twice.
        if (it == sinks_.end()) return E_INVALIDARG;
        it->second->Release();
        sinks_.erase(it);
        return S_OK;
    }
    HRESULT TextData(DWORD charset, DWORD, SDATA text, IUnknown* bufSink, const IID& bufIid) override {
        if (charset != CHARSET_TEXT) return E_INVALIDARG;
        if (!text.data) return E_POINTER;
        // The length counts the final zero; the text may end earlier.
        const char* bytes = static_cast<const char*>(text.data);
        // "Ola" with its zero has size 4 and gives n = 3; a text without a zero is taken up to its
        // full size and never read beyond it.
        std::size_t n = 0;
        while (n < text.size && bytes[n]) ++n;
        ITTSBufNotifySink* sink = nullptr;
        if (bufSink) {
            // The sink is checked before a cookie is used or text queued, so a refused call leaves
            // nothing to be spoken.
            if (!(bufIid == IID_ITTSBufNotifySink)) return E_NOINTERFACE;
            if (FAILED(bufSink->QueryInterface(IID_ITTSBufNotifySink, reinterpret_cast<void**>(&sink))))
                return E_NOINTERFACE;
        }
        const std::uint64_t cookie = nextCookie_++;
        // Entered before the text is queued, so that an event raised for this cookie already finds
        // its sink.
        if (sink) bufSinks_[cookie] = sink;
        speaker_.queue(platform::cp1252ToUtf8(std::string(bytes, n)), cookie);
        return S_OK;
    }
    HRESULT AudioReset() override {
        // The Speaker drops its work first; sinks still listed afterwards are released without a
        // TextDataDone.
        speaker_.reset();
        for (auto& [cookie, sink] : bufSinks_) sink->Release();
        bufSinks_.clear();
        return S_OK;
    }
    HRESULT AudioPause() override { return E_NOTIMPL; }
    HRESULT AudioResume() override { return E_NOTIMPL; }

    // ITTSAttributesA
    HRESULT PitchGet(WORD* pitch) override {
        if (!pitch) return E_POINTER;
        *pitch = pitch_;
        return S_OK;
    }
    HRESULT PitchSet(WORD pitch) override {
        // Kept as given for PitchGet, since the Speaker holds only the converted value.
        pitch_ = pitch;
        // Parameters are read, changed and set as a whole, so voice and rate survive a change of
        // pitch.
        auto p = speaker_.params();
        p.pitch = EspeakVoices::pitchFromPitch(pitch);
        speaker_.setParams(p);
        return S_OK;
    }
    HRESULT SpeedGet(DWORD* speed) override {
        if (!speed) return E_POINTER;
        *speed = static_cast<DWORD>(speaker_.params().rate);
        return S_OK;
    }
    HRESULT SpeedSet(DWORD speed) override {
        auto p = speaker_.params();
        p.rate = EspeakVoices::rateFromSpeed(static_cast<std::int32_t>(speed));
        speaker_.setParams(p);
        return S_OK;
    }

private:
    void onEvent(EspeakVoices::Speaker::Event e, std::uint64_t cookie) {
        using E = EspeakVoices::Speaker::Event;
        // Hold ourselves: a sink may release the last other reference.
        addRef();
        switch (e) {
        case E::Started:
            // A text queued without a sink has no entry, so nothing is told.
            if (auto it = bufSinks_.find(cookie); it != bufSinks_.end()) it->second->TextDataStarted(0);
            break;
        case E::AudioStart:
        case E::AudioStop: {
            // The loop runs over a copy because a sink may call Register or UnRegister from inside
            // its notification and change the map.
            auto sinks = sinks_;
            for (auto& [key, sink] : sinks) e == E::AudioStart ? sink->AudioStart(0) : sink->AudioStop(0);
            break;
        }
        case E::Done:
            if (auto it = bufSinks_.find(cookie); it != bufSinks_.end()) {
                ITTSBufNotifySink* sink = it->second;
                // Taken out of the map before the call: if the sink calls AudioReset from
                // TextDataDone, its reference is not released there and again below.
                bufSinks_.erase(it);
                sink->TextDataDone(0, 0);
                sink->Release();
            }
            break;
        }
        // This may delete the engine, so no member may be touched after it.
        release();
    }

    EspeakVoices::Speaker speaker_;
    std::map<DWORD, ITTSNotifySinkA*> sinks_;
    std::map<std::uint64_t, ITTSBufNotifySink*> bufSinks_;
    DWORD nextKey_ = 1;
    std::uint64_t nextCookie_ = 1;
    WORD pitch_ = 50;
};

class Enumerator final : public ITTSEnumA, private RefCount {
public:
    // The list is fixed for the enumerator's life, so the mode ids that Next reports still match
    // in Select.
    explicit Enumerator(std::vector<platform::espeak::Voice> voices) : voices_(std::move(voices)) {}

    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (!out) return E_POINTER;
        if (!(iid == IID_IUnknown || iid == IID_ITTSEnumA)) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<ITTSEnumA*>(this);
        addRef();
        return S_OK;
    }
    ULONG AddRef() override { return addRef(); }
    ULONG Release() override { return release(); }

    HRESULT Next(DWORD count, TTSMODEINFOA* records, DWORD* fetched) override {
        if (!records && count > 0) return E_POINTER;
        DWORD n = 0;
        // With three voices and a count of 2, the first call fills two records and returns S_OK,
        // the second fills one and returns S_FALSE, and a third fills none.
        for (; n < count && position_ < voices_.size(); ++n, ++position_) {
            const auto& v = voices_[position_];
            TTSMODEINFOA& r = records[n];
            // Clears whatever the caller left in the record, as not every field is set below.
            r = TTSMODEINFOA{};
            r.engineId = kEngineId;
            copyText(r.mfgName, "eSpeak NG");
            copyText(r.productName, "espeak-ng");
            r.modeId = modeIdOf(position_);
            copyText(r.modeName, v.name);
            copyText(r.language.dialect, v.language);
            copyText(r.speaker, v.identifier);
            r.gender = GENDER_MALE;
        }
        if (fetched) *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(DWORD count) override {
        // Stops at the end of the list: position 2 of 5 with a count of 10 gives 5, and Next then
        // finds nothing.
        position_ = std::min<std::size_t>(voices_.size(), position_ + count);
        return position_ < voices_.size() ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        position_ = 0;
        return S_OK;
    }
    HRESULT Select(const GUID& modeId, ITTSCentralA** engine, IUnknown* audio) override {
        if (!engine) return E_POINTER;
        *engine = nullptr;
        if (!audio) return E_INVALIDARG;
        // Searches the whole list by id, whatever position Next has reached.
        for (std::size_t i = 0; i < voices_.size(); ++i) {
            if (!(modeIdOf(i) == modeId)) continue;
            Ptr<IAudioDest> dest;
            // The engine made below starts with one reference, which passes to the caller; that is
            // why nothing is released here.
            if (FAILED(audio->QueryInterface(IID_IAudioDest, dest.outVoid())) || !dest) return E_NOINTERFACE;
            *engine = new Engine(dest.get(), voices_[i]);
            return S_OK;
        }
        return E_INVALIDARG;
    }

private:
    std::vector<platform::espeak::Voice> voices_;
    std::size_t position_ = 0;
};

}  // namespace

HRESULT createEnumerator(const IID& iid, void** out) {
    // Fails before anything is built when espeak-ng cannot be used.
    if (!platform::espeak::available()) return E_FAIL;
    auto* e = new Enumerator(EspeakVoices::ordered());
    const HRESULT hr = e->QueryInterface(iid, out);
    // Gives up the creation reference; after a refused iid it was the only one, and the enumerator
    // goes with it.
    e->Release();
    return hr;
}

}  // namespace EspeakEngine
