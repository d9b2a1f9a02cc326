// Placeholder until the SDL2 backend lands.
#include "../Backend.hpp"

namespace platform {
std::unique_ptr<Backend> makeSdlBackend(std::string& why) {
    why = "the SDL backend is not built yet";
    return nullptr;
}
}  // namespace platform
