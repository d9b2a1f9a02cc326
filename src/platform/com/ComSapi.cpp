#include "ComSapi.hpp"

#include "platform/desktop/Platform.hpp"

namespace platform::com {

// Published with the speech interfaces.
const CLSID CLSID_MMAudioDest = guidFromString("{CB96B400-C743-11CD-80E5-00AA003E4B50}");
const IID IID_IAudioMultiMediaDevice = guidFromString("{B68AD320-C743-11CD-80E5-00AA003E4B50}");
const CLSID CLSID_TTSEnumerator = guidFromString("{D67C0280-C743-11CD-80E5-00AA003E4B50}");
const IID IID_ITTSEnumA = guidFromString("{05EB6C6D-DBAB-11CD-B3CA-00AA0047BA4F}");
const IID IID_ITTSAttributesA = guidFromString("{0FD6E2A1-E77D-11CD-B3CA-00AA0047BA4F}");
const IID IID_ITTSNotifySinkA = guidFromString("{05EB6C6F-DBAB-11CD-B3CA-00AA0047BA4F}");
const IID IID_ITTSBufNotifySink = guidFromString("{E4963D40-C743-11CD-80E5-00AA003E4B50}");
const IID IID_ITTSCentralA = guidFromString("{05EB6C6A-DBAB-11CD-B3CA-00AA0047BA4F}");
// Ours: the writing side of the audio destination.
const IID IID_IAudioDest = guidFromString("{4E415601-0001-4A55-8000-4155524956A1}");

const CLSID CLSID_SpVoice = guidFromString("{96749377-3391-11D2-9EE3-00C04F797396}");
const CLSID CLSID_SpVoiceRuntime = guidFromString("{D941651C-44E6-4C17-BADF-C36826FC3424}");
const IID IID_ISpeechVoice = guidFromString("{269316D8-57BD-11D2-9EEE-00C04F797396}");
const IID IID_ISpeechVoiceEvents = guidFromString("{A372ACD1-3BEF-4BBD-8FFB-CB3E2B416AF8}");
const IID IID_ISpeechObjectTokens = guidFromString("{9285B776-2E7B-4BC0-B53E-580EB6FA967F}");
const IID IID_ISpeechObjectToken = guidFromString("{C74A3ADC-B727-4500-A84A-B526721C8B8C}");

BSTR wideFromUtf8(const std::string& s) {
    BSTR out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp = c;
        int extra = 0;
        if (c >= 0xF0) cp = c & 0x07, extra = 3;
        else if (c >= 0xE0) cp = c & 0x0F, extra = 2;
        else if (c >= 0xC0) cp = c & 0x1F, extra = 1;
        ++i;
        for (int k = 0; k < extra && i < s.size(); ++k, ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        out += static_cast<wchar_t>(cp);
    }
    return out;
}

BSTR wideFromCp1252(const std::string& text) { return wideFromUtf8(cp1252ToUtf8(text)); }

std::string utf8FromWide(const BSTR& text) {
    std::string out;
    for (wchar_t w : text) {
        auto cp = static_cast<std::uint32_t>(w);
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

}  // namespace platform::com
