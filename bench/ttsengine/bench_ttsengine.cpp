// The built-in voice from text to sound: synthesis speed in seconds of speech
// per second of processor time, and the time from ZanfoSpeak of a short
// sentence to its first block at the wave player; espeak-ng's in-process
// figures for the same texts beside them. The headless backend stands in for
// the sound device, so nothing waits for real sound.
// The first block is timed on a sentence said again and again (as prompts
// are), on sentences never said before in the run (each made of words from
// the word list), and on a long paragraph, where the front end's share grows.
// Run: bench_ttsengine [--benchmark_filter=...]
#include "FirstBlock.hpp"
#include "console/AuCrt.hpp"
#include "platform/desktop/Platform.hpp"
#include "platform/desktop/headless/Headless.hpp"
#include "tts/TtsEngine.hpp"
#include "tts/ZanfoBridge.hpp"

#include <benchmark/benchmark.h>
#include <espeak-ng/speak_lib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Windows-1252 for the engine; espeak-ng gets the same texts in UTF-8.
const std::string kShort = "Bom dia! Qual o nome do arquivo?";
const std::string kParagraph =
    "O gerador de p\xE1ginas l\xEA a descri\xE7\xE3o da p\xE1gina, pergunta o nome do arquivo, "
    "converte cada linha em HTML e fala tudo o que escreve na tela, para que a pessoa cega "
    "acompanhe cada passo sem depender de ningu\xE9m. S\xE3o 25 linhas de 80 colunas.";

// A long paragraph: fifteen times the one above.
std::string longParagraph() {
    std::string t;
    for (int i = 0; i < 15; ++i) t += kParagraph + " ";
    return t;
}

// Sentences of words from the word list, none said twice in a run (fixed seed).
const std::vector<std::string>& newSentences() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> words;
        std::ifstream in(AURIVA_WORDLIST);
        for (std::string w; std::getline(in, w);)
            if (w.size() > 2 && w.find_first_of("'-") == std::string::npos) words.push_back(platform::utf8ToCp1252(w));
        std::vector<std::string> out;
        if (words.empty()) return out;
        std::uint32_t seed = 12345;
        auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) % words.size(); };
        for (int i = 0; i < 20000; ++i) {
            std::string t = words[next()];
            for (int k = 0; k < 5; ++k) t += " " + words[next()];
            out.push_back(t + ". " + words[next()] + " " + words[next()] + "?");
        }
        return out;
    }();
    return texts;
}

bool startOnce() {
    static const bool ready = [] {
        // AuCrt::initialize is left out: it would bind the standard output,
        // which carries the report, to the window.
        // A settings folder of its own: the data folder may be shared and is not written.
        const std::string folder =
            (std::filesystem::temp_directory_path() / ("bench-ttsengine-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/AURIVA.INI") << "[ZANFOTTS]\nMBROLA_DB=" AURIVA_DATA_DIR "/mbrola/nv1\nDIR=" ZANFOTTS_DATA
                                                 "\\\nBASE=portug\n";
        ::setenv("AURIVA_WINDIR", folder.c_str(), 1);
        return ZanfoBridge::ZanfoStart(0, 0, 0, "");
    }();
    return ready;
}

void finishPlayback() {
    while (ZanfoBridge::ZanfoIsBusy()) AuCrt::pause(100);
}

void BM_EngineSpeed(benchmark::State& state) {
    if (!startOnce()) {
        state.SkipWithError("the built-in voice did not start");
        return;
    }
    double speech = 0, cpu = 0;
    platform::headless::setWriteObserver([&](std::uint32_t bytes) { speech += bytes / 32000.0; });
    for (auto _ : state) {
        const std::clock_t c0 = std::clock();
        TtsEngine::TtsSpeak(kParagraph);
        cpu += double(std::clock() - c0) / CLOCKS_PER_SEC;
        state.PauseTiming();
        finishPlayback();
        state.ResumeTiming();
    }
    platform::headless::setWriteObserver(nullptr);
    state.counters["speech_s_per_cpu_s"] = cpu > 0 ? speech / cpu : 0;
    state.counters["speech_s_per_text"] = speech / double(state.iterations());
}
BENCHMARK(BM_EngineSpeed)->Unit(benchmark::kMillisecond);

void BM_EngineFirstBlock(benchmark::State& state) {
    if (!startOnce()) {
        state.SkipWithError("the built-in voice did not start");
        return;
    }
    timeFirstBlock(state, [] { ZanfoBridge::ZanfoSpeak(kShort); }, [] { ZanfoBridge::ZanfoStop(); });
}
BENCHMARK(BM_EngineFirstBlock)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_EngineFirstBlockNewText(benchmark::State& state) {
    const auto& texts = newSentences();
    if (!startOnce() || texts.empty()) {
        state.SkipWithError(texts.empty() ? "no word list" : "the built-in voice did not start");
        return;
    }
    std::size_t i = 0;
    timeFirstBlock(state, [&] { ZanfoBridge::ZanfoSpeak(texts[i++ % texts.size()]); }, [] { ZanfoBridge::ZanfoStop(); });
}
BENCHMARK(BM_EngineFirstBlockNewText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5000);

void BM_EngineFirstBlockLongText(benchmark::State& state) {
    if (!startOnce()) {
        state.SkipWithError("the built-in voice did not start");
        return;
    }
    const std::string text = longParagraph();
    timeFirstBlock(state, [&] { ZanfoBridge::ZanfoSpeak(text); }, [] { ZanfoBridge::ZanfoStop(); });
}
BENCHMARK(BM_EngineFirstBlockLongText)->UseManualTime()->Unit(benchmark::kMillisecond);

// What one synthesis produced; espeak-ng hands it back to the callback as
// the user data of its events.
struct Listening {
    long samples = 0;
    bool firstSeen = false;
    bool stopAtFirst = false;
    Clock::time_point first;
};

int onSamples(short* wav, int n, espeak_EVENT* events) {
    if (!wav || !events || !events->user_data) return 0;
    auto& l = *static_cast<Listening*>(events->user_data);
    if (n > 0 && !l.firstSeen) {
        l.firstSeen = true;
        l.first = Clock::now();
    }
    l.samples += n;
    return l.stopAtFirst && l.firstSeen ? 1 : 0;
}

// espeak-ng, started once per process (starting it again hangs).

int espeakRate() {
    static const int rate = [] {
        int r = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
        if (r > 0) {
            espeak_SetVoiceByName("pt-br");
            espeak_SetSynthCallback(onSamples);
        }
        return r;
    }();
    return rate;
}

void BM_EspeakSpeed(benchmark::State& state) {
    const int rate = espeakRate();
    if (rate <= 0) {
        state.SkipWithError("espeak-ng did not start");
        return;
    }
    const std::string text = platform::cp1252ToUtf8(kParagraph);
    double speech = 0, cpu = 0;
    for (auto _ : state) {
        Listening l;
        const std::clock_t c0 = std::clock();
        espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &l);
        cpu += double(std::clock() - c0) / CLOCKS_PER_SEC;
        speech += double(l.samples) / rate;
    }
    state.counters["speech_s_per_cpu_s"] = cpu > 0 ? speech / cpu : 0;
    state.counters["speech_s_per_text"] = speech / double(state.iterations());
}
BENCHMARK(BM_EspeakSpeed)->Unit(benchmark::kMillisecond);

void BM_EspeakFirstChunk(benchmark::State& state) {
    if (espeakRate() <= 0) {
        state.SkipWithError("espeak-ng did not start");
        return;
    }
    const std::string text = platform::cp1252ToUtf8(kShort);
    for (auto _ : state) {
        Listening l;
        l.stopAtFirst = true;
        const auto t0 = Clock::now();
        espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &l);
        if (!l.firstSeen) l.first = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(l.first - t0).count());
    }
}
BENCHMARK(BM_EspeakFirstChunk)->UseManualTime()->Unit(benchmark::kMillisecond);

// espeak-ng's first chunk for one text of the caller's.
double espeakFirstChunk(const std::string& utf8) {
    Listening l;
    l.stopAtFirst = true;
    const auto t0 = Clock::now();
    espeak_Synth(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &l);
    if (!l.firstSeen) l.first = Clock::now();
    return std::chrono::duration<double>(l.first - t0).count();
}

void BM_EspeakFirstChunkNewText(benchmark::State& state) {
    const auto& texts = newSentences();
    if (espeakRate() <= 0 || texts.empty()) {
        state.SkipWithError(texts.empty() ? "no word list" : "espeak-ng did not start");
        return;
    }
    std::size_t i = 0;
    for (auto _ : state) state.SetIterationTime(espeakFirstChunk(platform::cp1252ToUtf8(texts[i++ % texts.size()])));
}
BENCHMARK(BM_EspeakFirstChunkNewText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5000);

void BM_EspeakFirstChunkLongText(benchmark::State& state) {
    if (espeakRate() <= 0) {
        state.SkipWithError("espeak-ng did not start");
        return;
    }
    const std::string text = platform::cp1252ToUtf8(longParagraph());
    for (auto _ : state) state.SetIterationTime(espeakFirstChunk(text));
}
BENCHMARK(BM_EspeakFirstChunkLongText)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("AURIVA_PLATFORM", "headless", 0);
    ::setenv("AURIVA_HOME", AURIVA_DATA_DIR, 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
