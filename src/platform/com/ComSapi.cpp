/*
 * Defines the speech identifiers by parsing their texts with guidFromString() during static
 * initialization. Code in another source file's static initializers must not rely on them, as the
 * order between files is not fixed.
 */
#include "ComSapi.hpp"

namespace platform::com {

// Published with the speech interfaces.
const CLSID CLSID_MMAudioDest = guidFromString("{CB96B400-C743-11CD-80E5-00AA003E4B50}");
// A mistyped text would not stop the build: it yields the null GUID, and two such identifiers
// would compare equal.
const IID IID_IAudioMultiMediaDevice = guidFromString("{B68AD320-C743-11CD-80E5-00AA003E4B50}");
const CLSID CLSID_TTSEnumerator = guidFromString("{D67C0280-C743-11CD-80E5-00AA003E4B50}");
const IID IID_ITTSEnumA = guidFromString("{05EB6C6D-DBAB-11CD-B3CA-00AA0047BA4F}");
const IID IID_ITTSAttributesA = guidFromString("{0FD6E2A1-E77D-11CD-B3CA-00AA0047BA4F}");
const IID IID_ITTSNotifySinkA = guidFromString("{05EB6C6F-DBAB-11CD-B3CA-00AA0047BA4F}");
const IID IID_ITTSBufNotifySink = guidFromString("{E4963D40-C743-11CD-80E5-00AA003E4B50}");
const IID IID_ITTSCentralA = guidFromString("{05EB6C6A-DBAB-11CD-B3CA-00AA0047BA4F}");
// Ours: the writing side of the audio destination.
const IID IID_IAudioDest = guidFromString("{4E415601-0001-4A55-8000-4155524956A1}");

// The two voice classes have distinct identifiers, so registerClass() can hold a separate factory
// for each.
const CLSID CLSID_SpVoice = guidFromString("{96749377-3391-11D2-9EE3-00C04F797396}");
const CLSID CLSID_SpVoiceRuntime = guidFromString("{D941651C-44E6-4C17-BADF-C36826FC3424}");
const IID IID_ISpeechVoice = guidFromString("{269316D8-57BD-11D2-9EEE-00C04F797396}");
const IID IID_ISpeechVoiceEvents = guidFromString("{A372ACD1-3BEF-4BBD-8FFB-CB3E2B416AF8}");
const IID IID_ISpeechObjectTokens = guidFromString("{9285B776-2E7B-4BC0-B53E-580EB6FA967F}");
const IID IID_ISpeechObjectToken = guidFromString("{C74A3ADC-B727-4500-A84A-B526721C8B8C}");

}  // namespace platform::com
