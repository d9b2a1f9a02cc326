// The bridge the dispatcher calls: its settings, the registry defaults, the
// factors, the wake-up message and a key cutting speech short.
#include "EngineFixture.hpp"

#include "console/AuCrt.hpp"
#include "sound/auwav.hpp"
#include "speech/SynthDispatcher.hpp"
#include "tts/TtsEngine.hpp"
#include "tts/ZanfoBridge.hpp"
#include "tts/mbrola.hpp"

using namespace enginetest;

namespace {

// Accents are single-byte escapes, since the text goes to ZanfoSpeak without conversion. It has to
// stay long enough to play for over a second after the call returns, which the key test asserts.
const std::string kLong =
    "O gerador de p\xE1ginas l\xEA a descri\xE7\xE3o da p\xE1gina, pergunta o nome do arquivo e escreve a "
    "p\xE1gina com o modelo escolhido.";

class Bridge : public EngineTest {
protected:
    // Asks the library itself, so the answer is the voice really loaded and not the one
    // configured. The zeroed buffer reads as empty if nothing is written.
    std::string loadedVoiceName() {
        char name[64] = {};
        mbrola::getDatabaseInfo_MBR(name, sizeof name, 0);
        return name;
    }
    // Empties the whole queue instead of stopping at the first hit, so the next call sees only
    // messages posted in between. Other messages are lost too.
    bool wakeQueued() {
        platform::Message m;
        bool found = false;
        while (platform::peekMessage(m))
            if (m.message == platform::WM_SYNTHWAKE) found = true;
        return found;
    }
};

TEST_F(Bridge, DirWithoutFinalBackslashGetsOne) {
    zanfoSettings("MBROLA_DB=" + voiceFile() + "\nDIR=" + zanfoData() + "\n");
    EXPECT_TRUE(ZanfoBridge::ZanfoStart(0, 0, 0, ""));
    EXPECT_EQ(ZanfoBridge::dataFolderSetting(), zanfoData() + "\\");
    // No BASE line was written, so this is the default name of the data files.
    EXPECT_EQ(ZanfoBridge::baseSetting(), "portug");
    ZanfoBridge::ZanfoClose();
}

TEST_F(Bridge, ABaseOfItsOwnNamesTheFiles) {
    const fs::path copy = installCopy("outra", "nv1");
    // After the renaming no portug file is left in this folder, so the start can succeed only by
    // using BASE.
    for (const char* ext : {".nrl", ".exc", ".abr", ".pro", ".dfn"})
        fs::rename(copy / (std::string("portug") + ext), copy / (std::string("meu") + ext));
    zanfoSettings("MBROLA_DB=" + voiceFile() + "\nDIR=" + copy.string() + "\nBASE=meu\n");
    EXPECT_TRUE(ZanfoBridge::ZanfoStart(0, 0, 0, ""));
    ZanfoBridge::ZanfoClose();
}

TEST_F(Bridge, TheDefaultVoiceNameReachesTheSynthesizerAsItStandsWithoutARegistryEntry) {
    // Leaving out MBROLA_DB makes the bridge use its default voice name, br4.
    zanfoSettings("DIR=" + zanfoData() + "\\\n");
    registry("");
    // Relative to the current folder, as the library sees it.
    fs::copy_file(voiceFile(), dir / "br4");
    // The current folder belongs to the whole process and must be put back at the end. The checks
    // in between are EXPECT, not ASSERT, so that a failure cannot skip that.
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    EXPECT_TRUE(ZanfoBridge::ZanfoStart(0, 0, 0, ""));
    EXPECT_EQ(ZanfoBridge::databaseSetting(), "br4");
    ZanfoBridge::ZanfoClose();
    // With the file gone the same start must fail, which proves that the earlier one really used
    // it.
    fs::remove(dir / "br4");
    EXPECT_FALSE(ZanfoBridge::ZanfoStart(0, 0, 0, ""));
    fs::current_path(before);
}

TEST_F(Bridge, TheDefaultVoiceNameIsLookedUpInTheRegistry) {
    zanfoSettings("DIR=" + zanfoData() + "\\\n");
    // The registered name is BR4 while the default is br4, and the entry is still found. Its
    // default value holds the path of the voice.
    registry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\TCTS\\Mbrola\\databases\\BR4]\n@=\"" + voiceFile() + "\"\n");
    ASSERT_TRUE(ZanfoBridge::ZanfoStart(0, 0, 0, ""));
    EXPECT_EQ(loadedVoiceName(), "nv1");
    ZanfoBridge::ZanfoClose();
}

TEST_F(Bridge, WithoutDirTheFilesAreBesideTheRegisteredVoice) {
    const fs::path copy = installCopy("vozes", "br4");
    zanfoSettings("");
    registry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\TCTS\\Mbrola\\databases\\BR4]\n@=\"" + (copy / "br4").string() + "\"\n");
    EXPECT_TRUE(ZanfoBridge::ZanfoStart(0, 0, 0, ""));
    // Joining an empty name leaves the final slash, which the setting has too because file names
    // are appended to it.
    EXPECT_EQ(ZanfoBridge::dataFolderSetting(), (copy / "").string());
    ZanfoBridge::ZanfoClose();
}

TEST_F(Bridge, WithoutDirOrRegistryTheInstallationsFolderIsUsed) {
    zanfoSettings("MBROLA_DB=" + voiceFile() + "\n");
    registry("");
    // The start succeeds, so this folder must lead to the data files although it is written in the
    // old style.
    EXPECT_TRUE(ZanfoBridge::ZanfoStart(0, 0, 0, ""));
    EXPECT_EQ(ZanfoBridge::dataFolderSetting(), "\\orafon\\zanfotts\\");
    ZanfoBridge::ZanfoClose();
}

TEST_F(Bridge, AnEmptyRegisteredPathMeansTheOldInstallationsVoice) {
    // c:\orafon leads into the data folder, here one of the test's.
    const fs::path home = dir / "casa";
    // The voice must be called br4 and lie in zanfotts below the home folder. DIR still points at
    // the authored files, so only the voice is taken from here.
    installCopy("casa/zanfotts", "br4");
    setEnv("AURIVA_HOME", home.string());
    zanfoSettings("MBROLA_DB=velha\nDIR=" + zanfoData() + "\n");
    registry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\TCTS\\Mbrola\\databases\\velha]\n@=\"\"\n");
    EXPECT_TRUE(ZanfoBridge::ZanfoStart(0, 0, 0, ""));
    ZanfoBridge::ZanfoClose();
}

TEST_F(Bridge, FactorsFromSpeedAndPitchWhateverTheStart) {
    struct Case {
        int speed, pitch;
        double pitchFactor, durationFactor;
    } cases[] = {{0, 0, 1.0, 0.8}, {3, 11, 2.0, 0.6}, {-3, -11, 0.0, 1.0}, {10, 0, 1.0, 0.8 - 10 / 15.0}};
    for (const auto& c : cases) {
        // Each round starts over a bridge that is still open; the single close after the loop is
        // enough.
        EXPECT_TRUE(ZanfoBridge::ZanfoStart(0, c.speed, c.pitch, ""));
        EXPECT_DOUBLE_EQ(TtsEngine::pitchFactor(), c.pitchFactor) << c.pitch;
        EXPECT_DOUBLE_EQ(TtsEngine::durationFactor(), c.durationFactor) << c.speed;
    }
    ZanfoBridge::ZanfoClose();
}

TEST_F(Bridge, FactorsAreSetEvenWhenTheStartFails) {
    // The voice does not exist, so the start fails, yet the factors for speed 0 and pitch 0 must
    // be in place.
    zanfoSettings("MBROLA_DB=" + (dir / "nenhuma").string() + "\n");
    EXPECT_FALSE(ZanfoBridge::ZanfoStart(0, 0, 0, ""));
    EXPECT_DOUBLE_EQ(TtsEngine::pitchFactor(), 1.0);
    EXPECT_DOUBLE_EQ(TtsEngine::durationFactor(), 0.8);
}

TEST_F(Bridge, SpeedShortensTheSpeech) {
    // Speaking into a WAV file measures length without playing anything. The close comes before
    // the size is read so that the file is finished, and 44 bytes of header are taken off. The
    // lambda returns a value, so ASSERT could not be used in it.
    auto spokenBytes = [&](int speed) {
        const fs::path wav = dir / ("v" + std::to_string(speed) + ".wav");
        EXPECT_TRUE(ZanfoBridge::ZanfoStart(0, speed, 0, wav.string()));
        ZanfoBridge::ZanfoSpeak(kLong);
        ZanfoBridge::ZanfoClose();
        return fs::file_size(wav) - 44;
    };
    const double slow = double(spokenBytes(-3)), fast = double(spokenBytes(3));
    // Durations scale by 0.6 / 1.0; pauses of their own keep it from being exact.
    EXPECT_NEAR(fast / slow, 0.6, 0.1);
}

TEST_F(Bridge, SpeaksAndWakesTheWaitingLoop) {
    AuCrt::initialize();
    ASSERT_TRUE(ZanfoBridge::ZanfoStart(0, 0, 0, ""));
    // Throws away whatever the start left in the queue, so the next check sees only what speaking
    // posted.
    wakeQueued();
    ZanfoBridge::ZanfoSpeak(kLong);
    EXPECT_TRUE(wakeQueued());
    EXPECT_FALSE(blocks(platform::headless::soundLog()).empty());
    // The busy test posts a wake-up of its own, and so does the stop below; the queue was emptied
    // before each.
    EXPECT_TRUE(ZanfoBridge::ZanfoIsBusy());
    EXPECT_TRUE(wakeQueued());
    ZanfoBridge::ZanfoStop();
    EXPECT_TRUE(wakeQueued());
    EXPECT_FALSE(ZanfoBridge::ZanfoIsBusy());
    ZanfoBridge::ZanfoClose();
}

TEST_F(Bridge, AKeyStopsTheSpeechAtTheNextBusyTestAndStaysQueued) {
    AuCrt::initialize();
    ASSERT_TRUE(ZanfoBridge::ZanfoStart(0, 0, 0, ""));
    ZanfoBridge::ZanfoSpeak(kLong);
    std::uint32_t bytes = 0;
    for (const auto& b : blocks(platform::headless::soundLog())) bytes += b.bytes;
    const std::uint64_t spokenAt = platform::headless::nowMicros() / 1000;
    // At 16000 samples of two bytes a second, one millisecond is 32 bytes.
    const std::uint64_t endsAt = bytes / 32;  // ms of sound from the start
    ASSERT_GT(endsAt, spokenAt + 1000) << "the speech still plays after it was handed over";
    // Script times count from the start of the simulated clock, so the key's 200 ms are added to
    // the time already reached.
    const std::uint64_t keyAt = spokenAt + 200;
    platform::headless::addScript("after " + std::to_string(keyAt) + " key a\n");
    while (ZanfoBridge::ZanfoIsBusy()) AuCrt::pause(20);
    const std::uint64_t stoppedAt = platform::headless::nowMicros() / 1000;
    EXPECT_GE(stoppedAt, keyAt);
    // The loop polls every 20 ms, so 100 ms leaves room for a few rounds but not for the rest of
    // the speech.
    EXPECT_LT(stoppedAt, keyAt + 100);
    EXPECT_FALSE(auwav::deviceOpen());
    EXPECT_EQ(auwav::pendingBlocks(), 0);
    // The key only cuts the speech short; it must still be there for the program to read.
    ASSERT_TRUE(AuCrt::keyWaiting());
    EXPECT_EQ(AuCrt::readKeyCode(), 'a');
    ZanfoBridge::ZanfoClose();
}

TEST_F(Bridge, AKeyDuringALongTextSilencesTheRestOfIt) {
    AuCrt::initialize();
    ASSERT_TRUE(ZanfoBridge::ZanfoStart(0, 0, 0, ""));
    // Scheduled before the call, so the key arrives while ZanfoSpeak is still handing over blocks.
    platform::headless::addScript("after 1000 key a\n");
    ZanfoBridge::ZanfoSpeak(kLong + " " + kLong + " " + kLong + " " + kLong + " " + kLong);
    std::uint32_t bytes = 0;
    for (const auto& b : blocks(platform::headless::soundLog())) bytes += b.bytes;
    // What was queued by the time of the key: one second played, four blocks waiting.
    EXPECT_LT(bytes, 32u * (1000 + 4 * 500));
    // The clock shows that ZanfoSpeak returned soon after the key at 1000 ms instead of working
    // through all five copies.
    EXPECT_LT(platform::headless::nowMicros() / 1000, 1100u);
    EXPECT_FALSE(ZanfoBridge::ZanfoIsBusy());
    EXPECT_TRUE(AuCrt::keyWaiting());
    ZanfoBridge::ZanfoClose();
}

TEST_F(Bridge, CloseWaitsForTheSpeechToEnd) {
    AuCrt::initialize();
    ASSERT_TRUE(ZanfoBridge::ZanfoStart(0, 0, 0, ""));
    ZanfoBridge::ZanfoSpeak(kLong);
    std::uint32_t bytes = 0;
    for (const auto& b : blocks(platform::headless::soundLog())) bytes += b.bytes;
    ZanfoBridge::ZanfoClose();
    // The close returns no earlier than the sound's full length, at 32 bytes a millisecond, and
    // only then is the library gone.
    EXPECT_GE(platform::headless::nowMicros() / 1000, bytes / 32);
    EXPECT_FALSE(mbrola::MbrolaLoaded());
}

TEST_F(Bridge, TheDispatchersKindThreeIsTheBuiltInVoice) {
    AuCrt::initialize();
    // The client has to be registered under 3 before synthStart is asked for that kind.
    SynthDispatcher::setClient(3, &ZanfoBridge::client());
    ASSERT_TRUE(SynthDispatcher::synthStart(0, 0, 0, 3, ""));
    SynthDispatcher::synthSpeak(kLong);
    auto played = blocks(platform::headless::soundLog());
    ASSERT_FALSE(played.empty());
    for (const auto& b : played) EXPECT_EQ(b.format, "16000 16 1");
    EXPECT_TRUE(SynthDispatcher::synthIsSpeaking(false));
    SynthDispatcher::synthStop();
    EXPECT_FALSE(SynthDispatcher::synthIsSpeaking(false));
    // Shutting down through the dispatcher must reach the bridge's close, which unloads the
    // library.
    SynthDispatcher::synthShutdown();
    EXPECT_FALSE(mbrola::MbrolaLoaded());
}

}  // namespace
