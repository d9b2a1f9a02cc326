/*
 * These tests write an AURIVA.INI, call SpeechStartup::startSpeech and check what it made of the
 * settings: the speed, the pauses and switches for that speed, the voice, and the choice of an
 * external synthesizer. A fake synthesizer client records the numbers it is started with. Settings
 * have to be written before startSpeech, and tests that start speech more than once call endSpeech
 * before the next start.
 */
#include "SpeakingFixture.hpp"

#include "console/AuCrt.hpp"
#include "platform/base/ModuleState.hpp"
#include "sound/auwav.hpp"
#include "recvoice/DiphoneVoice.hpp"
#include "speaking/SpeechStartup.hpp"
#include "speech/SpeechState.hpp"
#include "speech/SynthDispatcher.hpp"

#include <fstream>
#include <sstream>

namespace {
// What the fake synthesizer was last started with; a fresh record each test.
struct Started {
    std::int32_t voice = -1, rate = -1, pitch = -1;
    int calls = 0;
};
void resetStarted() { platform::renewState<Started>(); }
Started& started() { return platform::moduleState<Started>(resetStarted); }

bool fakeStart(std::int32_t voice, std::int32_t rate, std::int32_t pitch, const std::string&) {
    // The right side is built before the assignment, so the old call count is read before the
    // record is replaced.
    started() = {voice, rate, pitch, started().calls + 1};
    return true;
}
void fakeSpeak(const std::string&) {}
bool fakeBusy(bool) { return false; }
void fakeStop() {}
void fakeShutdown() {}
// The functions are matched to the Client members by position, so their order here matters.
const SynthDispatcher::Client kFake{fakeStart, fakeSpeak, fakeBusy, fakeStop, fakeShutdown};

// A voice database holding one unit of 1000 samples.
void writeVoice(const fixture::fs::path& dir) {
    // One 15 byte index entry: a length byte of 3, the three characters of the name, and at bytes
    // 9 and 10 the sample count, low byte first (1000 is 0xE8, 0x03). The other bytes stay zero.
    std::string ind(15, '\0');
    ind[0] = 3;
    ind.replace(1, 3, "$BA");
    ind[9] = static_cast<char>(1000 & 0xFF);
    ind[10] = static_cast<char>(1000 >> 8);
    std::ofstream(dir / "UM.IND", std::ios::binary) << ind;
    std::ofstream(dir / "UM.DIF", std::ios::binary) << std::string(1000, '\x90');
}
}  // namespace

class SpeechStartupTest : public fixture::Installation {
protected:
    // The base class comes first because it creates the folders and sets AURIVA_WINDIR.
    void SetUp() override {
        Installation::SetUp();
        AuCrt::initialize();
        // The error lines are looked for from the screen's first row.
        AuCrt::clearScreen();
        SpeechStartup::initialize();
    }
    // Settings of this test only (no defaults but the folders).
    void settings(const std::string& extra) {
        // Opening the file drops the settings written by the base class. The extra text continues
        // the TRADUTOR section, so keys placed before its first section header belong there.
        std::ofstream ini(root / "win" / "AURIVA.INI", std::ios::binary);
        ini << "[TRADUTOR]\nDIRLETRAS=" << (root / "letras").string() << "\n"
            << "DIRDIFONES=" << (root / "difones").string() << "\n" << extra;
    }
};

TEST_F(SpeechStartupTest, SpeedComesFromTheSettingsWithinOneToFive) {
    // A null velocidade leaves the key out, and a request of 0 leaves the choice to the settings.
    // Values outside 1 to 5 fall back to 3 and are not clamped: "7" gives 3, and a request of 9
    // gives 3 even though the settings say 4. "2x" counts as 2.
    struct Case {
        const char* velocidade;
        int requested, speed;
    } cases[] = {{nullptr, 0, 3}, {"7", 0, 3}, {"5", 0, 5}, {"2x", 0, 2}, {"4", 9, 3}, {"4", 1, 1}};
    for (auto& c : cases) {
        std::string s = c.velocidade ? std::string("VELOCIDADE=") + c.velocidade + "\n" : "";
        settings(s + "[SINTETIZADOR]\nDIFONES1=VOZ\nDIFONES2=VOZ\nDIFONES3=VOZ\nDIFONES4=VOZ\nDIFONES5=VOZ\n");
        SpeechStartup::startSpeech(c.requested, "");
        EXPECT_EQ(SpeechStartup::currentSpeed(), c.speed) << (c.velocidade ? c.velocidade : "none");
        SpeechStartup::endSpeech();
    }
}

TEST_F(SpeechStartupTest, PerSpeedNumbersAndSwitches) {
    writeVoice(root / "difones");
    // The keys end in the speed they apply to, so starting at speed 3 picks up all of these. The
    // values also cover trailing letters, no number at all and a leading blank.
    settings("[SINTETIZADOR]\nDIFONES3=UM\nCORTEFON3=12x\nPAUSAPONTO3=abc\nPAUSAVIRG3=90\n"
             "PAUSADOISPONTOS3= 75\nRAPIDINHO3=Sim\nCORTAFALA3=nao\n");
    SpeechStartup::startSpeech(3, "msg");
    auto& st = SpeechState::state();
    EXPECT_EQ(st.fullStopPause, 250);  // not a number: the default
    EXPECT_EQ(st.commaPause, 90);
    EXPECT_EQ(st.colonPause, 75);
    EXPECT_TRUE(auwav::waveFaster());
    EXPECT_FALSE(auwav::waveCompress());
    EXPECT_EQ(st.messagesFolder, "msg\\");
    EXPECT_EQ(DiphoneVoice::voiceName(), "UM");
    // CORTEFON without a default: its leading digits, 12 samples cut.
    auwav::waveFaster() = false;
    platform::headless::clearSoundLog();
    DiphoneVoice::speakPhonetic("[ba]", false);
    // The 1000 samples of the unit less the 12 cut, in a single block.
    EXPECT_EQ(blockSizes(), std::vector<std::size_t>{988});
}

TEST_F(SpeechStartupTest, ExternalSynthesizerRateRuleDependsOnTheKind) {
    // The same fake serves both kinds, so the different rates below come from the start-up code
    // alone.
    SynthDispatcher::setClient(5, &kFake);
    SynthDispatcher::setClient(4, &kFake);
    const char* base = "SAPI=Sim\n[SINTETIZADOR]\nDIFONES3=VOZ\n[SERVFALA]\nVOZ=2\nVELOCIDADE=15\nTOM=7\n";
    settings(std::string(base) + "TIPOSAPI=5\n");
    SpeechStartup::startSpeech(3, "");
    // Kind 5 gets rate 0 at speed 3, whatever VELOCIDADE says in SERVFALA; kind 4, further down,
    // gets the 15 from the settings.
    EXPECT_EQ(started().rate, 0);
    EXPECT_EQ(started().voice, 2);
    EXPECT_EQ(started().pitch, 7);
    EXPECT_TRUE(SpeechState::state().synthActive);
    EXPECT_EQ(SpeechState::state().synthKind, 5);
    SpeechStartup::endSpeech();
    EXPECT_FALSE(SpeechState::state().synthActive);
    settings(std::string(base) + "TIPOSAPI=4\n");
    SpeechStartup::startSpeech(3, "");
    EXPECT_EQ(started().rate, 15);
    SpeechStartup::endSpeech();
    settings(std::string("SAPI=Nao\n[SINTETIZADOR]\nDIFONES3=VOZ\n[SERVFALA]\nTIPOSAPI=5\n"));
    // The fake has been started twice by now, so the count is compared with its value before this
    // start. SAPI=Nao must keep it from being called although TIPOSAPI still names a registered
    // kind.
    const int calls = started().calls;
    SpeechStartup::startSpeech(3, "");
    EXPECT_EQ(started().calls, calls);
    EXPECT_FALSE(SpeechState::state().synthActive);
}

TEST_F(SpeechStartupTest, MissingVoiceShowsTwoLinesWaitsForEnterAndEnds) {
    settings("[SINTETIZADOR]\nDIFONES1=VOZ\n");  // nothing for speed 3
    const std::string screen = (root / "screen.txt").string();
    // The statement runs in a child process, so the exit, the environment change and the script
    // don't reach this one. The screen file is how the child's output gets back to be read below.
    EXPECT_EXIT(
        {
            ::setenv("AURIVA_SCREEN", screen.c_str(), 1);
            platform::headless::addScript("text x\nkey Enter\n");
            SpeechStartup::startSpeech(3, "");
        },
        ::testing::ExitedWithCode(1), "");  // a start-up error is a failure
    std::ifstream in(screen);
    std::string row1, row2, row3;
    std::getline(in, row1);
    std::getline(in, row2);
    std::getline(in, row3);
    EXPECT_EQ(row1, "Erro de inicializa\xC3\xA7\xC3\xA3o: 1");
    EXPECT_EQ(row2, "Banco de dados de voz:");  // the dump drops trailing blanks
    // The typed x is echoed on the row after the message, which shows that the program was reading
    // keys before Enter let it end.
    EXPECT_EQ(row3, "x");
}
