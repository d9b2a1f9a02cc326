// Words per second of the letter-to-sound rules over the Brazilian word
// list, beside espeak-ng's in-process transcription (espeak_TextToPhonemes)
// of the same words, timed in the same run; and auriva-say --phonetic-file
// over the whole list, as a process. The ratios are printed at the end.
#include "platform/desktop/Platform.hpp"
#include "recvoice/LetterRules.hpp"

#include <benchmark/benchmark.h>
#include <espeak-ng/speak_lib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Filled once by load() and shared by all the benchmarks and main, so each of them works on the
// same words and rule files.
struct Data {
    std::vector<std::string> words;   // Windows-1252
    // exceptionsFile stays empty unless the file exists and was loaded.
    std::string rulesFile, exceptionsFile;
    bool ready = false;
};
Data g;

// Words per second, kept for the ratios main prints. Zero means not measured, because the
// benchmark was filtered out or skipped. The library may call a benchmark several times with
// growing iteration counts; the last call's figure stays.
double rulesRate = 0, espeakRate = 0, fileRate = 0;

// Every benchmark and main call this first, since a filter can leave out any of them. The rule
// file is the one from the environment if set and not empty, then the installed one, then the
// fixture.
void load() {
    if (g.ready) return;
    // Set before the work, so a missing word list is not looked for again; the words then stay
    // empty and the benchmarks skip.
    g.ready = true;
    const std::string installed = std::string(AURIVA_SOURCE_DIR) + "/data/som/difones/regras.rgr";
    // AURIVA_BENCH_RULES names another rule file (the fixture: BENCH_RULES).
    if (const char* chosen = std::getenv("AURIVA_BENCH_RULES"); chosen && *chosen) g.rulesFile = chosen;
    else g.rulesFile = std::filesystem::exists(installed) ? installed : BENCH_RULES;
    // textToPhonetic takes only the text, so the rules it applies must be loaded beforehand.
    LetterRules::loadLetterRules(g.rulesFile);
    const std::string exceptions = std::string(AURIVA_SOURCE_DIR) + "/data/som/difones/portug.exc";
    if (std::filesystem::exists(exceptions) && LetterRules::loadLetterExceptions(exceptions))
        g.exceptionsFile = exceptions;

    auto text = platform::readTextFile("/usr/share/dict/brazilian");
    if (!text) return;
    std::size_t start = 0;
    while (start < text->size()) {
        std::size_t end = text->find('\n', start);
        // A last line without a newline still counts, and empty lines are left out: "a\n\nbc"
        // gives a and bc, after which start is 6, past the size of 5, and the loop ends.
        if (end == std::string::npos) end = text->size();
        if (end > start) g.words.push_back(text->substr(start, end - start));
        start = end + 1;
    }
}

// Times the loop itself as well as through the library, because main needs a plain number after
// the state is gone. The two can differ: the words/s counter divides by processor time, *rate by
// wall-clock time.
void phonetic(benchmark::State& state, const std::vector<std::string>& words, double* rate) {
    load();
    if (words.empty()) {
        state.SkipWithError("no word list (/usr/share/dict/brazilian)");
        return;
    }
    std::size_t total = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (const auto& w : words) benchmark::DoNotOptimize(LetterRules::textToPhonetic(w));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        total += words.size();
    }
    state.counters["words/s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
    if (rate && seconds > 0) *rate = double(total) / seconds;
}

void BM_TextToPhoneticWholeList(benchmark::State& state) {
    load();
    phonetic(state, g.words, &rulesRate);
}

// espeak-ng is started once for the process (a second start hangs).
bool espeakStarted() {
    // The voice is chosen only if the start succeeded, which a positive sample rate tells. A
    // failure is remembered too, so there is no second try.
    static const bool ok = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0) > 0 &&
                           espeak_SetVoiceByName("pt-br") == EE_OK;
    return ok;
}

// The same words through espeak_TextToPhonemes, in UTF-8 as it takes them.
void BM_EspeakTextToPhonemesWholeList(benchmark::State& state) {
    load();
    if (g.words.empty() || !espeakStarted()) {
        state.SkipWithError(g.words.empty() ? "no word list" : "espeak-ng's pt-br voice cannot be started");
        return;
    }
    // Converted before the loop, so that the change of encoding is not charged to espeak-ng.
    std::vector<std::string> utf8;
    utf8.reserve(g.words.size());
    for (const auto& w : g.words) utf8.push_back(platform::cp1252ToUtf8(w));
    std::size_t total = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (const auto& w : utf8) {
            // Each call handles one clause and moves p past it, setting it to null at the end of
            // the text, so a word may need more than one call.
            const void* p = w.c_str();
            while (p) benchmark::DoNotOptimize(espeak_TextToPhonemes(&p, espeakCHARS_UTF8, 0));
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        total += utf8.size();
    }
    state.counters["words/s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
    if (seconds > 0) espeakRate = double(total) / seconds;
}

// The command a user runs over the list: start, rules, reading, writing.
void BM_PhoneticFileProcess(benchmark::State& state) {
    load();
    if (g.words.empty()) {
        state.SkipWithError("no word list");
        return;
    }
    // The process is given the same rules and exceptions that load() chose, which keeps its figure
    // comparable with the in-process one. The quotes keep a path with spaces in one piece.
    const std::string command = std::string(AURIVA_SAY) + " --phonetic-file --rules '" + g.rulesFile + "'" +
                                (g.exceptionsFile.empty() ? "" : " --exceptions '" + g.exceptionsFile + "'") +
                                " /usr/share/dict/brazilian > /dev/null";
    std::size_t total = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("auriva-say --phonetic-file failed");
            return;
        }
        // Covers the shell that std::system starts as well as the program.
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        total += g.words.size();
    }
    state.counters["words/s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
    if (seconds > 0) fileRate = double(total) / seconds;
}

BENCHMARK(BM_TextToPhoneticWholeList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EspeakTextToPhonemesWholeList)->Unit(benchmark::kMillisecond)->Iterations(2);
// Real time is needed here: the work is done in a child process, whose processor time the library
// does not count as this one's. The fixed count keeps the number of whole-list runs at three.
BENCHMARK(BM_PhoneticFileProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has taken out the options it knows, so whatever is left is a mistake and ends the
    // run before anything is timed.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Does nothing if a benchmark already loaded the data; otherwise it makes sure the line below
    // has a rule file and a count to show.
    load();
    std::printf("rules: %s (%zu rules)\n", g.rulesFile.c_str(), LetterRules::ruleCount());
    // Both rates must have been measured, which also rules out a division by zero. With 200000 and
    // 50000 words/s the ratio printed is 4.0.
    if (rulesRate > 0 && espeakRate > 0)
        std::printf("textToPhonetic %.0f words/s, espeak_TextToPhonemes %.0f words/s on the same %zu words: "
                    "ratio %.1f\n",
                    rulesRate, espeakRate, g.words.size(), rulesRate / espeakRate);
    if (fileRate > 0 && espeakRate > 0)
        std::printf("auriva-say --phonetic-file (whole process) %.0f words/s: ratio %.1f\n", fileRate,
                    fileRate / espeakRate);
    return 0;
}
