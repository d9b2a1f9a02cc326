/*
 * Fits the built-in voice to the dispatcher's client contract. The first start reads the settings
 * and keeps them until reset(); each start builds the table file names from them and turns speed
 * and pitch into factors for TtsEngine. Speaking, stopping and asking whether it is busy each post
 * a wake message to the window.
 */
#include "ZanfoBridge.hpp"

#include "TtsEngine.hpp"
#include "console/AuCrt.hpp"
#include "minireg.hpp"
#include "platform/base/ModuleState.hpp"
#include "platform/desktop/Platform.hpp"
#include "sound/Settings.hpp"

namespace ZanfoBridge {

namespace {

struct State {
    bool read = false;
    std::string database, dir, base;
};

State& state() { return platform::moduleState<State>(reset); }

void wake() { platform::postMessage(AuCrt::windowHandle(), platform::WM_SYNTHWAKE, 0, 0); }

}  // namespace

void initialize() {
    State& b = state();
    // Settings changed later are not seen until reset() clears this flag.
    if (b.read) return;
    b.read = true;
    b.database = Settings::readIniValue("ZANFOTTS", "MBROLA_DB");
    b.dir = Settings::readIniValue("ZANFOTTS", "DIR");
    b.base = Settings::readIniValue("ZANFOTTS", "BASE");
    if (b.database.empty()) b.database = "br4";
    if (b.dir.empty()) {
        // The data files live beside the installed voice file, whose name
        // has three characters.
        std::string voiceFile;
        // Cutting three characters turns "c:\voices\br4" into "c:\voices\". A name of three or
        // fewer leaves the folder empty, which becomes "\" below.
        if (minireg::RegReadString(platform::HKEY_LOCAL_MACHINE, std::string(minireg::kMbrolaDatabasesKey) + "BR4\\",
                                   voiceFile))
            b.dir = voiceFile.size() > 3 ? voiceFile.substr(0, voiceFile.size() - 3) : std::string();
        else
            b.dir = "\\orafon\\zanfotts\\";
    }
    // A folder named the host's way may end in "/" already.
    if (b.dir.empty() || (b.dir.back() != '\\' && b.dir.back() != '/')) b.dir += '\\';
    if (b.base.empty()) b.base = "portug";
}

// Pitch 0 gives 1.0 and 11 gives 2.0; -11 would give 0.
double pitchFactorOf(double pitch) { return (pitch + 11) / 11.0; }
// A higher speed shortens the phonemes: 0 gives 0.8, 3 gives 0.6, and 12 would reach 0.
double durationFactorOf(double speed) { return 0.8 - speed / 15.0; }

bool ZanfoStart(std::int32_t voice, std::int32_t speed, std::int32_t pitch, const std::string& outputFile) {
    initialize();
    const State& b = state();
    const std::string stem = b.dir + b.base;
    // Has to precede TtsInitialize, which decides there between playing and writing to the file.
    TtsEngine::TtsSetOutputFile(outputFile);
    const bool ready = TtsEngine::TtsInitialize(b.database, stem + ".nrl", stem + ".exc", stem + ".abr",
                                                stem + ".pro", stem + ".dfn");
    TtsEngine::TtsSetFactors(pitchFactorOf(pitch), durationFactorOf(speed));
    return ready;
}

void ZanfoSpeak(const std::string& text) {
    TtsEngine::TtsSpeak(text);
    wake();
}

// More than a query: a waiting key stops the speech and makes the answer false.
bool ZanfoIsBusy() {
    bool busy = TtsEngine::TtsIsBusy();
    if (AuCrt::keyWaiting()) {
        ZanfoStop();
        busy = false;
    }
    wake();
    return busy;
}

void ZanfoStop() {
    TtsEngine::TtsStop();
    wake();
}

// Lets the speech finish before the library is released. A key press cuts the wait short through
// ZanfoIsBusy, and output to a file never counts as busy.
void ZanfoClose() {
    while (ZanfoIsBusy()) AuCrt::pause(500);
    ZanfoStop();
    TtsEngine::TtsClose();
}

const std::string& databaseSetting() { return state().database; }
const std::string& dataFolderSetting() { return state().dir; }
const std::string& baseSetting() { return state().base; }

void reset() { platform::renewState<State>(); }

// The table is static, so the reference stays valid. The text-only flag is ignored.
const SynthDispatcher::Client& client() {
    static constexpr SynthDispatcher::Client kClient = {ZanfoStart, ZanfoSpeak, [](bool) { return ZanfoIsBusy(); },
                                                        ZanfoStop, ZanfoClose};
    return kClient;
}

}  // namespace ZanfoBridge
