// Wave files and images: the header reader with each reader's rules and a
// cut-short start, the player's image parser, an image played, a file played
// and the voice's sample reader.
#include "FuzzSupport.hpp"

#include "platform/desktop/WaveFile.hpp"
#include "recvoice/VoiceUnits.hpp"
#include "sound/auwav.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace platform::wavefile;
    fuzz::freshStart();
    // Default settings, from a file read quickly (the player's window reads it a dozen times).
    static const bool settings = (fuzz::write("win/AURIVA.INI", "[VIDEO]\n"), true);
    (void)settings;
    std::vector<std::uint8_t> image(data, data + size);

    read(image.data(), image.size());
    read(image.data(), image.size(), Rules{Letters::Exact, Letters::AnyCase});
    // Only the start of a file in memory, the rest still on disk.
    read(image.data(), std::min<std::size_t>(image.size(), 44), Rules{}, image.size() + 1000);

    auwav::ImageInfo info;
    auwav::waveParseImage(image.data(), image.size(), info);

    auwav::waveCompress() = size % 2 == 1;
    auwav::waveFaster() = size % 4 >= 2;
    const std::string path = fuzz::write("sound.wav", {reinterpret_cast<const char*>(data), size});
    auwav::wavePlayFile(path);
    auwav::wavePlayImage(image.data(), image.size());
    auwav::waveStop();

    std::vector<std::uint8_t> samples;
    VoiceUnits::findWaveData(path, &samples);
    return 0;
}
