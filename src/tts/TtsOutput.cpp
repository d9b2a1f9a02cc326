/*
 * Feeds phoneme lines to the synthesizer and moves its samples either into a WAV file or, gathered
 * behind a header in memory, to the wave player. SpeakLines writes one line at a time and reads
 * until no more samples come. For a file, CreateOutputFile must come first with a header of length
 * 0, and FinishOutputFile puts in the real length afterwards. All of them share one State, so
 * there is one open file and one image at a time.
 */
#include "TtsOutput.hpp"

#include "sound/auwav.hpp"
#include "mbrola.hpp"
#include "platform/base/ModuleState.hpp"
#include "platform/desktop/Platform.hpp"
#include "platform/desktop/WaveFile.hpp"
#include "platform/host/HostFiles.hpp"

#include <cstring>
#include <memory>

namespace TtsOutput {

namespace {

// `chunk` takes one read from the synthesizer; `image` is a header with room for one full chunk
// behind it. `collected` counts the bytes behind the header, not samples.
struct State {
    std::vector<short> chunk = std::vector<short>(kChunkSamples);
    std::vector<std::uint8_t> image = std::vector<std::uint8_t>(kHeaderBytes + 2 * kChunkSamples);
    std::uint32_t collected = 0;
    platform::StreamFile file;
    std::string hostName;  // of the open file, for rewriting its header
};

State& state() { return platform::moduleState<State>(reset); }

// Builds the header for just the bytes collected, and sets the count to 0 so that the next samples
// start again right behind it.
void playCollected() {
    State& o = state();
    auto header = BuildWaveHeader(kRate, kBits, kChannels, o.collected);
    std::memcpy(o.image.data(), header.data(), kHeaderBytes);
    // The player copies the samples, so the image is free again at once.
    auwav::wavePlayImage(o.image.data(), kHeaderBytes + o.collected);
    o.collected = 0;
}

// The synthesizer is a C library and raises nothing; a negative count is its
// way of saying the read failed.
int readSamples(bool& result) {
    State& o = state();
    int got = 0;
    try {
        got = mbrola::read_MBR(o.chunk.data(), kChunkSamples);
    } catch (...) {
        got = -1;
    }
    if (got < 0) {
        // A negative count without a recorded error is taken as "no samples yet". `result` is only
        // ever turned false here, so an earlier failure is not lost.
        if (mbrola::lastError_MBR() != 0) {
            mbrola::reset_MBR();
            result = false;
        }
        return 0;
    }
    // Samples become bytes, two each: 8000 samples give 16000. The limit keeps the count within
    // the chunk.
    return got > kChunkSamples ? 2 * kChunkSamples : 2 * got;
}

}  // namespace

std::array<std::uint8_t, kHeaderBytes> BuildWaveHeader(std::uint32_t rate, std::uint16_t bits,
                                                       std::uint16_t channels, std::uint32_t dataLength) {
    std::array<std::uint8_t, kHeaderBytes> h{};
    // The engine's samples are 16-bit: the header counts whole frames.
    platform::wavefile::writeHeader(h.data(), dataLength, rate, channels, bits,
                                    static_cast<std::uint16_t>((bits / 8u) * channels));
    return h;
}

int CreateOutputFile(const std::string& name) {
    State& o = state();
    // A file left open by an earlier start is finished first, so that its
    // samples keep a header that counts them.
    if (o.file.isOpen()) FinishOutputFile();
    const std::string host = platform::hostPath(name);
    if (!o.file.create(host)) return 1;
    auto header = BuildWaveHeader(kRate, kBits, kChannels, 0);
    // The flush brings a write failure out here, as answer 2, instead of leaving it to the first
    // spoken line.
    if (!o.file.write(header.data(), kHeaderBytes) || !o.file.flush()) {
        o.file.close();
        return 2;
    }
    // Kept only after success, since FinishOutputFile opens the file again by this name.
    o.hostName = host;
    return 0;
}

// The data length comes from the size on disk: a file of 32044 bytes gets 32000, one second of
// sound. With no file open it returns at once, and a file shorter than a header is left as it is.
void FinishOutputFile() {
    State& o = state();
    if (!o.file.isOpen()) return;
    o.file.close();
    platform::StreamFile f;
    if (!f.update(o.hostName)) return;
    const long size = f.length();
    if (size >= static_cast<long>(kHeaderBytes)) {
        auto header = BuildWaveHeader(kRate, kBits, kChannels, static_cast<std::uint32_t>(size - kHeaderBytes));
        f.writeAt(0, header.data(), kHeaderBytes);
    }
}

// Hands over the whole list as one piece that is also the last.
bool SpeakLines(const std::vector<std::string>& lines, bool toFile) {
    bool given = false;
    return SpeakLines(
        [&](std::vector<std::string>& piece) {
            if (!given) piece = lines;
            given = true;
            return false;
        },
        toFile);
}

bool SpeakLines(const std::function<bool(std::vector<std::string>&)>& next, bool toFile) {
    State& o = state();
    // Our own samples play unaltered, at their rate and depth.
    const bool faster = auwav::waveFaster(), compress = auwav::waveCompress();
    // Both settings are put back at the end of the function, so a return added in between would
    // leave them off for other sounds.
    auwav::waveFaster() = false;
    auwav::waveCompress() = false;

    mbrola::reset_MBR();
    o.collected = 0;
    bool result = true;
    std::vector<std::string> lines;
    for (bool more = true; more;) {
        lines.clear();
        more = next(lines);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const bool last = !more && i + 1 == lines.size();
            // An empty line is skipped unless it is the very last, which is still needed to
            // trigger the flush below.
            if (lines[i].empty() && !last) continue;
            const std::string line = lines[i] + "\r\n";
            mbrola::write_MBR(line.c_str());
            if (mbrola::lastError_MBR() != 0) {
                mbrola::reset_MBR();
                result = false;
            }
            // The synthesizer holds back its latest phoneme until it knows what follows; the flush
            // makes it give that out.
            if (last) mbrola::flush_MBR();
            int n = readSamples(result);
            while (n > 0) {
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(o.chunk.data());
                if (toFile) {
                    if (!o.file.isOpen() || !o.file.write(bytes, static_cast<std::size_t>(n))) result = false;
                } else {
                    // With 12000 bytes collected and 6000 coming, the sum passes 16000, so the
                    // 12000 are played first and the 6000 start a new image. A read that alone
                    // exceeds the limit goes into an empty image, which has room for a full chunk.
                    if (o.collected + static_cast<std::uint32_t>(n) >= kImageFlushBytes && o.collected > 0) playCollected();
                    std::memcpy(o.image.data() + kHeaderBytes + o.collected, bytes, static_cast<std::size_t>(n));
                    o.collected += static_cast<std::uint32_t>(n);
                }
                n = 2 * mbrola::read_MBR(o.chunk.data(), kChunkSamples);
                if (n > 2 * kChunkSamples) n = 2 * kChunkSamples;
            }
        }
    }
    if (!toFile && o.collected > 0) {
        // A tail of 100 bytes gets 156 zero bytes, which are silence; without them, samples left
        // from an earlier image would sound.
        if (o.collected < kMinimumTail) {
            std::memset(o.image.data() + kHeaderBytes + o.collected, 0, kMinimumTail - o.collected);
            o.collected = kMinimumTail;
        }
        playCollected();
    }
    if (toFile && o.file.isOpen() && !o.file.flush()) result = false;

    auwav::waveFaster() = faster;
    auwav::waveCompress() = compress;
    return result;
}

void reset() {
    // Must come before the state is renewed, as it needs the open file and its name.
    FinishOutputFile();
    platform::renewState<State>();
}

}  // namespace TtsOutput
