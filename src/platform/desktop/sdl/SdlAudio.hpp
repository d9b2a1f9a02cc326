// Wave-out on SDL audio: one SDL device per open wave-out, blocks played in
// order from its callback, each finished block posted back as MM_WOM_DONE.
#pragma once

#include "platform/desktop/Platform.hpp"

#include <SDL.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace platform::sdl {

// Samples per device buffer: a key silences speech within one buffer.
inline constexpr int kDeviceSamples = 256;

class Audio {
public:
    ~Audio();
    // Stops every device: at exit nothing may play from freed memory.
    void closeAll();

    int open(WaveOut& device, const WaveFormat&, Window callback);
    int write(WaveOut, WaveHeader*);
    int reset(WaveOut);
    int close(WaveOut);

    void playLoop(const std::uint8_t* image, std::size_t size);
    void stopLoop();
    void beep();
    // From the event loop: lets go of a beep that has ended.
    void idle();

    // Whether an open stream's last buffer had sound, or (not audibleOnly)
    // it has blocks queued.
    bool inFlight(bool audibleOnly);
    // The buffer the SDL device was opened with (samples, rate); 0 when none.
    std::pair<int, int> deviceBuffer(WaveOut) const;

private:
    struct Stream {
        SDL_AudioDeviceID id = 0;
        WaveOut handle = 0;
        Window callback = 0;
        std::deque<WaveHeader*> queue;
        std::size_t offset = 0;
        std::uint8_t silence = 0;
        // Loops and beeps play their own copy of the samples.
        std::vector<std::uint8_t> sound;
        bool looping = false;
        std::atomic<bool> finished{false};
        std::atomic<bool> sounding{false};  // the last buffer filled held sound
        int samples = 0, rate = 0, bits = 0, channels = 0;
    };

    bool init();
    bool start(Stream&, int rate, int bits, int channels);
    static void SDLCALL feed(void* user, Uint8* stream, int len);

    int initState_ = 0;  // 0 untried, 1 ready, -1 no sound device
    std::map<WaveOut, std::unique_ptr<Stream>> devices_;
    WaveOut next_ = 1;
    std::unique_ptr<Stream> loop_, beep_;
    // Closed devices kept open and paused, newest first.
    std::vector<std::unique_ptr<Stream>> idle_;
    static constexpr std::size_t kIdleStreams = 2;
};

}  // namespace platform::sdl
