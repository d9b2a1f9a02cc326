/*
 * Drives the headless backend through ordinary window, key, sound and clock calls and checks exact
 * results. Windows get recordProc, which appends what it receives to the shared vector seen, while
 * script lines and queued sound turn into messages as a test pumps. seen outlives each test, so a
 * test that reads it clears it first. Checks on seen.back() rely on pumpUntil returning with the
 * awaited message recorded last. Time is the backend's own, so durations compare exactly.
 */
#include "platform/desktop/Platform.hpp"
#include "platform/desktop/headless/Headless.hpp"
#include "PumpUntil.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace platform;
using testsupport::pumpUntil;

namespace {
std::vector<Message> seen;
LParam recordProc(Window w, std::uint32_t msg, WParam wp, LParam lp) {
    seen.push_back({w, msg, wp, lp});
    // Follows the Windows rule that a window keeps asking for WM_PAINT until this pair has run;
    // otherwise a pump could be kept busy with paint messages.
    if (msg == WM_PAINT) {
        beginPaint(w);
        endPaint(w);
    }
    return 0;
}

// Selects by numeric range, which also takes in WM_CHAR and WM_SYSKEYDOWN, and keeps the order of
// arrival. lParam is dropped, so it plays no part in comparisons.
std::vector<std::pair<std::uint32_t, WParam>> keyMessages() {
    std::vector<std::pair<std::uint32_t, WParam>> out;
    for (auto& m : seen)
        if (m.message >= WM_KEYDOWN && m.message <= WM_SYSKEYUP) out.push_back({m.message, m.wParam});
    return out;
}
}  // namespace

TEST(Headless, CreationSendsSizeQueryThenCreate) {
    seen.clear();
    Window w = createWindow("t", 400, 300, recordProc);
    // Nothing has been pumped yet, so both messages must have been delivered from inside
    // createWindow.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0].message, WM_GETMINMAXINFO);
    EXPECT_EQ(seen[1].message, WM_CREATE);
    EXPECT_EQ(seen[1].window, w);
}

TEST(Headless, KeyLinesBecomeKeyDownCharAndKeyUp) {
    seen.clear();
    Window w = createWindow("t", 400, 300, recordProc);
    showWindow(w, false);
    // The bytes C3 A9 are one UTF-8 character, U+00E9, and so give a single WM_CHAR with 0xE9.
    headless::addScript("key Ctrl+Enter\ntext a\xC3\xA9\nkey Alt+F4\n");
    pumpUntil(WM_CLOSE);
    auto k = keyMessages();
    std::vector<std::pair<std::uint32_t, WParam>> want = {
        {WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, VK_RETURN}, {WM_CHAR, 13}, {WM_KEYUP, VK_RETURN},
        {WM_KEYUP, VK_CONTROL},   {WM_KEYDOWN, 'A'},       {WM_CHAR, 'a'}, {WM_KEYUP, 'A'},
        {WM_KEYDOWN, 0xE5},       {WM_CHAR, 0xE9},         {WM_KEYUP, 0xE5},
        {WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 0x73},   {WM_SYSKEYUP, 0x73}};
    // The size check comes first because resize would fill a short list with zero pairs. Cutting
    // then ignores key messages after F4's release.
    ASSERT_GE(k.size(), want.size());
    k.resize(want.size());
    EXPECT_EQ(k, want);
}

TEST(Headless, ModifiersStayHeldUntilIdle) {
    seen.clear();
    Window w = createWindow("t", 400, 300, recordProc);
    showWindow(w, false);
    headless::addScript("key Shift+Insert\n");
    bool sawShiftDuringKey = false;
    for (int i = 0; i < 50; ++i) {
        Message m;
        while (peekMessage(m)) {
            if (m.message == WM_KEYDOWN && m.wParam == VK_INSERT) sawShiftDuringKey = keyDown(VK_SHIFT);
            dispatchMessage(m);
        }
        // All three conditions count: the script can be used up while Shift is still held, and
        // Shift also reads as up before the line is played. The 50 rounds end the loop if that
        // state never comes.
        if (headless::scriptLinesLeft() == 0 && !keyDown(VK_SHIFT) && sawShiftDuringKey) break;
        waitMessage();
    }
    EXPECT_TRUE(sawShiftDuringKey);
    EXPECT_FALSE(keyDown(VK_SHIFT));
}

TEST(Headless, SoundBlocksPlayOnTheVirtualClock) {
    Window w = createWindow("t", 400, 300, recordProc);
    WaveFormat f{1, 1, 11025, 11025, 1, 8};
    WaveOut dev = 0;
    ASSERT_EQ(waveOutOpen(dev, f, w), 0);
    // At 11025 bytes per second this block lasts 1000 ms. The buffer and its header belong to the
    // test and must stay alive until MM_WOM_DONE hands them back.
    std::vector<std::uint8_t> data(11025, 0x80);
    WaveHeader h{data.data(), 11025, 1, 0};
    ASSERT_EQ(waveOutPrepareHeader(dev, &h), 0);
    ASSERT_EQ(waveOutWrite(dev, &h), 0);
    EXPECT_EQ(waveOutClose(dev), WAVERR_STILLPLAYING);
    std::uint64_t before = tickMs();
    seen.clear();
    pumpUntil(MM_WOM_DONE);
    EXPECT_EQ(tickMs() - before, 1000u);  // one second of sound, no real time
    EXPECT_EQ(seen.back().lParam, reinterpret_cast<LParam>(&h));
    EXPECT_EQ(waveOutUnprepareHeader(dev, &h), 0);
    EXPECT_EQ(waveOutClose(dev), 0);
    EXPECT_EQ(headless::soundLog(), std::vector<std::string>{"11025 8 1 11025"});
    WaveFormat bad{1, 0, 0, 0, 0, 8};
    EXPECT_EQ(waveOutOpen(dev, bad, w), WAVERR_BADFORMAT);
}

TEST(Headless, TimedLinesCutIntoSound) {
    Window w = createWindow("t", 400, 300, recordProc);
    showWindow(w, false);
    WaveFormat f{1, 1, 11025, 11025, 1, 8};
    WaveOut dev = 0;
    ASSERT_EQ(waveOutOpen(dev, f, w), 0);
    std::vector<std::uint8_t> data(11025, 0x80);
    WaveHeader h{data.data(), 11025, 1, 0};
    waveOutPrepareHeader(dev, &h);
    std::uint64_t start = headless::nowMicros();
    // The sound alone would run for 1,000,000 microseconds, so the clock has to stop at 300,000,
    // inside the block, for the key.
    headless::addScript("after 300 key Esc\n");
    waveOutWrite(dev, &h);
    seen.clear();
    pumpUntil(WM_KEYDOWN);
    EXPECT_EQ(headless::nowMicros() - start, 300000u);
    // About 700 ms of the block remain; reset ends it early, and the close returns 0 once the
    // block is back.
    EXPECT_EQ(waveOutReset(dev), 0);
    pumpUntil(MM_WOM_DONE);
    EXPECT_EQ(waveOutClose(dev), 0);
}

TEST(Headless, UsedUpScriptAsksToClose) {
    seen.clear();
    Window w = createWindow("t", 400, 300, recordProc);
    showWindow(w, false);
    pumpUntil(WM_CLOSE);
    EXPECT_EQ(seen.back().window, w);
}

TEST(Headless, ClockStartsAtTheGivenTime) {
    ::setenv("AURIVA_CLOCK", "2026-12-18T23:59:59", 1);
    LocalTime t = localTime();
    EXPECT_EQ(t.year, 2026);
    EXPECT_EQ(t.weekday, 5);  // a Friday
    // From 23:59:59, 1.5 s leads to 00:00:00.500, carrying through minute, hour and day.
    sleepMs(1500);
    t = localTime();
    EXPECT_EQ(t.day, 19);
    EXPECT_EQ(t.hour, 0);
    EXPECT_EQ(t.second, 0);
    EXPECT_EQ(t.millisecond, 500);
}

TEST(Headless, ResetStartsAFreshBackendFromTheEnvironment) {
    // What a run leaves behind: a window, sound, drawing, time gone by, script left.
    Window w = createWindow("t", 400, 300, recordProc);
    showWindow(w, false);
    beep();
    sleepMs(500);
    headless::addScript("key F5\n");
    const auto dir = std::filesystem::temp_directory_path() / ("auriva-reset-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The temporary stream is destroyed at the end of this statement, so the file is written and
    // closed before reset reads it.
    std::ofstream(dir / "keys.txt") << "key Esc\n";
    ::setenv("AURIVA_KEYS", (dir / "keys.txt").c_str(), 1);

    platform::reset();
    EXPECT_EQ(headless::nowMicros(), 0u);
    EXPECT_TRUE(headless::soundLog().empty());
    EXPECT_TRUE(headless::drawLog().empty());
    EXPECT_EQ(headless::scriptLinesLeft(), 1u);  // the file's line, not the one added before
    EXPECT_EQ(windowTitle(w), "");

    seen.clear();
    Window again = createWindow("t", 400, 300, recordProc);
    EXPECT_EQ(again, w);  // numbered as at start
    showWindow(again, false);
    pumpUntil(WM_KEYDOWN);
    EXPECT_EQ(seen.back().wParam, WParam(VK_ESCAPE));
    std::filesystem::remove_all(dir);
}

// A program that runs long with the backend as a library keeps only the
// newest entries of each log, however much it draws and sounds.
TEST(Headless, EachLogKeepsItsNewestHundredThousandEntries) {
    Window w = createWindow("t", 400, 300, recordProc);
    const int extra = 7;
    // Each rectangle's left edge is its running number. With i going from 0 to logLimit + 6, the
    // seven oldest fills drop out and the front entry is the one for i = 7.
    for (int i = 0; i < int(headless::logLimit) + extra; ++i) fillRect(w, Rect{i, 0, i + 1, 1}, Rgb{});
    for (int i = 0; i < int(headless::logLimit) + extra; ++i) beep();
    auto draw = headless::drawLog();
    ASSERT_EQ(draw.size(), headless::logLimit);
    EXPECT_EQ(draw.front(), "fill " + std::to_string(extra) + " 0 " + std::to_string(extra + 1) + " 1 000000");
    EXPECT_EQ(draw.back(), "fill " + std::to_string(headless::logLimit + extra - 1) + " 0 " +
                               std::to_string(headless::logLimit + extra) + " 1 000000");
    EXPECT_EQ(headless::soundLog().size(), headless::logLimit);
}
