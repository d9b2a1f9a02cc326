// Wave-out on SDL's dummy audio driver: blocks play in real time, in order,
// and every block comes back as MM_WOM_DONE.
#include "SdlFixture.hpp"
#include "WaveBytes.hpp"

#include <SDL.h>

#include <algorithm>

using namespace sdlfix;

namespace {

WaveFormat format(int rate, int bits, int channels) {
    WaveFormat f;
    f.channels = static_cast<std::uint16_t>(channels);
    f.samplesPerSec = static_cast<std::uint32_t>(rate);
    f.bitsPerSample = static_cast<std::uint16_t>(bits);
    f.blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    f.avgBytesPerSec = f.samplesPerSec * f.blockAlign;
    return f;
}

struct Block {
    std::vector<std::uint8_t> data;
    WaveHeader header;
    explicit Block(std::size_t n) : data(n, 0x80) {
        header.data = data.data();
        header.length = static_cast<std::uint32_t>(n);
    }
};

}  // namespace

class SdlSound : public SdlWindow {
protected:
    // Waits for messages (not a sleep: the device's posts end each wait).
    void waitForDone(std::size_t n) {
        std::uint64_t giveUp = tickMs() + 10000;
        while (waveDone().size() < n && tickMs() < giveUp) {
            waitMessage();
            pump();
        }
    }
};

TEST_F(SdlSound, BlocksCompleteInOrderAndInRealTime) {
    WaveOut dev = 0;
    ASSERT_EQ(waveOutOpen(dev, format(11025, 8, 1), win), MMSYSERR_NOERROR);
    EXPECT_LE(sdltest::deviceBuffer(dev).first, 256);
    std::vector<std::unique_ptr<Block>> blocks;
    for (int i = 0; i < 3; ++i) blocks.push_back(std::make_unique<Block>(1103));  // 100 ms each
    std::uint64_t start = tickMs();
    for (auto& b : blocks) {
        ASSERT_EQ(waveOutPrepareHeader(dev, &b->header), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(dev, &b->header), MMSYSERR_NOERROR);
    }
    EXPECT_EQ(waveOutClose(dev), WAVERR_STILLPLAYING);
    waitForDone(3);
    std::uint64_t took = tickMs() - start;
    ASSERT_EQ(waveDone().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const Message& m = waveDone()[i];
        EXPECT_EQ(m.window, win);
        EXPECT_EQ(m.wParam, dev);
        EXPECT_EQ(reinterpret_cast<WaveHeader*>(m.lParam), &blocks[i]->header);
        EXPECT_TRUE(blocks[i]->header.flags & WHDR_DONE);
        EXPECT_FALSE(blocks[i]->header.flags & WHDR_INQUEUE);
        EXPECT_EQ(waveOutUnprepareHeader(dev, &blocks[i]->header), MMSYSERR_NOERROR);
    }
    EXPECT_GE(took, 250u);  // played, not dropped
    EXPECT_EQ(waveOutClose(dev), MMSYSERR_NOERROR);
}

TEST_F(SdlSound, ResetHandsBackEveryBlockAtOnce) {
    WaveOut dev = 0;
    ASSERT_EQ(waveOutOpen(dev, format(22050, 16, 2), win), MMSYSERR_NOERROR);
    std::vector<std::unique_ptr<Block>> blocks;
    for (int i = 0; i < 4; ++i) {
        blocks.push_back(std::make_unique<Block>(65532));  // 0.37 s each
        waveOutPrepareHeader(dev, &blocks.back()->header);
        ASSERT_EQ(waveOutWrite(dev, &blocks.back()->header), MMSYSERR_NOERROR);
        EXPECT_TRUE(blocks.back()->header.flags & WHDR_INQUEUE);
    }
    ASSERT_EQ(waveOutReset(dev), MMSYSERR_NOERROR);
    pump();
    ASSERT_EQ(waveDone().size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(reinterpret_cast<WaveHeader*>(waveDone()[i].lParam), &blocks[i]->header);
        EXPECT_EQ(blocks[i]->header.flags & (WHDR_DONE | WHDR_INQUEUE), unsigned(WHDR_DONE));
    }
    EXPECT_EQ(waveOutClose(dev), MMSYSERR_NOERROR);
    // A fresh device in another format plays again after the reset.
    ASSERT_EQ(waveOutOpen(dev, format(8000, 8, 1), win), MMSYSERR_NOERROR);
    Block b(400);
    waveOutPrepareHeader(dev, &b.header);
    waveDone().clear();
    ASSERT_EQ(waveOutWrite(dev, &b.header), MMSYSERR_NOERROR);
    waitForDone(1);
    EXPECT_EQ(waveDone().size(), 1u);
    EXPECT_EQ(waveOutClose(dev), MMSYSERR_NOERROR);
}

TEST_F(SdlSound, EachOpeningReportsItsOwnHandle) {
    // The program opens and closes its device around every sound, in one
    // format or alternating two.
    std::vector<WaveOut> handles;
    for (int rate : {11025, 11025, 22050, 11025, 22050}) {
        WaveOut dev = 0;
        ASSERT_EQ(waveOutOpen(dev, format(rate, 8, 1), win), MMSYSERR_NOERROR);
        for (WaveOut old : handles) EXPECT_NE(dev, old);
        handles.push_back(dev);
        Block b(300);
        waveOutPrepareHeader(dev, &b.header);
        waveDone().clear();
        ASSERT_EQ(waveOutWrite(dev, &b.header), MMSYSERR_NOERROR);
        waitForDone(1);
        ASSERT_EQ(waveDone().size(), 1u);
        EXPECT_EQ(waveDone()[0].wParam, dev);
        EXPECT_EQ(waveOutClose(dev), MMSYSERR_NOERROR);
        EXPECT_EQ(waveOutClose(dev), MMSYSERR_INVALHANDLE);
    }
}

TEST_F(SdlSound, UnplayableFormatsAreRefused) {
    const WaveFormat bad[] = {format(11025, 8, 0), format(11025, 8, 3), format(11025, 24, 1), format(0, 8, 1),
                              format(1000000, 16, 1)};
    for (const auto& f : bad) {
        WaveOut dev = 0;
        EXPECT_EQ(waveOutOpen(dev, f, win), WAVERR_BADFORMAT);
        EXPECT_EQ(dev, 0u);
    }
    WaveFormat wrongAlign = format(11025, 16, 2);
    wrongAlign.blockAlign = 1;
    WaveOut dev = 0;
    EXPECT_EQ(waveOutOpen(dev, wrongAlign, win), WAVERR_BADFORMAT);
}

namespace {

// What the user hears of tones and beeps: SDL's devices playing. Each sound has
// one of its own; a stopped one is closed, a kept wave-out stream paused.
int devicesWith(SDL_AudioStatus status) {
    int n = 0;
    for (SDL_AudioDeviceID id = 1; id <= 64; ++id) n += SDL_GetAudioDeviceStatus(id) == status;
    return n;
}
int soundsPlaying() { return devicesWith(SDL_AUDIO_PLAYING); }

}  // namespace

TEST_F(SdlSound, TonesAndBeepsSurviveBadImages) {
    // The dummy driver opens one output device at a time.
    ASSERT_EQ(devicesWith(SDL_AUDIO_PLAYING) + devicesWith(SDL_AUDIO_PAUSED), 0) << "a device is left open";
    const std::string good = testwave::waveBytes(std::string(1000, '\x60'));
    const std::vector<std::uint8_t> img(good.begin(), good.end());
    auto play = [](const std::vector<std::uint8_t>& image, std::size_t size) {
        playLoopingSound(image.data(), size, 800);
    };
    play(img, img.size());
    EXPECT_EQ(soundsPlaying(), 1) << "a good tone plays";
    play(img, img.size());
    EXPECT_EQ(soundsPlaying(), 1) << "a new tone takes the place of the one playing";
    stopLoopingSound();
    EXPECT_EQ(soundsPlaying(), 0) << "stopping ends it";

    // A damaged image ends the tone playing and plays nothing; the next good one plays.
    const struct {
        const char* what;
        std::size_t at;
        std::vector<std::uint8_t> bytes;
        std::size_t size;
    } bad[] = {
        {"format chunk past the end", 16, {0xFF, 0xFF, 0xFF, 0xFF}, img.size()},
        {"format chunk too short", 16, {8, 0, 0, 0}, img.size()},
        {"no channels", 22, {0, 0}, img.size()},
        {"eight channels", 22, {8, 0}, img.size()},
        {"12 bits a sample", 34, {12, 0}, img.size()},
        {"rate of 0", 24, {0, 0, 0, 0}, img.size()},
        {"not RIFF", 0, {'R', 'I', 'F', 'X'}, img.size()},
        {"no format chunk", 12, {'f', 'm', 't', 'x'}, img.size()},
        {"no data chunk", 36, {'d', 'a', 't', 'x'}, img.size()},
        {"an empty data chunk", 40, {0, 0, 0, 0}, img.size()},
        {"cut inside the header", 0, {}, 30},
        {"cut before the samples", 0, {}, 44},
    };
    for (const auto& c : bad) {
        auto damaged = img;
        std::copy(c.bytes.begin(), c.bytes.end(), damaged.begin() + static_cast<std::ptrdiff_t>(c.at));
        play(img, img.size());
        play(damaged, c.size);
        EXPECT_EQ(soundsPlaying(), 0) << c.what;
        play(img, img.size());
        EXPECT_EQ(soundsPlaying(), 1) << "a good tone after: " << c.what;
        stopLoopingSound();
    }
    playLoopingSound(nullptr, 0, 800);
    EXPECT_EQ(soundsPlaying(), 0) << "no image";

    // A data chunk that claims more than the image holds plays the samples there are.
    auto longer = img;
    longer[40] = 0xFF, longer[41] = 0xFF, longer[42] = 0xFF, longer[43] = 0x7F;
    play(longer, longer.size());
    EXPECT_EQ(soundsPlaying(), 1);
    stopLoopingSound();

    // A second beep cuts the first short instead of sounding over it.
    beep();
    EXPECT_EQ(soundsPlaying(), 1);
    beep();
    EXPECT_EQ(soundsPlaying(), 1);
}
