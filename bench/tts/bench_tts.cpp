// Words per second of the whole front end (normalise, tokenise, patterns,
// transcription, timing and pitch) beside espeak_TextToPhonemes, same text.
#include "EspeakPhonemes.hpp"

#include "platform/desktop/Platform.hpp"
#include "tts/TtsEngine.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <sstream>

namespace {

const char* const prose =
    "O Brasil é o maior país da América do Sul, com mais de 200 milhões de habitantes. "
    "A língua oficial é o português, falado em todos os estados. Em 2022, o Sr. Oliveira "
    "visitou a Av. Paulista às 10 horas e comprou 3 livros por R$ 45,90. Você sabia que a "
    "cidade tem parques, museus e teatros? As crianças brincavam no jardim enquanto os pais "
    "conversavam sobre o trabalho, a escola e as férias de julho. Ninguém esperava a chuva "
    "forte que caiu à tarde; mesmo assim, a festa continuou até a meia-noite.";

// Words are whatever blanks separate, so "por R$ 45,90." counts as three. Both benchmarks use this
// count, which keeps their rates comparable.
std::size_t wordCount(const std::string& text) {
    std::istringstream in(text);
    std::size_t n = 0;
    for (std::string w; in >> w;) ++n;
    return n;
}

// The static runs the load once, at the first call, and keeps its result: later calls neither read
// the files again nor retry a failed load.
bool loaded() {
    static const bool ok = [] {
        std::string d = ZANFOTTS_DATA;
        // A false result from LoadTables is taken as success, hence the negation.
        return !TtsEngine::LoadTables(d + "/portug.nrl", d + "/portug.exc", d + "/portug.abr", d + "/portug.pro",
                                      d + "/portug.dfn");
    }();
    return ok;
}

void FrontEnd(benchmark::State& state) {
    if (!loaded()) {
        state.SkipWithError("the data files cannot be read");
        // SkipWithError only marks the run, so the return is what keeps the engine from being
        // called without its tables.
        return;
    }
    // The engine gets Windows-1252; converting before the loop keeps that cost out of the measured
    // time.
    const std::string text = platform::utf8ToCp1252(prose);
    std::size_t lines = 0;
    for (auto _ : state) {
        auto out = TtsEngine::TextToLines(text, 1.0, 0.8);
        lines += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    // kIsRate divides the total by the elapsed time: 70 words over 1000 iterations in 2 s would
    // give 35000 words/s.
    state.counters["words/s"] =
        benchmark::Counter(static_cast<double>(wordCount(prose) * state.iterations()), benchmark::Counter::kIsRate);
    state.counters["lines/text"] = static_cast<double>(lines) / static_cast<double>(state.iterations());
}

void EspeakTextToPhonemes(benchmark::State& state) {
    if (!espeakref::start()) {
        state.SkipWithError("espeak-ng's pt-br voice cannot be started");
        return;
    }
    // Unlike FrontEnd, this passes the text on in its UTF-8 form.
    const std::string text = prose;
    for (auto _ : state) {
        std::string out = espeakref::textToPhonemes(text);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["words/s"] =
        benchmark::Counter(static_cast<double>(wordCount(prose) * state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(FrontEnd);
BENCHMARK(EspeakTextToPhonemes);

}  // namespace

BENCHMARK_MAIN();
