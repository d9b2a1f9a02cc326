// Words per second of the letter-to-sound rules over the Brazilian word
// list, beside espeak-ng's own transcription (-x) of the same words, timed
// in the same run. The ratio is printed at the end.
#include "platform/Platform.hpp"
#include "recvoice/LetterRules.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t sampleSize = 3000;

struct Data {
    std::vector<std::string> words;   // Windows-1252
    std::vector<std::string> sample;  // every k-th word, for the comparison
    std::string sampleFile;           // the sample, UTF-8, one word a line
    std::string rulesFile;
    bool ready = false;
};
Data g;

double rulesRate = 0, espeakRate = 0;

void load() {
    if (g.ready) return;
    g.ready = true;
    const std::string installed = std::string(AURIVA_SOURCE_DIR) + "/data/som/difones/regras.rgr";
    // AURIVA_BENCH_RULES names another rule file (the fixture: BENCH_RULES).
    if (const char* chosen = std::getenv("AURIVA_BENCH_RULES"); chosen && *chosen) g.rulesFile = chosen;
    else g.rulesFile = std::filesystem::exists(installed) ? installed : BENCH_RULES;
    LetterRules::loadLetterRules(g.rulesFile);
    const std::string exceptions = std::string(AURIVA_SOURCE_DIR) + "/data/som/difones/portug.exc";
    if (std::filesystem::exists(exceptions)) LetterRules::loadLetterExceptions(exceptions);

    auto text = platform::readTextFile("/usr/share/dict/brazilian");
    if (!text) return;
    std::size_t start = 0;
    while (start < text->size()) {
        std::size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        if (end > start) g.words.push_back(text->substr(start, end - start));
        start = end + 1;
    }
    const std::size_t step = std::max<std::size_t>(1, g.words.size() / sampleSize);
    for (std::size_t i = 0; i < g.words.size() && g.sample.size() < sampleSize; i += step)
        g.sample.push_back(g.words[i]);
    g.sampleFile = (std::filesystem::temp_directory_path() / ("bench-recvoice-" + std::to_string(::getpid()) + ".txt")).string();
    std::ofstream out(g.sampleFile, std::ios::binary);
    for (const auto& w : g.sample) out << platform::cp1252ToUtf8(w) << '\n';
}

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
    phonetic(state, g.words, nullptr);
}

void BM_TextToPhoneticSample(benchmark::State& state) {
    load();
    phonetic(state, g.sample, &rulesRate);
}

// The process is started once an iteration, as a user of the command would.
void BM_EspeakNgSample(benchmark::State& state) {
    load();
    if (g.sample.empty()) {
        state.SkipWithError("no word list");
        return;
    }
    const std::string command = "espeak-ng -q -x -v pt-br -f " + g.sampleFile + " > /dev/null 2>&1";
    std::size_t total = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("espeak-ng did not run");
            return;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        total += g.sample.size();
    }
    state.counters["words/s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
    if (seconds > 0) espeakRate = double(total) / seconds;
}

BENCHMARK(BM_TextToPhoneticWholeList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextToPhoneticSample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EspeakNgSample)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    load();
    std::printf("rules: %s (%zu rules)\n", g.rulesFile.c_str(), LetterRules::ruleCount());
    if (rulesRate > 0 && espeakRate > 0)
        std::printf("textToPhonetic %.0f words/s, espeak-ng -x %.0f words/s on the same %zu words: ratio %.1f\n",
                    rulesRate, espeakRate, g.sample.size(), rulesRate / espeakRate);
    if (!g.sampleFile.empty()) std::filesystem::remove(g.sampleFile);
    return 0;
}
