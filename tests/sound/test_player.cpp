/*
 * Plays buffers, wave images and files through auwav on the headless platform and checks what
 * reached the device, what is still queued and what is returned: 0 for a sound played or cut by a
 * key, -1 for a file that cannot be opened, or the device's own error code. Elapsed times can be
 * compared exactly because nowMs reads the headless clock. Scripted keys and device errors are set
 * up before the play call, which may not return until the sound is over or cut.
 */
#include "SoundFixture.hpp"
#include "sound/auwav.hpp"

using namespace soundtest;

class Player : public SoundTest {};

TEST_F(Player, AKeyWaitingMeansTheFileIsNotEvenOpened) {
    typeAhead("x");
    EXPECT_EQ(auwav::wavePlayFile(path("missing.wav")), 0);  // not -1: never opened
    EXPECT_TRUE(soundLog().empty());
    ASSERT_TRUE(AuCrt::keyWaiting());
    EXPECT_EQ(AuCrt::readKeyCode(), 'x');
}

TEST_F(Player, AKeyCutsALongSoundAndStaysQueued) {
    // 27 seconds of sound in eight blocks; at most four are ever queued.
    const std::string file = write("long.wav", wave(11025, 8, 1, Bytes(8 * 37000, 0x90)));
    // Scripted ahead because wavePlayFile does not come back until the key, 300 ms in, cuts the
    // sound.
    platform::headless::addScript("after 300 key Esc\n");
    const auto start = nowMs();
    EXPECT_EQ(auwav::wavePlayFile(file), 0);
    EXPECT_LT(nowMs() - start, 400u);
    EXPECT_LE(soundLog().size(), 4u);
    EXPECT_FALSE(auwav::deviceOpen());
    EXPECT_EQ(auwav::pendingBlocks(), 0);
    ASSERT_TRUE(AuCrt::keyWaiting());
    EXPECT_EQ(AuCrt::readKeyCode(), 27);
}

TEST_F(Player, SameFormatReusesTheDeviceAndAnotherWaitsForTheEnd) {
    Bytes a = wave(11025, 8, 1, Bytes(11025, 0x90));  // one second
    Bytes b = wave(11025, 8, 1, Bytes(5513, 0x90));   // half a second
    Bytes c = wave(22050, 8, 1, Bytes(300, 0x90));
    const auto start = nowMs();
    auwav::wavePlayImage(a.data());
    auwav::wavePlayImage(b.data());
    EXPECT_EQ(nowMs() - start, 0u);  // both queued at once on the open device
    EXPECT_TRUE(auwav::deviceOpen());
    EXPECT_EQ(auwav::pendingBlocks(), 2);
    auwav::wavePlayImage(c.data());
    // 16538 bytes at 11025 a second last just over 1500 ms. A new format needs the device opened
    // anew, so the call waits for both blocks to end.
    EXPECT_GE(nowMs() - start, 1500u);  // the first two had to end
    EXPECT_EQ(soundLog(), (std::vector<std::string>{"11025 8 1 11025", "11025 8 1 5513", "22050 8 1 300"}));
    while (auwav::waveIsPlaying()) platform::waitMessage();
    EXPECT_FALSE(auwav::deviceOpen());  // closed once a poll finds it finished
}

TEST_F(Player, DeviceErrorsAreReturnedAndNothingPlays) {
    std::uint8_t data[300] = {};
    platform::headless::setWaveOpenResult(platform::MMSYSERR_NODRIVER);
    EXPECT_EQ(auwav::wavePlayBuffer(data, sizeof data, 11025, 8, 1), platform::MMSYSERR_NODRIVER);
    EXPECT_EQ(auwav::wavePlayFile(write("a.wav", wave(11025, 8, 1, ramp(300)))), platform::MMSYSERR_NODRIVER);
    EXPECT_FALSE(auwav::waveIsPlaying());
    platform::headless::setWaveOpenResult(0);
    EXPECT_EQ(auwav::wavePlayBuffer(data, sizeof data, 11025, 8, 1), 0);
    EXPECT_EQ(soundLog().size(), 1u);
}

TEST_F(Player, ABusyDeviceIsTriedAHundredTimesTenthsOfASecondApart) {
    std::uint8_t data[300] = {};
    platform::headless::setWaveOpenResult(platform::MMSYSERR_ALLOCATED);
    const auto start = nowMs();
    testing::internal::CaptureStderr();
    EXPECT_EQ(auwav::wavePlayBuffer(data, sizeof data, 11025, 8, 1), platform::MMSYSERR_ALLOCATED);
    // The literal is split before "de" because the hex escape would swallow those letters as
    // further hex digits.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Sem som: o dispositivo de som n\xC3\xA3o p\xC3\xB4" "de ser aberto: est\xC3\xA1 ocupado\n");
    // A hundred tries have 99 gaps of 100 ms; after the last one the player gives up without
    // waiting.
    EXPECT_EQ(nowMs() - start, 9900u);
    EXPECT_TRUE(soundLog().empty());
}

TEST_F(Player, TheFirstSoundThatCannotBePlayedIsShownOnceInTheWindow) {
    std::uint8_t data[300] = {};
    // Leaves the cursor in mid-row, so the message has to start a row of its own.
    AuCrt::writeText("Nome do arquivo: ");
    platform::headless::setWaveOpenResult(platform::MMSYSERR_NODRIVER);
    testing::internal::CaptureStderr();
    EXPECT_EQ(auwav::wavePlayBuffer(data, sizeof data, 11025, 8, 1), platform::MMSYSERR_NODRIVER);
    // A tone and then a file fail on the same device; neither may repeat the message.
    AuCrt::startTone(440);
    EXPECT_EQ(auwav::wavePlayFile(write("a.wav", wave(22050, 16, 1, Bytes(600, 0)))), platform::MMSYSERR_NODRIVER);
    // Standard error names the device and why, once.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Sem som: o dispositivo de som simulado n\xC3\xA3o p\xC3\xB4" "de ser aberto: waveOutOpen responde 6\n");
    // The window holds one byte a character, so the accents are single bytes here and UTF-8 pairs
    // on standard error.
    const std::string line = "Sem som: o dispositivo de \xE1udio n\xE3o p\xF4" "de ser aberto.";
    EXPECT_EQ(AuCrt::rowText(1).substr(0, 17), "Nome do arquivo: ");
    EXPECT_EQ(AuCrt::rowText(2).substr(0, line.size()), line);
    EXPECT_EQ(AuCrt::rowText(3).find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(AuCrt::cursorRow(), 3);
    EXPECT_EQ(AuCrt::cursorColumn(), 1);
}

TEST_F(Player, SoundsThatPlayShowNothing) {
    std::uint8_t data[300] = {};
    testing::internal::CaptureStderr();
    EXPECT_EQ(auwav::wavePlayBuffer(data, sizeof data, 11025, 8, 1), 0);
    AuCrt::writeText("\a");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(AuCrt::cursorRow(), 1);
}

TEST_F(Player, StopSilencesAtOnce) {
    // Three full blocks of 65534 bytes, nearly 18 seconds in all.
    Bytes a = wave(11025, 8, 1, Bytes(3 * 65534, 0x90));
    const auto start = nowMs();
    auwav::wavePlayImage(a.data());
    EXPECT_EQ(auwav::pendingBlocks(), 3);
    auwav::waveStop();
    EXPECT_EQ(auwav::pendingBlocks(), 0);
    EXPECT_FALSE(auwav::deviceOpen());
    // Stopping drops the queued blocks and does not wait for them, so the clock stands still.
    EXPECT_EQ(nowMs() - start, 0u);
    // The player is usable again afterwards.
    auwav::wavePlayImage(a.data());
    // The log counts blocks when they are handed over, so the three that were cut still count.
    EXPECT_EQ(soundLog().size(), 6u);
}

TEST_F(Player, MoreThanFourBlocksWaitForRoom) {
    Bytes a = wave(11025, 8, 1, Bytes(6 * 65534, 0x90));
    const auto start = nowMs();
    auwav::wavePlayImage(a.data());
    // All six have been handed over by the time the call returns, though the queue takes no more
    // than four: the last two were held back until there was room.
    EXPECT_EQ(soundLog().size(), 6u);
    EXPECT_LE(auwav::pendingBlocks(), 4);
    // Two blocks had to finish first: about 5.9 s each.
    EXPECT_GE(nowMs() - start, 2 * 65534 * 1000u / 11025);
}

// What the observer sees is what the device got: the short block padded to
// 256 bytes and ended on the silence level, in the device's format (here
// raised by half by waveFaster).
TEST_F(Player, TheBlockObserverSeesTheBlocksAsSubmitted) {
    std::vector<std::pair<Bytes, std::string>> seen;
    auwav::setBlockObserver([&](const std::uint8_t* d, std::uint32_t n, std::uint32_t rate, std::uint16_t bits,
                                std::uint16_t channels) {
        seen.emplace_back(Bytes(d, d + n),
                          std::to_string(rate) + " " + std::to_string(bits) + " " + std::to_string(channels));
    });
    auwav::waveFaster() = true;
    Bytes data(200, 0x90);
    EXPECT_EQ(auwav::wavePlayBuffer(data.data(), 200, 11025, 8, 1), 0);
    ASSERT_EQ(seen.size(), 1u);
    Bytes want(256, 0x80);
    // Bytes 0 to 198 keep their value; byte 199, the last of the sound, becomes 0x80, and 200 to
    // 255 are padding.
    std::fill(want.begin(), want.begin() + 199, 0x90);
    EXPECT_EQ(seen[0].first, want);
    // 11025 raised by half is 16537.5, cut to a whole number.
    EXPECT_EQ(seen[0].second, "16537 8 1");
}

// Short recordings are read once a run; one rewritten or taken away since is
// played as it is now.
TEST_F(Player, ARecordingRewrittenOrTakenAwayIsPlayedAsItIsNow) {
    const std::string file = write("sinal.wav", wave(11025, 8, 1, ramp(300)));
    EXPECT_EQ(auwav::wavePlayFile(file), 0);
    EXPECT_EQ(auwav::wavePlayFile(file), 0);
    // Rate and length both change, so the log tells a fresh reading from the kept one.
    write("sinal.wav", wave(22050, 8, 1, ramp(500)));
    EXPECT_EQ(auwav::wavePlayFile(file), 0);
    EXPECT_EQ(soundLog(), (std::vector<std::string>{"11025 8 1 300", "11025 8 1 300", "22050 8 1 500"}));
    std::filesystem::remove(file);
    EXPECT_EQ(auwav::wavePlayFile(file), -1);
}
