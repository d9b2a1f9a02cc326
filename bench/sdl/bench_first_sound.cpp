// Program start to the first sound, as a user hears it: from exec to the
// first byte that is not silence reaching SDL's disk audio driver, which
// writes into a pipe this program reads. Beside it, espeak-ng speaking one
// word to its standard output, timed the same way. Both programs run with
// first_sound_shim preloaded, which turns off stdio's buffering of the
// sound they write (see there).
//
// Runs under its own Xvfb (or the DISPLAY given with --display-given):
//   bench_first_sound
// The figures are wall-clock milliseconds; the machine should be quiet.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

fs::path g_folder;
pid_t g_xvfb = 0;

// A silent byte in either format the program plays: 8-bit (0x80) or 16-bit (0).
bool silent(unsigned char b) { return b == 0x80 || b == 0x00; }

// The fastest and the middle run, in milliseconds: on a busy machine the
// mean says more about the other programs than about this one.
void spread(benchmark::State& state, std::vector<double> ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["min_ms"] = ms.front();
    state.counters["median_ms"] = ms[ms.size() / 2];
}

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int out = -1) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(out >= 0 ? out : null, 1);
        ::dup2(null, 2);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    return pid;
}

// Reads `fd` until a byte that is not silence, `skip` bytes first ignored;
// false after five seconds without one.
bool firstSound(int fd, std::size_t skip, Clock::time_point& at) {
    const auto end = Clock::now() + std::chrono::seconds(5);
    unsigned char buf[4096];
    while (Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        for (ssize_t i = 0; i < n; ++i) {
            if (skip) {
                --skip;
                continue;
            }
            if (!silent(buf[i])) {
                at = Clock::now();
                return true;
            }
        }
    }
    return false;
}

void stop(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

void drain(int fd) {
    unsigned char buf[4096];
    while (::read(fd, buf, sizeof buf) > 0) {
    }
}

void BM_NaviraFirstSound(benchmark::State& state) {
    const fs::path fifo = g_folder / "audio.fifo";
    ::mkfifo(fifo.c_str(), 0600);
    // Read and write: the pipe never reads as ended between two programs.
    const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    // No settings of the user's: the installation's are read.
    fs::create_directories(g_folder / "windir");
    std::vector<std::string> env = {
        "AURIVA_PLATFORM=sdl", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + fifo.string(),
        "AURIVA_HOME=" AURIVA_DATA_DIR, "AURIVA_WINDIR=" + (g_folder / "windir").string(),
        "XDG_CONFIG_HOME=" + (g_folder / "config").string(), "LD_PRELOAD=" FIRST_SOUND_SHIM};
    // More settings for trying things: AURIVA_BENCH_ENV="A=1 B=2".
    if (const char* more = std::getenv("AURIVA_BENCH_ENV"))
        for (std::string rest = more; !rest.empty();) {
            const std::size_t space = rest.find(' ');
            if (space != 0) env.push_back(rest.substr(0, space));
            rest = space == std::string::npos ? "" : rest.substr(space + 1);
        }
    std::vector<double> ms;
    for (auto _ : state) {
        drain(fd);
        const auto t0 = Clock::now();
        const pid_t pid = spawn({NAVIRA}, env);
        Clock::time_point t1;
        const bool heard = firstSound(fd, 0, t1);
        stop(pid);
        if (!heard) {
            state.SkipWithError("navira made no sound");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    spread(state, ms);
    ::close(fd);
}
BENCHMARK(BM_NaviraFirstSound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_EspeakNgFirstSound(benchmark::State& state) {
    std::vector<double> ms;
    for (auto _ : state) {
        int out[2];
        if (::pipe(out) != 0) break;
        const auto t0 = Clock::now();
        const pid_t pid =
            spawn({"espeak-ng", "-v", "pt-br", "--stdout", "palavra"}, {"LD_PRELOAD=" FIRST_SOUND_SHIM}, out[1]);
        ::close(out[1]);
        Clock::time_point t1;
        const bool heard = firstSound(out[0], 44, t1);  // past the WAV header
        stop(pid);
        ::close(out[0]);
        if (!heard) {
            state.SkipWithError("espeak-ng made no sound");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    spread(state, ms);
}
BENCHMARK(BM_EspeakNgFirstSound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

bool startXvfb() {
    int pipeFd[2];
    if (::pipe(pipeFd) != 0) return false;
    g_xvfb = ::fork();
    if (g_xvfb == 0) {
        const std::string fd = std::to_string(pipeFd[1]);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                 nullptr);
        ::_exit(127);
    }
    ::close(pipeFd[1]);
    char number[32] = {};
    const ssize_t n = ::read(pipeFd[0], number, sizeof number - 1);
    ::close(pipeFd[0]);
    if (n <= 0) return false;
    std::string display = ":" + std::string(number, std::strcspn(number, "\n"));
    ::setenv("DISPLAY", display.c_str(), 1);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool given = false;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--display-given") == 0) given = true;
        else rest.push_back(argv[i]);
    }
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    g_folder = fs::temp_directory_path() / ("bench-first-sound-" + std::to_string(::getpid()));
    fs::create_directories(g_folder);
    if (!given && !startXvfb()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_xvfb > 0) stop(g_xvfb);
    fs::remove_all(g_folder);
    return 0;
}
