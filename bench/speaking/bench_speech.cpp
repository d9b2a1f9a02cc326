// Speech onset (from speakText to the first block reaching the wave device)
// and the recorded voice's speed, with the installed voice, under the
// headless backend so that nothing waits for real sound.
#include "FirstBlock.hpp"
#include "console/AuCrt.hpp"
#include "platform/desktop/Platform.hpp"
#include "platform/desktop/headless/Headless.hpp"
#include "speaking/SpeechOutput.hpp"
#include "speaking/SpeechStartup.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>

namespace {

using Clock = std::chrono::steady_clock;

const char* kSentence = "Bom dia! Qual o nome do arquivo .PAG ?";
// The escapes are Windows-1252 bytes. A hex escape swallows every hex digit after it, so a letter
// from a to f right behind one needs the literal split there.
const char* kParagraph =
    "O gerador de p\xE1ginas l\xEA a descri\xE7\xE3o da p\xE1gina, pergunta o nome do arquivo, "
    "converte cada linha em HTML e fala tudo o que escreve na tela, para que a pessoa cega "
    "acompanhe cada passo sem depender de ningu\xE9m. S\xE3o 25 linhas de 80 colunas.";

void BM_SpeechOnset(benchmark::State& state) {
    // The empty second callback leaves the sentence unsilenced between iterations. If speakText
    // returns without a block written, the time of its return counts as the onset.
    timeFirstBlock(state, [] { SpeechOutput::speakText(kSentence); }, [] {});
}
BENCHMARK(BM_SpeechOnset)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RecordedVoiceSpeed(benchmark::State& state) {
    double audioSeconds = 0, cpuSeconds = 0;
    // Bytes are turned into seconds at 11025 per second: 22050 bytes add 2 s. The observer holds
    // references to this function's locals, so it must be removed before they go out of scope.
    platform::headless::setWriteObserver([&](std::uint32_t bytes) { audioSeconds += bytes / 11025.0; });
    for (auto _ : state) {
        std::clock_t c0 = std::clock();
        SpeechOutput::speakText(kParagraph);
        // std::clock counts processor time of the whole process, so time spent waiting is left
        // out.
        cpuSeconds += double(std::clock() - c0) / CLOCKS_PER_SEC;
    }
    platform::headless::setWriteObserver(nullptr);
    // A run too short for the clock to tick leaves cpuSeconds at 0, and the counter then reports 0
    // instead of dividing by it.
    state.counters["speech_s_per_cpu_s"] = cpuSeconds > 0 ? audioSeconds / cpuSeconds : 0;
    state.counters["speech_s_per_text"] = audioSeconds / double(state.iterations());
}
BENCHMARK(BM_RecordedVoiceSpeed)->Unit(benchmark::kMillisecond);

}  // namespace

// The final 0 keeps values already in the environment, so a caller can choose another platform or
// data folder.
int main(int argc, char** argv) {
    ::setenv("AURIVA_PLATFORM", "headless", 0);
    ::setenv("AURIVA_HOME", AURIVA_DATA_DIR, 0);
    benchmark::Initialize(&argc, argv);
    AuCrt::initialize();
    SpeechStartup::initialize();
    SpeechStartup::startSpeech(0, "");
    // std::cout belongs to the console window once speech starts.
    std::ofstream out("/dev/stdout");
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&out);
    reporter.SetErrorStream(&out);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
