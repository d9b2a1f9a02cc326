// The entry of the SDL backend module, found by name when the program loads it.
#include "platform/desktop/Backend.hpp"

extern "C" platform::Backend* auriva_make_sdl_backend(std::string* why) {
    return platform::makeSdlBackend(*why).release();
}
