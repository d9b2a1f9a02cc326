// The synthesizer library's voice file, loaded and, when it loads, made to
// speak a few phonemes and describe itself.
#include "FuzzSupport.hpp"

#include "mbrola_api.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::freshStart();
    const std::string path = fuzz::write("voz", {reinterpret_cast<const char*>(data), size});
    if (init_MBR(path.c_str()) == 0) {
        char info[256];
        for (int i = 0; i < 4; ++i) getDatabaseInfo_MBR(info, sizeof info, i);
        setNoError_MBR(1);
        write_MBR("_ 20\na 60 0 90 100 140\ns 40\ni 50 50 200\n_ 20\n");
        flush_MBR();
        short buffer[4096];
        for (int i = 0; i < 1000 && read_MBR(buffer, 4096) > 0; ++i) {}
    }
    close_MBR();
    return 0;
}
