#include "TtsEngine.hpp"

#include "TtsOutput.hpp"
#include "sound/auwav.hpp"
#include "mbrola.hpp"
#include "minireg.hpp"
#include "platform/base/ModuleState.hpp"
#include "platform/desktop/Platform.hpp"
#include "uttsInic.hpp"
#include "uttsPortug.hpp"
#include "uttsPreproc.hpp"
#include "uttsProsodia.hpp"

#include <cstdlib>
#include <cstring>

namespace TtsEngine {

namespace {

struct State {
    // The name asked for, read at the next start; toFile is what the current start made of it.
    std::string outputName;
    bool toFile = false;
    char lastError[256] = {};
    double pitchFactor = 1.0, durationFactor = 1.0;
};

State& state() { return platform::moduleState<State>(reset); }

void setLastError(const char* text) {
    auto& buf = state().lastError;
    std::strncpy(buf, text, sizeof buf - 1);
    // strncpy writes no terminator when the text fills the space, so a text of 255 characters or
    // more is cut and closed here.
    buf[sizeof buf - 1] = 0;
}

std::string orDefault(const std::string& value, const char* fallback) { return value.empty() ? fallback : value; }

}  // namespace

void TtsSetOutputFile(const std::string& name) { state().outputName = name; }

std::optional<std::string> LoadTables(const std::string& rulesFile, const std::string& exceptionsFile,
                                      const std::string& abbreviationsFile, const std::string& prosodyFile,
                                      const std::string& diphonesFile) {
    // Drops the tables of an earlier start first, so that a reload does not add to them.
    uttsInic::FreeRules();
    uttsProsodia::FreeDiphoneList();
    if (!uttsInic::LoadLexicon(rulesFile, exceptionsFile)) return "Erro na base de dados de portugu\xEAs";
    if (!uttsPreproc::LoadAbbreviations(abbreviationsFile)) return "Erro no arquivo de abreviaturas";
    // The message below is split after \xF3 because the d that follows is a hex digit and would be
    // read as part of the escape.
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
// Where the head is first cut (characters of the text), and how often it may
// be cut twice as far when that gives too little sound; a text too short for
// the first cut is cut after kShortHeadChars instead (a prompt).
constexpr std::size_t kHeadChars = 20;
constexpr std::size_t kShortHeadChars = 8;
constexpr int kHeadTries = 4;
// Tokens run through past the cut and then left out: a token's lines depend
// on its neighbours (its pattern on the next token's, its last phoneme on the
// next word's first), never on anything further.
constexpr int kLookahead = 2;

// Where the word after position `from` ends, with the blank after it; npos
// when the text ends first.
std::size_t AfterNextWord(const std::string& t, std::size_t from) {
    const std::size_t word = t.find_first_not_of(' ', from);
    if (word == std::string::npos) return word;
    const std::size_t blank = t.find(' ', word);
    return blank == std::string::npos ? blank : blank + 1;
}

enum class Head { Found, TooLittle, TextEnds };

// The lines of the text's first tokens exactly as the whole text gives them,
// cut after `cut` characters; TooLittle when they hold less than kHeadMs of
// speech, TextEnds when the text ends within the words looked ahead.
// Only the head's own words pass the front end, the normaliser too: it looks
// no further ahead than the word it is on, which the check below makes sure of.
Head HeadAt(const std::string& text, std::size_t cut, double pitch, double duration, const std::string& carried,
            std::vector<std::string>& lines) {
    // The prefix ends after a blank, kLookahead words after the cut.
    std::size_t end = text.find(' ', cut);
    for (int k = 0; k < kLookahead && end != std::string::npos; ++k) end = AfterNextWord(text, end);
    const std::size_t further = end == std::string::npos ? end : AfterNextWord(text, end);
    if (further == std::string::npos) return Head::TextEnds;
    const std::string normalized = uttsPreproc::NormalizeText(text.substr(0, end));
    if (uttsPreproc::NormalizeText(text.substr(0, further)).compare(0, normalized.size(), normalized) != 0)
        return Head::TextEnds;  // the normaliser looked further: no head
    uttsProsodia::SetCarriedPhoneme(carried);
    lines = NormalizedToLines(normalized, pitch, duration);
    // Each token's lines begin with its ";" line: the last ones go.
    std::size_t keep = lines.size();
    for (int dropped = 0; dropped < kLookahead && keep > 0;) {
        --keep;
        if (!lines[keep].empty() && lines[keep][0] == ';') ++dropped;
    }
    lines.resize(keep);
    return LinesMs(lines) >= kHeadMs ? Head::Found : Head::TooLittle;
}

// The head for at least kHeadMs of speech; empty when the text is too short for one.
std::vector<std::string> HeadLines(const std::string& text, double pitch, double duration,
                                   const std::string& carried) {
    std::vector<std::string> lines;
    Head h = HeadAt(text, kHeadChars, pitch, duration, carried, lines);
    if (h == Head::TextEnds)
        h = HeadAt(text, kShortHeadChars, pitch, duration, carried, lines);
    else
        for (std::size_t cut = 2 * kHeadChars, tries = 1; h == Head::TooLittle && tries < kHeadTries; cut *= 2, ++tries)
            h = HeadAt(text, cut, pitch, duration, carried, lines);
    if (h != Head::Found) lines.clear();
    return lines;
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
    // With no database given, "br4" is looked up. A registered entry replaces the name with its
    // file, or with the default path when the entry is empty; a name that is not registered is
    // itself used as the path.
    if (minireg::RegReadString(platform::HKEY_LOCAL_MACHINE, minireg::kMbrolaDatabasesKey + db + "\\", registered))
        db = registered.empty() ? "c:\\orafon\\zanfotts\\br4" : registered;

    if (mbrola::init_MBR(platform::hostPath(db).c_str()) < 0) {
        // Unloading makes MbrolaLoaded() false again, so TtsSpeak() refuses instead of calling a
        // library without a database.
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
    // 0 means the file is open and speech goes into it. Any other result fails the start with
    // toFile off, and 2 also leaves a message.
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

// Used from the next TtsSpeak() on; a text already turned into lines keeps its old factors.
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
    // The first words go to the synthesizer before the rest of a long text
    // has passed the front end. What is spoken is still the whole text's own
    // lines: the head holds only lines the whole text gives too, and the
    // rest follows from where it stopped.
    const std::string carried = uttsProsodia::CarriedPhoneme();
    const std::vector<std::string> head = HeadLines(text, pitch, duration, carried);
    int step = head.empty() ? 1 : 0;
    return TtsOutput::SpeakLines(
        [&](std::vector<std::string>& piece) {
            if (step++ == 0) {
                piece = head;
                return true;
            }
            uttsProsodia::SetCarriedPhoneme(carried);
            piece = TextToLines(text, pitch, duration);
            // The head was these very lines.
            piece.erase(piece.begin(), piece.begin() + std::ptrdiff_t(std::min(head.size(), piece.size())));
            return false;
        },
        e.toFile);
}

// Samples written to a file have no playback to stop, and for the same reason TtsIsBusy() answers
// false then.
void TtsStop() {
    if (!state().toFile) auwav::waveStop();
}

bool TtsIsBusy() {
    if (state().toFile) return false;
    return auwav::waveIsPlaying();
}

void TtsClose() {
    State& e = state();
    // The file is finished before toFile is cleared, since that flag is the only sign here that
    // one is open. A second close finds it off and the library unloaded, and skips both.
    if (e.toFile) TtsOutput::FinishOutputFile();
    e.toFile = false;
    uttsInic::FreeRules();
    uttsProsodia::FreeDiphoneList();
    if (mbrola::MbrolaLoaded()) {
        mbrola::close_MBR();
        mbrola::UnloadMbrola();
    }
}

// Points into the state's own buffer, so the text must be copied if it is needed after another
// start or a reset.
const char* TtsLastError() { return state().lastError; }

void reset() { platform::renewState<State>(); }

double pitchFactor() { return state().pitchFactor; }
double durationFactor() { return state().durationFactor; }
bool writingToFile() { return state().toFile; }

}  // namespace TtsEngine
