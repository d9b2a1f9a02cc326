#include "auwav.hpp"

#include "console/AuCrt.hpp"
#include "platform/host/HostFiles.hpp"
#include "platform/base/ModuleState.hpp"
#include "platform/desktop/WaveFile.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <utility>
#include <vector>

namespace auwav {

namespace {

// An even size, so full blocks do not cut a 16-bit sample in two, and small enough for the 16-bit
// length compressSpeech takes.
constexpr std::uint32_t kBlockBytes = 65534;
constexpr int kSlots = 4;

// Recordings up to this size are kept for the run; anything larger is read as it plays.
constexpr std::uint64_t kKeptRecordingBytes = 1u << 20;

struct State {
    bool interruptOnKey = true;
    bool faster = false;
    bool compress = false;
    bool initialized = false;
    platform::WaveOut device = 0;
    std::uint32_t rate = 0;
    std::uint16_t bits = 0, channels = 0;
    // Only what a block is given is ever sent: left unfilled, the pages a
    // short sound never reaches are never touched.
    std::unique_ptr<std::uint8_t[]> buffers[kSlots];
    platform::WaveHeader headers[kSlots];
    int slot = 0;     // last slot used, 1..4 (0 before the first block)
    int pending = 0;  // submitted and not yet reported done
    std::unique_ptr<std::uint8_t[]> fileBuffer;
    BlockObserver observer;
    // The pumps inside a stop may meet a key, whose listener stops again.
    bool stopping = false;
};

State& state() { return platform::moduleState<State>(reset); }

namespace wavefile = platform::wavefile;

// Images in memory may spell their identifiers in any case; files must
// spell "fmt " and "data" as written here.
constexpr wavefile::Rules kImageRules{wavefile::Letters::AnyCase, wavefile::Letters::AnyCase};

int waveOpenDevice() {
    State& p = state();
    // An open device keeps the format it was opened with; waveSetFormat sees to it that it is
    // closed before another format gets here.
    if (p.device) return 0;
    platform::WaveFormat f;
    f.formatTag = 1;
    f.channels = p.channels;
    f.samplesPerSec = p.rate;
    // Bytes for one sample of every channel: 16-bit stereo gives 2 * (16 / 8) = 4, and 88200 bytes
    // per second at 22050.
    f.blockAlign = static_cast<std::uint16_t>(p.channels * (p.bits / 8));
    f.avgBytesPerSec = f.blockAlign * p.rate;
    f.bitsPerSample = p.bits;
    AuCrt::installWaveDoneHook(&waveBlockDone);
    // The finished blocks come back to the console window: without it no
    // block would ever be reported done and every wait would last forever.
    AuCrt::ensureWindow();
    if (!AuCrt::windowCreated() || !AuCrt::windowHandle()) return platform::MMSYSERR_INVALPARAM;
    int result = platform::MMSYSERR_NOERROR;
    for (int attempt = 1; attempt <= 100; ++attempt) {
        result = platform::waveOutOpen(p.device, f, AuCrt::windowHandle());
        // Only a device in use elsewhere is worth another try; any other result ends the loop at
        // once, and no pause follows the last attempt.
        if (result != platform::MMSYSERR_ALLOCATED || attempt == 100) break;
        AuCrt::pause(100);
    }
    if (result != platform::MMSYSERR_NOERROR) {
        p.device = 0;
        // A format the device refuses is the caller's; anything else means no sound.
        if (result == platform::MMSYSERR_ALLOCATED)
            platform::noteSoundFailure("o dispositivo de som", "est\xC3\xA1 ocupado");
        if (result != platform::WAVERR_BADFORMAT) AuCrt::showSoundFailure();
    }
    return result;
}

bool waveQueueBlock(const std::uint8_t* data, std::uint32_t length) {
    State& p = state();
    for (int i = 0; i < 40 && p.pending >= kSlots; ++i) {
        AuCrt::pumpAllMessages();
        AuCrt::pause(50);
    }
    if (p.pending >= kSlots) return false;
    length = std::min(length, kBlockBytes);
    const int previousSlot = p.slot;
    p.slot = p.slot % kSlots + 1;
    ++p.pending;
    const std::uint32_t submitted = std::max<std::uint32_t>(length, 256);
    std::uint8_t* buffer = p.buffers[p.slot - 1].get();
    if (p.bits == 8 && p.channels == 1) {
        if (length < 256) std::memset(buffer + length, 0x80, 256 - length);
        if (length) std::memcpy(buffer, data, length);
        // A sound ends on the silence level, unless it fills the block.
        if (length && length != kBlockBytes) buffer[length - 1] = 0x80;
    } else {
        if (length) std::memcpy(buffer, data, length);
        // Past the data of a short block: silence of the format.
        if (length < 256) std::memset(buffer + length, p.bits == 8 ? 0x80 : 0x00, 256 - length);
    }
    platform::WaveHeader& h = p.headers[p.slot - 1];
    h = platform::WaveHeader{};
    h.data = buffer;
    h.length = submitted;
    h.user = static_cast<std::uintptr_t>(p.slot);
    bool ok = platform::waveOutPrepareHeader(p.device, &h) == platform::MMSYSERR_NOERROR;
    if (ok && platform::waveOutWrite(p.device, &h) != platform::MMSYSERR_NOERROR) {
        platform::waveOutUnprepareHeader(p.device, &h);
        ok = false;
    }
    if (ok && p.observer) p.observer(buffer, submitted, p.rate, p.bits, p.channels);
    if (!ok) {
        --p.pending;
        p.slot = previousSlot;
    }
    return ok;
}

// Peak search over first..last (inclusive, never past n - 1): the first
// position of the largest byte.
int peakSearch(const std::uint8_t* b, int first, int last, int n) {
    last = std::min(last, n - 1);
    int best = first;
    for (int i = first; i <= last; ++i)
        if (b[i] > b[best]) best = i;
    return best;
}

// The file's headers, read into memory only as far as the reader asks: the
// samples come afterwards, block by block, while earlier blocks play.
wavefile::Image readWaveHeaders(const platform::RandomAccessFile& in, std::uint64_t fileSize) {
    std::vector<std::uint8_t> head;
    std::uint64_t known = fileSize;
    std::uint64_t wanted = 4096;
    for (;;) {
        const std::size_t had = head.size();
        const auto target = static_cast<std::size_t>(std::min(wanted, known));
        head.resize(target);
        head.resize(had + in.readAt(head.data() + had, target - had, had));
        // A file shorter than it said (or a folder) ends where the reading did.
        if (head.size() < target) known = head.size();
        const wavefile::Image wave = wavefile::read(head.data(), head.size(), {}, known);
        if (wave.fault != wavefile::Fault::NeedMore) return wave;
        wanted = std::max<std::uint64_t>(wave.needed, 2 * std::uint64_t(head.size()));
    }
}

void waitForEnter() {
    char line[256];
    AuCrt::readLineRaw(line, sizeof line);
}

}  // namespace

bool& waveInterruptOnKey() { return state().interruptOnKey; }
// This flag and the compression flag are read once per wavePlayBuffer call, so a change takes
// effect with the next buffer.
bool& waveFaster() { return state().faster; }
bool& waveCompress() { return state().compress; }

void reset() {
    // The device goes without pumping messages: a reset touches no other
    // module, and the blocks' done messages go with the platform's queue.
    State& p = state();
    if (p.device) {
        // Closing is refused while blocks are queued, so they are given back first. The state goes
        // last because the device was using its buffers.
        platform::waveOutReset(p.device);
        platform::waveOutClose(p.device);
    }
    platform::renewState<State>();
}

void initialize() {
    State& p = state();
    if (p.initialized) return;
    for (auto& b : p.buffers) b = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockBytes);
    p.fileBuffer = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockBytes);
    p.initialized = true;
}

void setBlockObserver(BlockObserver observer) { state().observer = std::move(observer); }

int pendingBlocks() { return state().pending; }
bool deviceOpen() { return state().device != 0; }

int waveSetFormat(std::uint32_t rate, std::uint16_t bits, std::uint16_t channels) {
    initialize();
    State& p = state();
    // A changed format has to wait until the queue is empty, when waveIsPlaying also closes the
    // device. With the same format the device stays open and the new blocks follow on without a
    // gap.
    if (rate != p.rate || bits != p.bits || channels != p.channels) {
        // Each finished block arrives as a message, so sleeping until the next
        // one costs nothing and keeps the processor free.
        while (waveIsPlaying()) platform::waitMessage();
    }
    p.rate = rate;
    p.bits = bits;
    p.channels = channels;
    return waveOpenDevice();
}

void waveBlockDone(platform::Window, platform::WParam device, platform::LParam header) {
    State& p = state();
    if (!header) return;
    auto* h = reinterpret_cast<platform::WaveHeader*>(header);
    // The message carries a bare address; only one that lies within this module's own headers is
    // used.
    if (h < p.headers || h >= p.headers + kSlots) return;
    // A block of a device already closed was accounted for when it closed.
    if (!p.device || device != static_cast<platform::WParam>(p.device)) return;
    int code = platform::waveOutUnprepareHeader(p.device, h);
    // A block that cannot be unprepared is reported but still counted as done below, since waits
    // on the count would otherwise not end.
    if (code != platform::MMSYSERR_NOERROR) {
        const char* text = nullptr;
        switch (code) {
        case platform::MMSYSERR_INVALHANDLE: text = "Specified device handle is invalid."; break;
        case platform::MMSYSERR_NODRIVER: text = "No device driver is present."; break;
        case platform::MMSYSERR_NOMEM: text = "Unable to allocate or lock memory."; break;
        case platform::WAVERR_STILLPLAYING:
            text = "The data block pointed to by the pwh parameter is still in queue";
            break;
        }
        if (text) std::cout << text << std::flush;
        waitForEnter();
    }
    if (p.pending > 0) --p.pending;
}

bool waveIsPlaying() {
    State& p = state();
    AuCrt::pumpAllMessages();
    // More than a question: once the queue is empty, or a key interrupts, this closes the device
    // too. Callers must expect it to be closed when the answer is false.
    if ((p.interruptOnKey && AuCrt::keyWaiting()) || p.pending == 0) waveStop();
    return p.pending > 0;
}

void waveStop() {
    State& p = state();
    if (!p.device || p.stopping) return;
    p.stopping = true;
    if (p.pending > 0) platform::waveOutReset(p.device);
    AuCrt::pumpAllMessages();
    platform::waveOutClose(p.device);
    AuCrt::pumpAllMessages();
    p.device = 0;
    // A closed device holds no blocks, even if a done message went astray.
    p.pending = 0;
    p.stopping = false;
}

int wavePlayBuffer(std::uint8_t* data, std::uint32_t length, std::uint32_t rate, std::uint16_t bits,
                   std::uint16_t channels) {
    initialize();
    // Whatever runs in the pumps of a stop (a synthesizer's posted work)
    // starts nothing: the stop is there to silence it.
    if (state().stopping) return 0;
    if (state().faster) rate = static_cast<std::uint32_t>(std::uint64_t(rate) * 3 / 2);
    const bool compress = state().compress && channels == 1;
    // Compression turns 16-bit samples into 8-bit ones.
    int result = waveSetFormat(rate, compress && bits == 16 ? 8 : bits, channels);
    if (result) return result;
    State& p = state();
    while (length > 0) {
        while (p.pending >= kSlots) {
            if (p.interruptOnKey && AuCrt::keyWaiting()) {
                waveStop();
                return 0;
            }
            AuCrt::pause(10);
        }
        if (p.interruptOnKey && AuCrt::keyWaiting()) {
            waveStop();
            return 0;
        }
        const std::uint32_t n = std::min(length, kBlockBytes);
        std::uint32_t m = n;
        if (compress)
            m = compressSpeech(data, static_cast<std::uint16_t>(n), bits, static_cast<std::uint16_t>(rate));
        waveQueueBlock(data, m);
        data += n;
        length -= n;
    }
    return 0;
}

std::uint16_t compressSpeech(std::uint8_t* buffer, std::uint16_t length, std::uint16_t bits, std::uint16_t rate) {
    int n = length;
    if (bits == 16) {
        n /= 2;
        // Keeps the high byte of each little-endian sample and flips its sign bit: 0 becomes 0x80,
        // the 8-bit silence. Writing at i never overtakes reading at 2 * i + 1.
        for (int i = 0; i < n; ++i) buffer[i] = buffer[2 * i + 1] ^ 0x80;
    }
    // Too short to drop periods from; this also guarantees that the first search position, at most
    // 800, lies inside the data.
    if (n < 1000) return static_cast<std::uint16_t>(n);
    int start = 800, gap = 320, window = 200;
    if (rate == 11025) {
        start = 200;
        gap = 80;
        window = 50;
    }
    const int peak = peakSearch(buffer, start, start + gap + window, n);
    int w = peak, r = peak;
    // Every other pitch period is dropped: skip r..p1, keep p1..p2.
    while (r < n - 2 * (gap + window)) {
        // With r and w at 1000, p1 at 1400 and p2 at 1800, 401 bytes move to 1000, w becomes 1401
        // and r 1800. The loop condition keeps both search windows inside the data.
        const int p1 = peakSearch(buffer, r + gap, r + gap + window, n);
        const int p2 = peakSearch(buffer, p1 + gap, p1 + gap + window, n);
        // Source and target can overlap, as the two meet at 1400 in that case, so memcpy would not
        // do.
        std::memmove(buffer + w, buffer + p1, static_cast<std::size_t>(p2 - p1 + 1));
        w += p2 - p1 + 1;
        r = p2;
    }
    while (r < n && std::abs(int(buffer[w]) - 128) > 20) buffer[w++] = buffer[r++];
    return static_cast<std::uint16_t>(w);
}

bool waveParseImage(std::uint8_t* image, std::size_t size, ImageInfo& info) {
    info = ImageInfo{};
    if (!image) return false;
    const wavefile::Image wave = wavefile::read(image, size, kImageRules);
    if (wave.fault != wavefile::Fault::None) return false;
    const wavefile::Format& f = wave.format;
    info.formatTag = f.formatTag;
    info.channels = f.channels;
    info.samplesPerSec = f.sampleRate;
    info.avgBytesPerSec = f.bytesPerSecond;
    info.blockAlign = f.blockAlign;
    info.bitsPerSample = f.bitsPerSample;
    info.dataLength = wave.data.stated;
    // Points into the image without copying, so the image must outlive the info, and compressed
    // playing alters it.
    info.data = image + wave.data.offset;
    info.totalLength = static_cast<std::uint32_t>(wave.data.offset + wave.data.bytes);
    return true;
}

void waveMakeHeader(std::uint8_t* image, std::uint32_t dataBytes, std::uint32_t sampleRate,
                    std::uint16_t channels, std::uint16_t bitsPerSample) {
    platform::wavefile::writeHeader(image, dataBytes, sampleRate, channels, bitsPerSample, 1);
}

void wavePlayImage(std::uint8_t* image, std::size_t size) {
    ImageInfo info;
    if (!waveParseImage(image, size, info)) return;
    wavePlayBuffer(info.data, info.dataLength, info.samplesPerSec, info.bitsPerSample, info.channels);
}

void wavePlayImage(std::uint8_t* image) {
    if (!image) return;
    const wavefile::Image head = wavefile::read(image, 12, kImageRules);
    if (head.fault == wavefile::Fault::NotRiff) return;
    // The RIFF size leaves out the 8 bytes of its identifier and of the size field itself. The
    // caller must really hold as many bytes as the header states.
    wavePlayImage(image, std::size_t(head.riffSize) + 8);
}

namespace {


// The samples of a file whose headers were read, block by block from `read`
// (which fills the buffer with up to the bytes asked and says how many).
template <class Read>
std::int32_t playSamples(const wavefile::Image& wave, Read&& read) {
    State& p = state();
    if (!wave.playable() || wave.formatChunk.stated > kBlockBytes) return -1;
    const std::uint16_t channels = wave.format.channels;
    const std::uint32_t rate = wave.format.sampleRate;
    const std::uint16_t bits = wave.format.bitsPerSample;
    std::uint8_t* buf = p.fileBuffer.get();
    const std::int32_t dataSize = static_cast<std::int32_t>(wave.data.stated);
    std::int32_t result = 0;
    std::int64_t remaining = dataSize;
    while (remaining > 0) {
        std::uint32_t b;
        if (remaining <= 65534) b = static_cast<std::uint32_t>(remaining);
        else if (remaining <= 65789) b = 65278;  // leaves a last block of at least 257 bytes
        else b = 65534;
        const std::uint32_t got = read(buf, b);
        if (got == 0) {
            result = -1;
            break;
        }
        result = wavePlayBuffer(buf, got, rate, bits, channels);
        remaining -= got;
        if (result != 0) break;
        if (p.interruptOnKey && AuCrt::keyWaiting()) break;
    }
    return result;
}

}  // namespace

std::int32_t wavePlayFile(const std::string& fileName) {
    initialize();
    if (state().interruptOnKey && AuCrt::keyWaiting()) return 0;
    const std::string path = platform::hostPath(fileName);
    std::int32_t result;
    if (const std::string* kept = platform::keptFileBytes(path, kKeptRecordingBytes)) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(kept->data());
        const std::size_t size = kept->size();
        const wavefile::Image wave = wavefile::read(bytes, size);
        std::size_t at = wave.data.offset;
        result = playSamples(wave, [&](std::uint8_t* out, std::uint32_t b) {
            const std::size_t got = at < size ? std::min<std::size_t>(b, size - at) : 0;
            std::memcpy(out, bytes + at, got);
            at += got;
            return static_cast<std::uint32_t>(got);
        });
    } else {
        platform::RandomAccessFile in;
        if (!in.open(path)) return -1;
        // Without an end to find (a pipe) the only limit is where reading ends.
        const std::uint64_t fileSize = static_cast<std::uint64_t>(in.size());
        const wavefile::Image wave = readWaveHeaders(in, fileSize);
        std::uint64_t at = wave.data.offset;
        bool ended = false;  // the first short read is the last one
        result = playSamples(wave, [&](std::uint8_t* out, std::uint32_t b) {
            const std::size_t got = ended ? 0 : in.readAt(out, b, at);
            ended = got < b;
            at += got;
            return static_cast<std::uint32_t>(got);
        });
    }
    while (waveIsPlaying()) platform::waitMessage();
    return result;
}

}  // namespace auwav
