// The synthesizer library's phoneme lines, with the build's voice loaded
// once: the text written in pieces as the engine writes it, flushed, and
// every sample read in each of the sample formats.
#include "FuzzSupport.hpp"

#include "mbrola_api.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int loaded = [] {
        const int r = init_MBR(AURIVA_FUZZ_DATA_DIR "/mbrola/nv1");
        if (r != 0) std::fprintf(stderr, "the voice did not load: %d\n", r);
        return r;
    }();
    if (loaded != 0) std::abort();
    reset_MBR();
    setNoError_MBR(size % 2);
    const std::string text(reinterpret_cast<const char*>(data), size);
    short buffer[4096];
    int type = 0;
    std::size_t from = 0;
    // The first byte chooses where the text is cut.
    const std::size_t piece = size ? 1 + data[0] % 200 : 1;
    int rounds = 0;
    while (from < text.size() && rounds++ < 1000) {
        const std::string part = text.substr(from, piece);
        if (write_MBR(part.c_str()) == 0) {
            if (readtype_MBR(buffer, 4096, type++ % 4) <= 0) break;
            continue;
        }
        from += piece;
        while (readtype_MBR(buffer, 1024, type++ % 4) > 0) {}
    }
    flush_MBR();
    for (int i = 0; i < 10000 && read_MBR(buffer, 4096) > 0; ++i) {}
    char message[128];
    lastErrorStr_MBR(message, sizeof message);
    return 0;
}
