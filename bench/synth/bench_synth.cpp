// The system voices beside espeak-ng itself: from the text to the first
// block reaching the wave device, and from a key to silence, for kinds 4 and
// 54 (espeak-ng in process, headless wave device), and for kind 5 from the
// text to the daemon's start of speech and from stop to the cancel confirmed.
// The reference is espeak-ng's own first chunk, called in process.
//   AURIVA_PLATFORM=headless bench_synth
// Kind 5 needs a daemon: SPEECHD_ADDRESS=unix_socket:SOCKET (skipped without).
#include "FirstBlock.hpp"
#include "console/AuCrt.hpp"
#include "platform/com/Com.hpp"
#include "platform/services/Espeak.hpp"
#include "platform/services/Speechd.hpp"
#include "platform/desktop/headless/Headless.hpp"
#include "sound/auwav.hpp"
#include "speech/SpeechState.hpp"
#include "speech/SynthDispatcher.hpp"
#include "synth/Sapi5Client.hpp"
#include "synth/SystemVoices.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;
const char* kText = "Bom dia. Este texto mede quanto tempo a voz do sistema leva para come\xE7\x61r a falar.";

void BM_EspeakFirstChunk(benchmark::State& state) {
    const std::string utf8 = platform::cp1252ToUtf8(kText);
    platform::espeak::Params p;
    p.voice = "roa/pt-BR";
    for (auto _ : state) {
        Clock::time_point first;
        const auto t0 = Clock::now();
        platform::espeak::synthesize(utf8, p, [&](const std::int16_t*, std::size_t) {
            first = Clock::now();
            return false;  // the first chunk is all we time
        });
        state.SetIterationTime(std::chrono::duration<double>(first - t0).count());
    }
}
BENCHMARK(BM_EspeakFirstChunk)->UseManualTime()->Unit(benchmark::kMillisecond);

bool startKind(benchmark::State& state, int kind) {
    AuCrt::ensureWindow();
    platform::com::CoInitialize(nullptr);
    SystemVoices::install();
    SpeechState::initialize();
    const bool ok = SynthDispatcher::synthStart(1, 0, 0, kind, "");
    SpeechState::state().synthActive = ok;
    SpeechState::state().synthKind = kind;
    if (!ok) state.SkipWithError(SystemVoices::startFailure(kind).c_str());
    return ok;
}

void silence() {
    SpeechState::stopSpeech();
    while (AuCrt::keyWaiting()) AuCrt::readKeyCode();
    AuCrt::pumpAllMessages();
}

void BM_TextToFirstBlock(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    if (!startKind(state, kind)) return;
    timeFirstBlock(
        state,
        [] {
            SynthDispatcher::synthSpeak(kText);
            // The engine's work starts from the next message pump.
            AuCrt::pumpAllMessages();
        },
        silence);
    SynthDispatcher::synthShutdown();
}
BENCHMARK(BM_TextToFirstBlock)->Arg(4)->Arg(54)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

// Four blocks queued; the key is posted, and the program's own wait loop
// finds it, stops the sound and the voice: timed until all is silent.
void BM_KeyToSilence(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    if (!startKind(state, kind)) return;
    for (auto _ : state) {
        SynthDispatcher::synthSpeak(kText);
        for (;;) {
            AuCrt::pumpAllMessages();
            if (auwav::pendingBlocks() >= 4) break;
            platform::waitMessage();
        }
        const auto t0 = Clock::now();
        platform::postMessage(AuCrt::windowHandle(), platform::WM_CHAR, 'a', 1);
        SpeechState::waitUntilSilent();
        const auto t1 = Clock::now();
        if (auwav::deviceOpen() || SynthDispatcher::synthIsSpeaking(false)) state.SkipWithError("still speaking");
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        silence();
    }
    SynthDispatcher::synthShutdown();
}
BENCHMARK(BM_KeyToSilence)->Arg(4)->Arg(54)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// Kind 5: the daemon's own events on a connection of ours.
struct Events {
    std::mutex lock;
    std::condition_variable changed;
    int begun = 0, ended = 0;
};

void BM_Kind5TextToSpeechBegin(benchmark::State& state) {
    std::string why;
    auto c = platform::speechd::Connection::open("navira-bench", why);
    if (!c) return state.SkipWithError(why.c_str());
    Events e;
    c->setListener([&](int, platform::speechd::Event ev) {
        std::lock_guard<std::mutex> g(e.lock);
        (ev == platform::speechd::Event::Begin ? e.begun : e.ended)++;
        e.changed.notify_all();
    });
    const std::string utf8 = platform::cp1252ToUtf8(kText);
    for (auto _ : state) {
        std::unique_lock<std::mutex> g(e.lock);
        const int begun = e.begun, ended = e.ended;
        g.unlock();
        const auto t0 = Clock::now();
        c->say(utf8);
        g.lock();
        e.changed.wait_for(g, std::chrono::seconds(5), [&] { return e.begun > begun; });
        const auto t1 = Clock::now();
        g.unlock();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        c->cancel();
        g.lock();
        e.changed.wait_for(g, std::chrono::seconds(5), [&] { return e.ended > ended; });
    }
    c->setListener(nullptr);
}
BENCHMARK(BM_Kind5TextToSpeechBegin)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// The client's stop: spd_cancel and the wait for its confirmation (the
// 50 ms pause after it is virtual under the headless backend).
void BM_Kind5StopConfirmed(benchmark::State& state) {
    if (!startKind(state, 5)) return;
    for (auto _ : state) {
        Sapi5Client::sapi5Speak(kText);
        AuCrt::pause(100);  // virtual: the daemon has the text
        const auto t0 = Clock::now();
        Sapi5Client::sapi5Stop();
        const auto t1 = Clock::now();
        if (Sapi5Client::sapi5IsSpeaking(false)) state.SkipWithError("still speaking");
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    SynthDispatcher::synthShutdown();
}
BENCHMARK(BM_Kind5StopConfirmed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
