// Synthesis speed of our diphone synthesizer, in seconds of speech per second
// of processor time, beside espeak-ng's own in-process synthesis of the same
// sentence. Run: bench_mbrola [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <espeak-ng/speak_lib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mbrola_api.h"

namespace {

// "Bom dia, tudo bem? O tempo está bonito hoje." as the front end would write it.
const char* kLines[] = {
    "_ 150", ";bom", "b 65 50 125", "o~ 170 80 140", ";dia", "dZ 85 50 130", "i 130 80 150", "6 140 50 110",
    "_ 120 50 105", ";tudo", "t 75 50 120", "u 120 80 145", "d 55", "u 80 50 115", ";bem", "b 65", "e~ 200 20 120 80 175",
    "j 60 100 190", "_ 250", ";o", "u 70 50 120", ";tempo", "t 70", "e~ 150 80 140", "p 80", "u 70 50 115", ";está",
    "i 60 50 118", "s 90", "t 70", "a 160 80 150", ";bonito", "b 60 50 120", "o 70", "n 60", "i 140 80 145", "t 70",
    "u 80 50 110", ";hoje", "o 150 80 130", "Z 90", "i 100 50 95", "_ 300",
};

const char* kText = "Bom dia, tudo bem? O tempo está bonito hoje.";

void BM_DiphoneSynthesis(benchmark::State& state) {
    static int init = init_MBR(std::getenv("MBROLA_VOICE") ? std::getenv("MBROLA_VOICE") : MBROLA_BENCH_VOICE);
    if (init != 0) {
        state.SkipWithError("the voice cannot be loaded");
        return;
    }
    std::vector<short> buf(16000);
    double speech = 0;
    for (auto _ : state) {
        reset_MBR();
        long samples = 0;
        for (const char* line : kLines) {
            std::string l = std::string(line) + "\r\n";
            write_MBR(l.c_str());
            int n;
            while ((n = read_MBR(buf.data(), int(buf.size()))) > 0) samples += n;
        }
        flush_MBR();
        int n;
        while ((n = read_MBR(buf.data(), int(buf.size()))) > 0) samples += n;
        speech += samples / 16000.0;
        benchmark::DoNotOptimize(buf.data());
    }
    state.counters["speech_s_per_cpu_s"] = benchmark::Counter(speech, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DiphoneSynthesis)->Unit(benchmark::kMillisecond);

// From the first line written to the first samples read, as the engine does it.
void BM_DiphoneFirstSamples(benchmark::State& state) {
    if (init_MBR(std::getenv("MBROLA_VOICE") ? std::getenv("MBROLA_VOICE") : MBROLA_BENCH_VOICE) != 0) {
        state.SkipWithError("the voice cannot be loaded");
        return;
    }
    std::vector<short> buf(16000);
    for (auto _ : state) {
        reset_MBR();
        for (const char* line : kLines) {
            std::string l = std::string(line) + "\r\n";
            write_MBR(l.c_str());
            if (read_MBR(buf.data(), int(buf.size())) > 0) break;
        }
    }
}
BENCHMARK(BM_DiphoneFirstSamples)->Unit(benchmark::kMicrosecond);

long g_espeakSamples = 0;
int countSamples(short* wav, int n, espeak_EVENT*) {
    if (wav) g_espeakSamples += n;
    return 0;
}

void BM_EspeakSynthesis(benchmark::State& state) {
    // espeak-ng is started once per process: starting it again hangs.
    static int rate = [] {
        int r = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
        if (r > 0) {
            espeak_SetVoiceByName("pt-br");
            espeak_SetSynthCallback(countSamples);
        }
        return r;
    }();
    if (rate <= 0) {
        state.SkipWithError("espeak-ng did not start");
        return;
    }
    double speech = 0;
    for (auto _ : state) {
        g_espeakSamples = 0;
        espeak_Synth(kText, std::strlen(kText) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
        speech += double(g_espeakSamples) / rate;
    }
    state.counters["speech_s_per_cpu_s"] = benchmark::Counter(speech, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EspeakSynthesis)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
