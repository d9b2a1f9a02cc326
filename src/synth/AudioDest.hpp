// The multimedia audio destination of the speech engines: our wave player.
// Engines write blocks to it; they are played through auwav like every other
// sound of the program, and its progress calls run on the program's thread.
#pragma once

#include "platform/com/ComSapi.hpp"

namespace AudioDest {

// The class behind CLSID_MMAudioDest (IAudioMultiMediaDevice, IAudioDest).
platform::com::HRESULT create(const platform::com::IID& iid, void** out);

// Forgets the progress observers, as at program start.
void reset();

}  // namespace AudioDest
