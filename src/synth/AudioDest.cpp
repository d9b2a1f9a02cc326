/*
 * Lets a speech engine play through the program's wave player by way of COM interfaces. The engine
 * sets a format, asks FreeSpace how many blocks may follow and writes them with DataSet, which
 * passes them to auwav and installs blockDone. When a block ends, blockDone posts one call that
 * runs the observers from the message pump, where an engine can write more. The observers of all
 * destinations share one numbered table in State. WaveFormatSet has to come before the first
 * DataSet, as the rate starts at 0.
 */
#include "AudioDest.hpp"

#include "console/AuCrt.hpp"
#include "platform/base/ModuleState.hpp"
#include "sound/auwav.hpp"

#include <map>

namespace AudioDest {

using namespace platform::com;

namespace {

struct State {
    std::map<int, std::function<void()>> observers;
    // Numbers start at 1 because an observer_ of 0 means that a destination has none.
    int next = 1;
    bool callPosted = false;
};

State& state() { return platform::moduleState<State>(reset); }

void tellObservers() {
    // Cleared before the observers run, so a block that ends while they work can post a new call.
    state().callPosted = false;
    // A copy: an observer may write again, or go.
    auto observers = state().observers;
    for (auto& [id, f] : observers)
        if (f) f();
}

// Installed over the wave player's own handler while our blocks play: the
// player accounts for the block, then the engines hear of it, from the next
// pump (never from inside the player's own waits).
void blockDone(platform::Window w, platform::WParam device, platform::LParam header) {
    auwav::waveBlockDone(w, device, header);
    // Three blocks ending before the next pump lead to one call, so an observer must ask for the
    // free space and not count calls.
    if (!state().callPosted && !state().observers.empty()) {
        state().callPosted = true;
        postCall(tellObservers);
    }
}

class Destination final : public IAudioMultiMediaDevice, public IAudioDest, private RefCount {
public:
    ~Destination() override {
        // Without this the table would keep calling the observer of a destination that is gone.
        if (observer_) state().observers.erase(observer_);
    }

    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (!out) return E_POINTER;
        // Both bases bring an IUnknown; answering with the same one each time keeps the COM rule
        // that equal IUnknown pointers mean the same object.
        if (iid == IID_IUnknown || iid == IID_IAudioMultiMediaDevice)
            *out = static_cast<IAudioMultiMediaDevice*>(this);
        else if (iid == IID_IAudioDest)
            *out = static_cast<IAudioDest*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        addRef();
        return S_OK;
    }
    ULONG AddRef() override { return addRef(); }
    ULONG Release() override { return release(); }

    HRESULT DeviceNumGet(DWORD* device) override {
        if (!device) return E_POINTER;
        *device = device_;
        return S_OK;
    }
    HRESULT DeviceNumSet(DWORD device) override {
        device_ = device;  // one device: the default output
        return S_OK;
    }

    HRESULT WaveFormatSet(DWORD rate, WORD bits, WORD channels) override {
        // A refused format leaves the earlier one in force.
        if (rate == 0 || (bits != 8 && bits != 16) || channels == 0) return E_INVALIDARG;
        rate_ = rate, bits_ = bits, channels_ = channels;
        return S_OK;
    }
    HRESULT FreeSpace(DWORD* blocks) override {
        if (!blocks) return E_POINTER;
        // At most four blocks are to wait: one pending leaves room for three, and four or more
        // leave none.
        const int pending = auwav::pendingBlocks();
        *blocks = pending >= 4 ? 0 : static_cast<DWORD>(4 - pending);
        return S_OK;
    }
    HRESULT DataSet(const void* data, DWORD bytes) override {
        if (!data || bytes == 0 || bytes > 65534 || rate_ == 0) return E_INVALIDARG;
        // A waiting key silences what is already playing and drops this block. S_FALSE passes the
        // SUCCEEDED test, so a caller has to compare with S_OK to notice.
        if (auwav::waveInterruptOnKey() && AuCrt::keyWaiting()) {
            auwav::waveStop();
            return S_FALSE;
        }
        // A system voice is played as it comes: the recorded voice's
        // quickening and cutting are not for it.
        const bool faster = auwav::waveFaster(), compress = auwav::waveCompress();
        auwav::waveFaster() = false;
        auwav::waveCompress() = false;
        // The player can report no error and still have taken nothing; comparing the count before
        // and after tells the two apart.
        const int before = auwav::pendingBlocks();
        block_.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + bytes);
        const int rc = auwav::wavePlayBuffer(block_.data(), bytes, rate_, bits_, channels_);
        // Put back before rc is looked at, so that a failed block does not leave the recorded
        // voice with changed settings.
        auwav::waveFaster() = faster;
        auwav::waveCompress() = compress;
        AuCrt::installWaveDoneHook(&blockDone);
        if (rc != 0) return E_FAIL;
        return auwav::pendingBlocks() > before ? S_OK : S_FALSE;
    }
    HRESULT Pending(DWORD* blocks) override {
        if (!blocks) return E_POINTER;
        *blocks = static_cast<DWORD>(auwav::pendingBlocks());
        return S_OK;
    }
    HRESULT Flush() override {
        // waveStop acts on the whole player, so it is called only when something is pending.
        if (auwav::pendingBlocks() > 0) auwav::waveStop();
        return S_OK;
    }
    HRESULT AdviseProgress(std::function<void()> onProgress) override {
        // A destination has one observer at a time: a new one replaces the old, and an empty
        // function just removes it.
        if (observer_) state().observers.erase(observer_);
        observer_ = 0;
        if (onProgress) {
            observer_ = state().next++;
            state().observers[observer_] = std::move(onProgress);
        }
        return S_OK;
    }

private:
    DWORD device_ = 0xFFFFFFFFu;  // the mapper: the default output
    DWORD rate_ = 0;
    WORD bits_ = 16, channels_ = 1;
    int observer_ = 0;
    std::vector<std::uint8_t> block_;
};

}  // namespace

HRESULT create(const IID& iid, void** out) {
    auto* d = new Destination;
    // QueryInterface takes the caller's reference and Release gives up the one from creation, so
    // an unknown iid leaves no object behind.
    const HRESULT hr = d->QueryInterface(iid, out);
    d->Release();
    return hr;
}

void reset() { platform::renewState<State>(); }

}  // namespace AudioDest
