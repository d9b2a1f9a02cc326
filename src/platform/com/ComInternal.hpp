// The message pumps hand thread messages (window 0) to the COM layer.
#pragma once

#include "platform/desktop/Platform.hpp"

namespace platform::com::detail {
LParam dispatchThreadMessage(const Message&);
}  // namespace platform::com::detail
