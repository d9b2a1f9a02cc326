// What the SDL wave-out device itself adds: the time from writing one short
// block to getting it back as MM_WOM_DONE, and from a reset to every queued
// block handed back. Runs on the SDL backend with SDL's dummy drivers unless
// the environment chooses others:
//   bench_sdl_device            (dummy video and audio)
//   SDL_AUDIODRIVER=pulseaudio bench_sdl_device   (a real sound server)
// device_buffer_ms is the device's buffer (samples / rate), the delay a
// block's last sample can still wait before it is heard.
#include "platform/desktop/Platform.hpp"
#include "platform/desktop/sdl/SdlTest.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace platform;

int g_done = 0;

LParam proc(Window w, std::uint32_t msg, WParam wp, LParam lp) {
    if (msg == MM_WOM_DONE) {
        ++g_done;
        return 0;
    }
    return defWindowProc(w, msg, wp, lp);
}

Window window() {
    static Window w = createWindow("bench", 64, 64, proc);
    return w;
}

WaveOut openDevice(std::uint32_t rate, benchmark::State& state) {
    WaveFormat f;
    f.channels = 1;
    f.samplesPerSec = rate;
    f.bitsPerSample = 8;
    f.blockAlign = 1;
    f.avgBytesPerSec = rate;
    WaveOut dev = 0;
    if (waveOutOpen(dev, f, window()) != MMSYSERR_NOERROR) state.SkipWithError("no sound device");
    auto [samples, r] = sdltest::deviceBuffer(dev);
    state.counters["device_buffer_ms"] = r ? 1000.0 * samples / r : 0;
    return dev;
}

void pumpUntil(int count) {
    while (g_done < count) {
        waitMessage();
        Message m;
        while (peekMessage(m)) dispatchMessage(m);
    }
}

// One block of 256 samples, written and waited for.
void BM_BlockRoundTrip(benchmark::State& state) {
    auto rate = static_cast<std::uint32_t>(state.range(0));
    WaveOut dev = openDevice(rate, state);
    std::vector<std::uint8_t> data(256, 0x80);
    WaveHeader h;
    h.data = data.data();
    h.length = 256;
    for (auto _ : state) {
        g_done = 0;
        waveOutPrepareHeader(dev, &h);
        waveOutWrite(dev, &h);
        pumpUntil(1);
        waveOutUnprepareHeader(dev, &h);
    }
    waveOutClose(dev);
}
BENCHMARK(BM_BlockRoundTrip)->Arg(11025)->Arg(22050)->Arg(44100)->Unit(benchmark::kMillisecond)->UseRealTime();

// Four long blocks queued, then reset: all four back.
void BM_ResetHandsBack(benchmark::State& state) {
    WaveOut dev = openDevice(11025, state);
    std::vector<std::vector<std::uint8_t>> data(4, std::vector<std::uint8_t>(65534, 0x80));
    WaveHeader h[4];
    for (auto _ : state) {
        g_done = 0;
        for (int i = 0; i < 4; ++i) {
            h[i] = {};
            h[i].data = data[i].data();
            h[i].length = 65534;
            waveOutPrepareHeader(dev, &h[i]);
            waveOutWrite(dev, &h[i]);
        }
        waveOutReset(dev);
        pumpUntil(4);
    }
    waveOutClose(dev);
}
BENCHMARK(BM_ResetHandsBack)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A whole 80 x 25 screen drawn as one run per row and put on the window, in
// the cell size a 1920 x 1040 work area gives (24 x 39 pixels).
void BM_FullRepaint(benchmark::State& state) {
    Font f = createFont("Lucida Console", 39, 24, 700);
    static Window w = createWindow("repaint", 80 * 24, 25 * 39, proc);
    std::string row(80, 'x');
    for (int i = 0; i < 80; ++i) row[i] = static_cast<char>(' ' + (i * 7) % 95);
    for (auto _ : state) {
        for (int y = 0; y < 25; ++y) drawText(w, f, 0, y * 39, row.data(), row.size(), {255, 255, 0}, {0, 0, 255});
    }
    deleteFont(f);
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("AURIVA_PLATFORM", "sdl", 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    if (!sdltest::active()) return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
