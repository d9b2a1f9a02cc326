// The low-level speech API's engines over espeak-ng: the enumerator lists
// one engine mode for each voice (in EspeakVoices::ordered() order), and
// Select gives an engine that speaks through the audio destination given.
#pragma once

#include "platform/com/ComSapi.hpp"

namespace EspeakEngine {

// The class behind CLSID_TTSEnumerator. Fails when espeak-ng cannot start.
platform::com::HRESULT createEnumerator(const platform::com::IID& iid, void** out);

}  // namespace EspeakEngine
