// The speech interfaces of the COM-like layer: identifiers and abstract
// classes of the low-level speech API (engine enumerator, engine, its
// attributes, the two notification sinks, the multimedia audio destination)
// and of the automation voice with its token collection. The classes that
// implement them live above this layer and register at start-up.
#pragma once

#include "Com.hpp"
#include "platform/text/Text.hpp"

#include <cstdint>
#include <functional>
#include <string>

namespace platform::com {

using DWORD = std::uint32_t;
using WORD = std::uint16_t;
using QWORD = std::uint64_t;
using BOOL = std::int32_t;
// Automation texts: wide strings.
using BSTR = std::wstring;

// ---------------------------------------------------------------- low-level speech API
extern const CLSID CLSID_MMAudioDest;
extern const IID IID_IAudioMultiMediaDevice;
extern const IID IID_IAudioDest;
extern const CLSID CLSID_TTSEnumerator;
extern const IID IID_ITTSEnumA;
extern const IID IID_ITTSCentralA;
extern const IID IID_ITTSAttributesA;
extern const IID IID_ITTSNotifySinkA;
extern const IID IID_ITTSBufNotifySink;

constexpr int TTSI_NAMELEN = 262;
struct LANGUAGEA {
    WORD languageId = 0;
    char dialect[TTSI_NAMELEN] = {};  // here the language tag, lower case ("pt-br")
};
struct TTSMODEINFOA {
    GUID engineId;
    char mfgName[TTSI_NAMELEN] = {};
    char productName[TTSI_NAMELEN] = {};
    GUID modeId;  // gModeID
    char modeName[TTSI_NAMELEN] = {};
    LANGUAGEA language;
    char speaker[TTSI_NAMELEN] = {};
    char style[TTSI_NAMELEN] = {};
    WORD gender = 0, age = 0;
    DWORD features = 0, interfaces = 0, engineFeatures = 0;
};
struct SDATA {
    const void* data = nullptr;
    DWORD size = 0;
};
enum : DWORD { CHARSET_TEXT = 0 };
enum : DWORD { GENDER_NEUTRAL = 0, GENDER_FEMALE = 1, GENDER_MALE = 2 };

class ITTSNotifySinkA : public IUnknown {
public:
    virtual HRESULT AttribChanged(DWORD attribute) = 0;
    virtual HRESULT AudioStart(QWORD time) = 0;
    virtual HRESULT AudioStop(QWORD time) = 0;
    virtual HRESULT Visual(QWORD time, char phoneme, char enginePhoneme, DWORD hints, const void* mouth) = 0;
};

class ITTSBufNotifySink : public IUnknown {
public:
    virtual HRESULT TextDataDone(QWORD time, DWORD flags) = 0;
    virtual HRESULT TextDataStarted(QWORD time) = 0;
    virtual HRESULT BookMark(QWORD time, DWORD mark) = 0;
    virtual HRESULT WordPosition(QWORD time, DWORD position) = 0;
};

class ITTSAttributesA : public IUnknown {
public:
    virtual HRESULT PitchGet(WORD* pitch) = 0;
    virtual HRESULT PitchSet(WORD pitch) = 0;
    virtual HRESULT SpeedGet(DWORD* speed) = 0;
    virtual HRESULT SpeedSet(DWORD speed) = 0;
};

class ITTSCentralA : public IUnknown {
public:
    virtual HRESULT Register(IUnknown* sink, const IID& sinkIid, DWORD* key) = 0;
    virtual HRESULT UnRegister(DWORD key) = 0;
    virtual HRESULT TextData(DWORD charset, DWORD flags, SDATA text, IUnknown* bufSink, const IID& bufSinkIid) = 0;
    virtual HRESULT AudioReset() = 0;
    virtual HRESULT AudioPause() = 0;
    virtual HRESULT AudioResume() = 0;
};

class ITTSEnumA : public IUnknown {
public:
    // S_FALSE when fewer than `count` records were left.
    virtual HRESULT Next(DWORD count, TTSMODEINFOA* records, DWORD* fetched) = 0;
    virtual HRESULT Skip(DWORD count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Select(const GUID& modeId, ITTSCentralA** engine, IUnknown* audio) = 0;
};

class IAudioMultiMediaDevice : public IUnknown {
public:
    virtual HRESULT DeviceNumGet(DWORD* device) = 0;
    virtual HRESULT DeviceNumSet(DWORD device) = 0;
};

// What an engine writes its sound to (the same object as the multimedia
// device): one block at a time, told when the blocks written have played.
class IAudioDest : public IUnknown {
public:
    virtual HRESULT WaveFormatSet(DWORD samplesPerSec, WORD bitsPerSample, WORD channels) = 0;
    // How many more blocks can be written now without waiting.
    virtual HRESULT FreeSpace(DWORD* blocks) = 0;
    // One block of at most 65534 bytes. S_FALSE: dropped, a key stopped the sound.
    virtual HRESULT DataSet(const void* data, DWORD bytes) = 0;
    // Blocks written and not yet played.
    virtual HRESULT Pending(DWORD* blocks) = 0;
    // Silences what was written.
    virtual HRESULT Flush() = 0;
    // Called on the program's thread whenever a block has finished playing.
    virtual HRESULT AdviseProgress(std::function<void()> onProgress) = 0;
};

// ---------------------------------------------------------------- automation voice
extern const CLSID CLSID_SpVoice;          // the speech API's voice
extern const CLSID CLSID_SpVoiceRuntime;   // the speech runtime's voice
extern const IID IID_ISpeechVoice;
extern const IID IID_ISpeechVoiceEvents;
extern const IID IID_ISpeechObjectTokens;
extern const IID IID_ISpeechObjectToken;

enum : std::int32_t {
    SVSFDefault = 0,
    SVSFlagsAsync = 1,
    SVSFPurgeBeforeSpeak = 2,
    SVSFIsNotXML = 16,
    SVEAllEvents = 33790,
};

class ISpeechObjectToken : public IUnknown {
public:
    virtual HRESULT GetDescription(std::int32_t locale, BSTR* description) = 0;
    // "Language" gives the language tag, lower case ("pt-br"); "Name" the name.
    virtual HRESULT GetAttribute(const BSTR& name, BSTR* value) = 0;
};

class ISpeechObjectTokens : public IUnknown {
public:
    virtual HRESULT get_Count(std::int32_t* count) = 0;
    virtual HRESULT Item(std::int32_t index, ISpeechObjectToken** token) = 0;
};

class ISpeechVoice : public IUnknown {
public:
    virtual HRESULT put_EventInterests(std::int32_t interests) = 0;
    virtual HRESULT GetVoices(const BSTR& required, const BSTR& optional, ISpeechObjectTokens** tokens) = 0;
    virtual HRESULT putref_Voice(ISpeechObjectToken* token) = 0;
    // -10..10; other values give E_INVALIDARG and leave the rate.
    virtual HRESULT put_Rate(std::int32_t rate) = 0;
    virtual HRESULT get_Rate(std::int32_t* rate) = 0;
    // A manual-reset event: signalled while the voice has nothing left to say.
    virtual HRESULT get_SpeakCompleteEvent(Handle* event) = 0;
    virtual HRESULT Speak(const BSTR& text, std::int32_t flags, std::int32_t* streamNumber) = 0;
};

// Windows-1252 to a wide text and UTF-8 from one: the text room's.
using platform::utf8FromWide;
using platform::wideFromCp1252;
using platform::wideFromUtf8;

}  // namespace platform::com
