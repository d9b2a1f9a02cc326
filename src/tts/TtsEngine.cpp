#include "TtsEngine.hpp"

#include "TtsOutput.hpp"
#include "sound/auwav.hpp"
#include "mbrola.hpp"
#include "minireg.hpp"
#include "platform/ModuleState.hpp"
#include "platform/Platform.hpp"
#include "uttsInic.hpp"
#include "uttsPortug.hpp"
#include "uttsPreproc.hpp"
#include "uttsProsodia.hpp"

#include <cstdlib>
#include <cstring>

namespace TtsEngine {

namespace {

struct State {
    std::string outputName;
    bool toFile = false;
    char lastError[256] = {};
    double pitchFactor = 1.0, durationFactor = 1.0;
};

State& state() { return platform::moduleState<State>(reset); }

void setLastError(const char* text) {
    auto& buf = state().lastError;
    std::strncpy(buf, text, sizeof buf - 1);
    buf[sizeof buf - 1] = 0;
}

std::string orDefault(const std::string& value, const char* fallback) { return value.empty() ? fallback : value; }

}  // namespace

void TtsSetOutputFile(const std::string& name) { state().outputName = name; }

std::optional<std::string> LoadTables(const std::string& rulesFile, const std::string& exceptionsFile,
                                      const std::string& abbreviationsFile, const std::string& prosodyFile,
                                      const std::string& diphonesFile) {
    uttsInic::FreeRules();
    uttsProsodia::FreeDiphoneList();
    if (!uttsInic::LoadLexicon(rulesFile, exceptionsFile)) return "Erro na base de dados de portugu\xEAs";
    if (!uttsPreproc::LoadAbbreviations(abbreviationsFile)) return "Erro no arquivo de abreviaturas";
    if (!uttsProsodia::LoadProsody(prosodyFile) || !uttsProsodia::LoadDiphoneList(diphonesFile))
        return "Erro no arquivo de pros\xF3" "dia";
    return std::nullopt;
}

namespace {

// The front end's stages after the normaliser.
std::vector<std::string> NormalizedToLines(const std::string& normalized, double pitchFactor, double durationFactor) {
    const auto tokens = uttsProsodia::Tokenize(normalized);
    const auto patterns = uttsProsodia::AssignPatterns(tokens);
    const auto phonemes = uttsPortug::Transcribe(patterns);
    return uttsProsodia::TimeAndPitch(phonemes, pitchFactor, durationFactor);
}

// Milliseconds of speech the lines hold (the number after each phoneme).
double LinesMs(const std::vector<std::string>& lines) {
    double ms = 0;
    for (const auto& l : lines)
        if (!l.empty() && l[0] != ';') {
            const auto blank = l.find(' ');
            if (blank != std::string::npos) ms += std::atof(l.c_str() + blank + 1);
        }
    return ms;
}

// Enough sound for the player's first half-second image and the phoneme the
// synthesizer holds back after it.
constexpr double kHeadMs = 700;
constexpr int kHeadSentences = 3;

// Where a sentence of the normalised text ends (after its . ! or ?, before
// a blank), not inside "...".
std::vector<std::size_t> SentenceEnds(const std::string& t) {
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i + 1 < t.size() && ends.size() < std::size_t(kHeadSentences); ++i) {
        const char c = t[i];
        if ((c == '.' || c == '!' || c == '?') && t[i + 1] == ' ' && (i == 0 || t[i - 1] != '.')) ends.push_back(i + 1);
    }
    return ends;
}

}  // namespace

std::vector<std::string> TextToLines(const std::string& text, double pitchFactor, double durationFactor) {
    return NormalizedToLines(uttsPreproc::NormalizeText(text), pitchFactor, durationFactor);
}

bool TtsInitialize(const std::string& database, const std::string& rulesFile, const std::string& exceptionsFile,
                   const std::string& abbreviationsFile, const std::string& prosodyFile,
                   const std::string& diphonesFile) {
    State& e = state();
    if (!mbrola::LoadMbrola()) return false;

    std::string db = orDefault(database, "br4");
    const std::string rules = orDefault(rulesFile, "portug.nrl");
    const std::string exceptions = orDefault(exceptionsFile, "portug.exc");
    const std::string abbreviations = orDefault(abbreviationsFile, "portug.abr");
    const std::string prosody = orDefault(prosodyFile, "portug.pro");
    const std::string diphones = orDefault(diphonesFile, "portug.dfn");

    // An installed voice is known by its name; the registry gives its file.
    std::string registered;
    if (minireg::RegReadString(platform::HKEY_LOCAL_MACHINE, minireg::kMbrolaDatabasesKey + db + "\\", registered))
        db = registered.empty() ? "c:\\orafon\\zanfotts\\br4" : registered;

    if (mbrola::init_MBR(platform::hostPath(db).c_str()) < 0) {
        mbrola::UnloadMbrola();
        return false;
    }
    mbrola::setNoError_MBR(1);

    if (const auto failure = LoadTables(rules, exceptions, abbreviations, prosody, diphones)) {
        setLastError(failure->c_str());
        return false;
    }

    if (e.outputName.empty()) {
        // A file still open from an earlier start keeps what it was given.
        TtsOutput::FinishOutputFile();
        e.toFile = false;
        return true;
    }
    switch (TtsOutput::CreateOutputFile(e.outputName)) {
    case 0:
        e.toFile = true;
        return true;
    case 2:
        setLastError("Arquivo de sa\xED" "da n\xE3o pode ser criado");
        e.toFile = false;
        return false;
    default:
        e.toFile = false;
        return false;
    }
}

void TtsSetFactors(double pitch, double duration) {
    state().pitchFactor = pitch;
    state().durationFactor = duration;
}

bool TtsSpeak(const std::string& text) {
    State& e = state();
    if (uttsPreproc::trim(text).empty()) return true;
    // Speaking before a successful start would call into no library.
    if (!mbrola::MbrolaLoaded()) return false;
    const double pitch = e.pitchFactor, duration = e.durationFactor;
    const std::string normalized = uttsPreproc::NormalizeText(text);
    // The first sentences go to the synthesizer before the rest of a long text
    // has passed the front end. What is spoken is still the whole text's own
    // lines: the head stands for them only as far as they agree, and the
    // rest follows from where it stopped.
    const std::string carried = uttsProsodia::CarriedPhoneme();
    std::vector<std::string> head;
    for (std::size_t end : SentenceEnds(normalized)) {
        uttsProsodia::SetCarriedPhoneme(carried);
        head = NormalizedToLines(normalized.substr(0, end), pitch, duration);
        // Its last line closes the text, which the whole text does later.
        if (!head.empty()) head.pop_back();
        if (LinesMs(head) >= kHeadMs) break;
        head.clear();
    }
    int step = head.empty() ? 1 : 0;
    return TtsOutput::SpeakLines(
        [&](std::vector<std::string>& piece) {
            if (step++ == 0) {
                piece = head;
                return true;
            }
            uttsProsodia::SetCarriedPhoneme(carried);
            piece = NormalizedToLines(normalized, pitch, duration);
            if (!head.empty()) {
                // The head agrees with the start of the whole text but for an
                // unusual prosody table; then its own lines stand for that part.
                piece.erase(piece.begin(), piece.begin() + std::ptrdiff_t(std::min(head.size(), piece.size())));
            }
            return false;
        },
        e.toFile);
}

void TtsStop() {
    if (!state().toFile) auwav::waveStop();
}

bool TtsIsBusy() {
    if (state().toFile) return false;
    return auwav::waveIsPlaying();
}

void TtsClose() {
    State& e = state();
    if (e.toFile) TtsOutput::FinishOutputFile();
    e.toFile = false;
    uttsInic::FreeRules();
    uttsProsodia::FreeDiphoneList();
    if (mbrola::MbrolaLoaded()) {
        mbrola::close_MBR();
        mbrola::UnloadMbrola();
    }
}

const char* TtsLastError() { return state().lastError; }

void reset() { platform::renewState<State>(); }

double pitchFactor() { return state().pitchFactor; }
double durationFactor() { return state().durationFactor; }
bool writingToFile() { return state().toFile; }

}  // namespace TtsEngine
