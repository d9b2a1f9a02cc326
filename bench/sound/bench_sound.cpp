// How fast a key silences speech: from the key message reaching the console
// window to the wave device being closed (waveStop done), while four full
// blocks of sound are queued. Run it with the desktop backend and SDL's dummy
// drivers for the real audio path:
//   AURIVA_PLATFORM=sdl SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy bench_sound
// or with AURIVA_PLATFORM=headless for the program's own code path alone.
// The counter device_latency_ms is what the device's buffer of 256 samples
// adds on top before the last sample written is heard.
#include "console/AuCrt.hpp"
#include "sound/auwav.hpp"
#include "platform/desktop/Platform.hpp"
#include "platform/desktop/headless/Headless.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDeviceBufferSamples = 256;

using Sound = std::vector<std::uint8_t>;

// Four full blocks of a 440 Hz tone: wavePlayBuffer queues them all at once
// and returns, and the sound lasts far longer than any measurement.
Sound makeSound(std::uint32_t rate) {
    Sound sound(4 * 65534);
    for (std::size_t i = 0; i < sound.size(); ++i)
        sound[i] = static_cast<std::uint8_t>(128 + 60 * std::sin(2 * 3.14159265 * 440 * double(i) / rate));
    return sound;
}

void startLongSound(Sound& sound, std::uint32_t rate) {
    if (platform::headless::active()) platform::headless::clearSoundLog();
    auwav::wavePlayBuffer(sound.data(), static_cast<std::uint32_t>(sound.size()), rate, 8, 1);
}

void pressKey() {
    platform::postMessage(AuCrt::windowHandle(), platform::WM_KEYDOWN, 'A', 1);
    platform::postMessage(AuCrt::windowHandle(), platform::WM_CHAR, 'a', 1);
}

void drainKeys() {
    while (AuCrt::keyWaiting()) AuCrt::readKeyCode();
}

void playerWaits() {
    while (auwav::waveIsPlaying()) platform::waitMessage();
}

void report(benchmark::State& state, std::uint32_t rate) {
    state.counters["device_latency_ms"] = kDeviceBufferSamples * 1000.0 / rate;
}

// The key is posted by the program's own thread just before the player polls:
// the key handling, the reset and the close, without any wake-up.
void BM_KeyToSilence(benchmark::State& state) {
    const auto rate = static_cast<std::uint32_t>(state.range(0));
    AuCrt::ensureWindow();
    Sound sound = makeSound(rate);
    for (auto _ : state) {
        startLongSound(sound, rate);
        if (auwav::pendingBlocks() != 4) {
            state.SkipWithError("the sound did not start (no audio device?)");
            break;
        }
        const auto t0 = Clock::now();
        pressKey();
        playerWaits();
        const auto t1 = Clock::now();
        if (auwav::deviceOpen()) state.SkipWithError("the device is still open");
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        drainKeys();
    }
    report(state, rate);
}

// The key arrives from another thread while the program sleeps in its wait
// for the sound, as a key pressed by the user does: adds the wake-up. Only
// meaningful on a real clock.
void BM_KeyToSilenceWhileWaiting(benchmark::State& state) {
    const auto rate = static_cast<std::uint32_t>(state.range(0));
    AuCrt::ensureWindow();
    Sound sound = makeSound(rate);
    for (auto _ : state) {
        startLongSound(sound, rate);
        if (auwav::pendingBlocks() != 4) {
            state.SkipWithError("the sound did not start (no audio device?)");
            break;
        }
        std::atomic<Clock::time_point> t0{};
        std::thread user([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            t0 = Clock::now();
            pressKey();
        });
        playerWaits();
        const auto t1 = Clock::now();
        user.join();
        if (auwav::deviceOpen()) state.SkipWithError("the device is still open");
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0.load()).count());
        drainKeys();
    }
    report(state, rate);
}

// Where the time of waveStop goes on the device itself: the reset, after
// which the next device period is silence, and the close.
void BM_DeviceResetAndClose(benchmark::State& state) {
    const auto rate = static_cast<std::uint32_t>(state.range(0));
    AuCrt::ensureWindow();
    Sound sound = makeSound(rate);
    platform::WaveFormat f;
    f.channels = 1;
    f.bitsPerSample = 8;
    f.blockAlign = 1;
    f.samplesPerSec = rate;
    f.avgBytesPerSec = rate;
    double resetSeconds = 0, closeSeconds = 0;
    for (auto _ : state) {
        platform::WaveOut device = 0;
        if (platform::waveOutOpen(device, f, AuCrt::windowHandle()) != 0) {
            state.SkipWithError("no audio device");
            break;
        }
        platform::WaveHeader h;
        h.data = sound.data();
        h.length = 65534;
        platform::waveOutPrepareHeader(device, &h);
        platform::waveOutWrite(device, &h);
        const auto t0 = Clock::now();
        platform::waveOutReset(device);
        const auto t1 = Clock::now();
        AuCrt::pumpAllMessages();
        platform::waveOutUnprepareHeader(device, &h);
        const auto t2 = Clock::now();
        platform::waveOutClose(device);
        const auto t3 = Clock::now();
        resetSeconds += std::chrono::duration<double>(t1 - t0).count();
        closeSeconds += std::chrono::duration<double>(t3 - t2).count();
        state.SetIterationTime(std::chrono::duration<double>((t1 - t0) + (t3 - t2)).count());
    }
    const double n = std::max<double>(1, double(state.iterations()));
    state.counters["reset_us"] = resetSeconds / n * 1e6;
    state.counters["close_us"] = closeSeconds / n * 1e6;
    report(state, rate);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    auto* direct = benchmark::RegisterBenchmark("KeyToSilence", BM_KeyToSilence);
    direct->Arg(11025)->Arg(22050)->Arg(44100)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);
    if (!platform::headless::active()) {
        auto* waiting = benchmark::RegisterBenchmark("KeyToSilenceWhileWaiting", BM_KeyToSilenceWhileWaiting);
        waiting->Arg(11025)->Arg(22050)->Arg(44100)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50);
    }
    auto* device = benchmark::RegisterBenchmark("DeviceResetAndClose", BM_DeviceResetAndClose);
    device->Arg(11025)->Arg(22050)->Arg(44100)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
