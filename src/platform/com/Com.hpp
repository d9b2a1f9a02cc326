// A small COM of our own for the system-voice stand-ins: class and interface
// identifiers, reference-counted objects reached through QueryInterface, a
// table of classes that the layers above fill at start-up, event handles,
// and calls carried to the program's thread by posted messages.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace platform::com {

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline bool FAILED(HRESULT hr) { return hr < 0; }

struct GUID {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0, data3 = 0;
    std::uint8_t data4[8] = {};
    friend bool operator==(const GUID& a, const GUID& b) {
        if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) return false;
        for (int i = 0; i < 8; ++i)
            if (a.data4[i] != b.data4[i]) return false;
        return true;
    }
};
using IID = GUID;
using CLSID = GUID;
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; a malformed text gives the null GUID.
GUID guidFromString(const char* text);
std::string guidToString(const GUID&);

class IUnknown {
public:
    virtual HRESULT QueryInterface(const IID& iid, void** out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};
extern const IID IID_IUnknown;

// The counting half of an object: the class answers QueryInterface and
// forwards AddRef/Release here; the object deletes itself at zero.
class RefCount {
public:
    virtual ~RefCount() = default;
    ULONG addRef() { return ++count_; }
    ULONG release() {
        const ULONG left = --count_;
        if (left == 0) delete this;
        return left;
    }

private:
    std::atomic<ULONG> count_{1};
};

// Releases what it holds when it goes.
template <class T>
class Ptr {
public:
    Ptr() = default;
    explicit Ptr(T* p) : p_(p) {}  // takes over a reference
    Ptr(const Ptr& o) : p_(o.p_) { if (p_) p_->AddRef(); }
    Ptr(Ptr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    Ptr& operator=(Ptr o) {
        std::swap(p_, o.p_);
        return *this;
    }
    ~Ptr() { reset(); }
    void reset() {
        if (p_) p_->Release();
        p_ = nullptr;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // For calls that hand out a new reference.
    T** out() {
        reset();
        return &p_;
    }
    void** outVoid() { return reinterpret_cast<void**>(out()); }

private:
    T* p_ = nullptr;
};

// ---------------------------------------------------------------- classes
// Makes a new object of the class and answers for the interface asked.
using ClassFactory = HRESULT (*)(const IID& iid, void** out);
// Filled from above at start-up; a class registered again gets the new factory.
void registerClass(const CLSID& clsid, ClassFactory factory);
void unregisterClass(const CLSID& clsid);

enum : std::uint32_t { CLSCTX_INPROC_SERVER = 1, CLSCTX_LOCAL_SERVER = 4, CLSCTX_ALL = 0x17 };

// Counted, as on Windows: creation needs at least one CoInitialize not yet undone.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();
// An unknown class gives REGDB_E_CLASSNOTREG; a class that has not the
// interface gives E_NOINTERFACE; *out is null whenever the result is a failure.
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, std::uint32_t context, const IID& iid, void** out);

// ---------------------------------------------------------------- events
// Handles of events that can be waited on from any thread.
using Handle = std::intptr_t;  // 0: none
enum : std::uint32_t { WAIT_OBJECT_0 = 0, WAIT_TIMEOUT = 258, WAIT_FAILED = 0xFFFFFFFFu };
Handle createEvent(bool manualReset, bool signalled);
bool setEvent(Handle);
bool resetEvent(Handle);
// Waits in real time: the threads that signal events run in real time.
std::uint32_t waitForSingleObject(Handle, std::uint32_t milliseconds);
bool closeHandle(Handle);

// ---------------------------------------------------------------- the program's thread
// Runs the call on the program's thread, from the next message pump that
// serves every window (a posted thread message). Thread-safe.
void postCall(std::function<void()> call);
// The message that carries them (a thread message, window 0).
constexpr std::uint32_t WM_COMCALL = 0x8A01;

// As at program start: no class registered, not initialised, no call
// waiting. Events live on: other threads may still hold their handles.
void reset();

}  // namespace platform::com
