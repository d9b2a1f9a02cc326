// The headless backend's timeline of what was heard: blocks played whole,
// cut by a reset or never heard, the resets, the looping sounds and the key
// lines, on the virtual clock.
#include "platform/desktop/Platform.hpp"
#include "platform/desktop/headless/Headless.hpp"
#include "PumpUntil.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

using namespace platform;
using testsupport::pumpUntil;
using Fate = headless::HeardBlock::Fate;

namespace {

LParam paintOnly(Window w, std::uint32_t msg, WParam, LParam) {
    if (msg == WM_PAINT) {
        beginPaint(w);
        endPaint(w);
    }
    return 0;
}

// The device's done messages go to a window that only paints: the backend
// keeps its own books.
class Timeline : public ::testing::Test {
protected:
    void SetUp() override {
        window = createWindow("t", 400, 300, paintOnly);
        showWindow(window, false);
        ASSERT_EQ(waveOutOpen(device, WaveFormat{1, 1, 11025, 11025, 1, 8}, window), 0);
    }
    // A block of `ms` milliseconds at 11025 bytes a second.
    void write(int ms) {
        auto& h = headers.emplace_back();
        data.emplace_back(std::size_t(11025) * ms / 1000, 0x80);
        h = WaveHeader{data.back().data(), static_cast<std::uint32_t>(data.back().size()), 0, 0};
        waveOutPrepareHeader(device, &h);
        ASSERT_EQ(waveOutWrite(device, &h), 0);
    }

    Window window = 0;
    WaveOut device = 0;
    std::deque<std::vector<std::uint8_t>> data;
    std::deque<WaveHeader> headers;
};

TEST_F(Timeline, AResetCutsTheBlockSoundingAndLeavesTheQueuedOnesUnheard) {
    write(1000);
    write(1000);
    write(1000);
    headless::addScript("after 1500 key Esc\n");
    pumpUntil(WM_KEYDOWN);
    waveOutReset(device);
    write(200);  // on a silent device: starts when written

    const auto t = headless::timeline();
    ASSERT_EQ(t.blocks.size(), 4u);
    struct Expected {
        std::uint64_t written, start, end;
        Fate fate;
        std::uint64_t cutAt;
    };
    const Expected expected[] = {{0, 0, 1000000, Fate::Played, 0},
                                 {0, 1000000, 2000000, Fate::Cut, 1500000},
                                 {0, 2000000, 3000000, Fate::Unheard, 0},
                                 {1500000, 1500000, 1700000, Fate::Queued, 0}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.blocks[i].device, device);
        EXPECT_EQ(t.blocks[i].written, expected[i].written);
        EXPECT_EQ(t.blocks[i].start, expected[i].start);
        EXPECT_EQ(t.blocks[i].end, expected[i].end);
        EXPECT_EQ(t.blocks[i].fate, expected[i].fate);
        EXPECT_EQ(t.blocks[i].cutAt, expected[i].cutAt);
    }
    EXPECT_EQ(t.resets, std::vector<std::uint64_t>{1500000});
    ASSERT_EQ(t.lines.size(), 1u);
    EXPECT_EQ(t.lines[0].at, 1500000u);
    EXPECT_EQ(t.lines[0].line, "after 1500 key Esc");
    // The log keeps its format.
    EXPECT_EQ(headless::soundLog(),
              (std::vector<std::string>{"11025 8 1 11025", "11025 8 1 11025", "11025 8 1 11025", "11025 8 1 2205"}));
}

TEST_F(Timeline, ABlockEndedButNotYetGivenBackCountsAsPlayedAtAReset) {
    write(100);
    sleepMs(300);  // no poll since: the device still holds it
    waveOutReset(device);
    const auto t = headless::timeline();
    ASSERT_EQ(t.blocks.size(), 1u);
    EXPECT_EQ(t.blocks[0].fate, Fate::Played);
    EXPECT_EQ(t.resets, std::vector<std::uint64_t>{300000});
}

TEST_F(Timeline, LoopingSoundsStartAndStop) {
    std::vector<std::uint8_t> tone(44 + 100, 0x80);
    playLoopingSound(tone.data(), tone.size(), 800);
    sleepMs(200);
    playLoopingSound(tone.data(), tone.size(), 1600);  // takes the place of the first
    sleepMs(100);
    stopLoopingSound();
    playLoopingSound(tone.data(), tone.size(), 400);
    const auto t = headless::timeline();
    ASSERT_EQ(t.tones.size(), 3u);
    EXPECT_EQ(t.tones[0].hz, 800u);
    EXPECT_EQ(t.tones[0].start, 0u);
    EXPECT_EQ(t.tones[0].stop, 200000u);
    EXPECT_EQ(t.tones[1].hz, 1600u);
    EXPECT_EQ(t.tones[1].start, 200000u);
    EXPECT_EQ(t.tones[1].stop, 300000u);
    EXPECT_EQ(t.tones[2].start, 300000u);
    EXPECT_EQ(t.tones[2].stop, UINT64_MAX);
}

TEST_F(Timeline, GoesWithTheSoundLog) {
    write(100);
    headless::clearSoundLog();
    waveOutReset(device);  // a block from before the clear is no one's
    write(100);
    const auto t = headless::timeline();
    ASSERT_EQ(t.blocks.size(), 1u);
    EXPECT_EQ(t.blocks[0].fate, Fate::Queued);
    EXPECT_EQ(t.resets, std::vector<std::uint64_t>{0});
}

// A long run keeps the newest entries, and a block still queued finds its
// own among them.
TEST_F(Timeline, KeepsItsNewestEntriesAndFindsTheQueuedBlocksAmongThem) {
    const std::size_t extra = 7;
    std::vector<std::uint8_t> one(1, 0x80);  // 91 microseconds each
    std::vector<WaveHeader> h(headless::logLimit + extra, WaveHeader{one.data(), 1, 0, 0});
    for (auto& header : h) {
        waveOutPrepareHeader(device, &header);
        waveOutWrite(device, &header);
    }
    sleepMs(1);  // blocks 0 to 9 have sounded, block 10 is sounding
    waveOutReset(device);
    const auto t = headless::timeline();
    ASSERT_EQ(t.blocks.size(), headless::logLimit);
    // The first kept is block 7.
    EXPECT_EQ(t.blocks[0].start, 7u * 91);
    EXPECT_EQ(t.blocks[0].fate, Fate::Played);
    EXPECT_EQ(t.blocks[10 - extra].fate, Fate::Cut);
    EXPECT_EQ(t.blocks[10 - extra].cutAt, 1000u);
    EXPECT_EQ(t.blocks[11 - extra].fate, Fate::Unheard);
    EXPECT_EQ(t.blocks.back().fate, Fate::Unheard);
}

}  // namespace
