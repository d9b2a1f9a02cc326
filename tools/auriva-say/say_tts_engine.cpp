// A spoken file: what the voice the settings choose would play for a text,
// taken from the wave player block by block and written as a WAV file.
#include "SayCommands.hpp"

#include "console/AuCrt.hpp"
#include "platform/desktop/Platform.hpp"
#include "platform/desktop/WaveFile.hpp"
#include "sound/auwav.hpp"
#include "speaking/SpeechOutput.hpp"
#include "speaking/SpeechStartup.hpp"
#include "speech/SpeechState.hpp"
#include "speech/SynthDispatcher.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

// The sound as the device would have played it: blocks one after the other,
// and silence where the program waited with the device idle (the pauses of
// punctuation and between recordings). The first block fixes the format; a
// later block of another format is converted to it.
class Recording {
public:
    // Places a block on the recording's timeline. The first accepted block sets both the format
    // and the zero of the clock; later ones are preceded by silence if the clock has run ahead of
    // the sound.
    void add(const std::uint8_t* data, std::uint32_t bytes, std::uint32_t rate, std::uint16_t bits,
             std::uint16_t channels) {
        // Other sample sizes are dropped before they can fix the format, since the silence, the
        // conversion and the sample reading only handle 8 and 16 bits.
        if (bits != 8 && bits != 16) return;
        if (!rate_) {
            rate_ = rate;
            bits_ = bits;
            channels_ = channels;
            startMs_ = platform::tickMs();
        }
        // Where the clock says the sound should be by now. At 16000 Hz, 250 ms after the first
        // block is frame 4000; with 3000 frames stored, 1000 of silence are added. A block that
        // comes early is simply appended, with nothing cut or overlapped.
        const std::uint64_t nowFrames = (platform::tickMs() - startMs_) * rate_ / 1000;
        if (nowFrames > frames()) pad(nowFrames - frames());
        if (rate == rate_ && bits == bits_ && channels == channels_) {
            bytes_.insert(bytes_.end(), data, data + bytes);
            return;
        }
        convert(data, bytes, rate, bits, channels);
    }

    bool empty() const { return bytes_.empty(); }

    // The header carries the size of the data, so it can only be written once the blocks are all
    // collected. The flush brings out a late disk error before the stream's state is returned.
    bool write(std::ofstream& out) const {
        std::uint8_t head[platform::wavefile::kHeaderBytes];
        const auto align = static_cast<std::uint16_t>(channels_ * (bits_ / 8));
        platform::wavefile::writeHeader(head, static_cast<std::uint32_t>(bytes_.size()), rate_, channels_, bits_,
                                        align);
        out.write(reinterpret_cast<const char*>(head), sizeof head);
        out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
        out.flush();
        return bool(out);
    }

private:
    // Zero until the first block sets the format. frames() divides by it, so it must not be called
    // before then.
    std::uint64_t frameBytes() const { return std::uint64_t(channels_) * (bits_ / 8); }
    std::uint64_t frames() const { return bytes_.size() / frameBytes(); }
    // Silence is the middle value 0x80 in 8-bit WAV, whose samples are unsigned, and 0 in signed
    // 16-bit.
    void pad(std::uint64_t frames) { bytes_.insert(bytes_.end(), frames * frameBytes(), bits_ == 8 ? 0x80 : 0); }

    // The mean of a frame's channels, from -1 to just under 1. In 8 bits, 0 gives -1 and 128 gives
    // 0; 16-bit samples are read low byte first. The caller keeps frame within the block.
    static double sampleAt(const std::uint8_t* data, std::uint64_t frame, std::uint16_t bits, std::uint16_t channels) {
        double sum = 0;
        for (std::uint16_t c = 0; c < channels; ++c) {
            const std::uint64_t i = frame * channels + c;
            sum += bits == 8 ? (data[i] - 128) / 128.0
                             : static_cast<std::int16_t>(data[2 * i] | (data[2 * i + 1] << 8)) / 32768.0;
        }
        return sum / channels;
    }

    // Mixed to mono, resampled by straight lines, spread over our channels.
    void convert(const std::uint8_t* data, std::uint32_t bytes, std::uint32_t rate, std::uint16_t bits,
                 std::uint16_t channels) {
        // The division rounds down, so an incomplete frame at the end of the block is ignored.
        const std::uint64_t inFrames = bytes / (std::uint64_t(channels) * (bits / 8));
        if (!inFrames || !rate || !channels) return;
        // Keeps the duration: 441 frames at 22050 Hz become 320 at 16000 Hz, both 20 ms.
        const std::uint64_t outFrames = inFrames * rate_ / rate;
        for (std::uint64_t f = 0; f < outFrames; ++f) {
            // The output frame's position among the input frames. From 22050 to 16000 Hz, frame 1
            // falls at about 1.378, so it takes 62% of input frame 1 and 38% of frame 2.
            const double at = double(f) * rate / rate_;
            const auto i = static_cast<std::uint64_t>(at);
            // Both neighbours are held at the last input frame, because the final positions can
            // have no frame after them.
            const double a = sampleAt(data, std::min(i, inFrames - 1), bits, channels);
            const double b = sampleAt(data, std::min(i + 1, inFrames - 1), bits, channels);
            // The upper limit is the largest 16-bit sample, as 1.0 would become 32768 and wrap to
            // a negative value.
            const double v = std::clamp(a + (b - a) * (at - double(i)), -1.0, 32767.0 / 32768.0);
            for (std::uint16_t c = 0; c < channels_; ++c) {
                if (bits_ == 8) {
                    // The limit on v is still too high for 8 bits: it gives 255.996, which rounds
                    // to 256, hence the cap at 255.
                    bytes_.push_back(static_cast<std::uint8_t>(std::min(255L, std::lround(v * 128 + 128))));
                } else {
                    const auto s = static_cast<std::int16_t>(std::lround(v * 32768));
                    bytes_.push_back(static_cast<std::uint8_t>(s & 0xFF));
                    bytes_.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
                }
            }
        }
    }

    // Zero means that no block has been accepted yet; add() relies on this to recognise the first.
    std::uint32_t rate_ = 0;
    std::uint16_t bits_ = 0, channels_ = 0;
    std::uint64_t startMs_ = 0;
    std::vector<std::uint8_t> bytes_;
};

int writeWav(const std::vector<std::string>& args) {
    // Needs the file name and at least one word of text.
    if (args.size() < 2) return 1;
    std::string text;
    for (std::size_t i = 1; i < args.size(); ++i) text += (text.empty() ? "" : " ") + args[i];
    // No sound card and no real time: the headless device plays on a virtual
    // clock, so the pauses cost nothing and still show in the file.
    platform::chooseHeadlessBackend();
    const SpeechStartup::SynthSettings synth = SpeechStartup::synthSettings();
    // This voice plays its own sound, so no blocks would reach the recording. Checking before the
    // file is opened leaves an existing file untouched.
    if (synth.on && synth.kind == SynthDispatcher::kKindSapi5) {
        std::fprintf(stderr, "auriva-say: a voz escolhida (TIPOSAPI=5, Speech Dispatcher) toca o pr\xC3\xB3prio som; "
                             "n\xC3\xA3o h\xC3\xA1 o que gravar\n");
        return 1;
    }
    // Opened before speaking, so that a path that cannot be created fails at once.
    std::ofstream out(args[0], std::ios::binary | std::ios::trunc);
    if (!out) {
        std::fprintf(stderr, "auriva-say: n\xC3\xA3o foi poss\xC3\xADvel criar %s\n", args[0].c_str());
        return 1;
    }
    Recording recording;
    // Installed before the speech starts, so that the first block, which sets the format and the
    // clock, is not missed.
    auwav::setBlockObserver([&recording](const std::uint8_t* data, std::uint32_t bytes, std::uint32_t rate,
                                         std::uint16_t bits, std::uint16_t channels) {
        recording.add(data, bytes, rate, bits, channels);
    });
    AuCrt::initialize();
    SpeechStartup::initialize();
    SpeechStartup::startSpeech(0, "");
    SpeechOutput::speakText(platform::utf8ToCp1252(text));
    SpeechState::waitUntilSilent();
    SpeechStartup::endSpeech();
    // The observer refers to the local recording, so it must be removed before this function
    // returns; none of the returns lies between the two calls.
    auwav::setBlockObserver(nullptr);
    if (recording.empty()) {
        // Closed before removal, since Windows may refuse to delete an open file.
        out.close();
        std::remove(args[0].c_str());
        std::fprintf(stderr, "auriva-say: a voz n\xC3\xA3o tocou som algum para este texto\n");
        return 1;
    }
    if (!recording.write(out)) {
        std::fprintf(stderr, "auriva-say: houve erro ao gravar %s\n", args[0].c_str());
        return 1;
    }
    return 0;
}

}  // namespace

std::vector<say::Command> say::ttsEngineCommands() {
    return {
        {"--wav", "--wav ARQUIVO TEXTO...  grava num arquivo WAV o que a voz escolhida tocaria", writeWav},
    };
}
