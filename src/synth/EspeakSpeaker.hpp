// Speaks texts with espeak-ng, in process, through an audio destination: on
// the program's thread, a piece of text synthesised when the sound queued
// runs low, in blocks written while the destination has room, driven by
// posted calls and by the destination's progress calls.
#pragma once

#include "platform/com/ComSapi.hpp"
#include "platform/services/Espeak.hpp"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace EspeakVoices {

// The voices kinds 4 and 54 offer, in their order: Brazilian Portuguese
// first, then the other Portuguese voices, then the rest in espeak-ng's order.
std::vector<platform::espeak::Voice> ordered();

// Rates and pitches of the settings in espeak-ng's terms (see LEIAME.md).
// The speech API's -10..10: 0 is espeak-ng's normal 175 words a minute, -10
// its slowest (80), 10 its fastest (450), in equal steps on each side.
int rateFromSteps(int steps);
// The low-level API's speed: 80 and above are words a minute (up to 450);
// -10..10 are steps as above; anything else is the nearest end.
int rateFromSpeed(std::int32_t speed);
// The low-level API's pitch: 0..100 is espeak-ng's own pitch (50 normal);
// read as a signed value, below 0 gives 0 and above 100 gives 100.
int pitchFromPitch(std::uint16_t pitch);

// Sound of one block: 2048 samples, 93 ms at 22050 Hz.
constexpr std::size_t kBlockSamples = 2048;

class Speaker {
public:
    enum class Event { Started, AudioStart, AudioStop, Done };
    using Listener = std::function<void(Event, std::uint64_t cookie)>;

    // The destination is kept (a reference) and told of our progress calls.
    Speaker(platform::com::IAudioDest* destination, Listener listener);
    ~Speaker();
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;

    void setParams(const platform::espeak::Params& params) { params_ = params; }
    const platform::espeak::Params& params() const { return params_; }
    // Queues a UTF-8 text and returns at once; its work starts at the next pump.
    void queue(std::string utf8, std::uint64_t cookie);
    // Drops the queue and the text in hand and silences what was written;
    // no event follows for them.
    void reset();
    bool idle() const { return !current_.active && texts_.empty(); }

    // One step of work; the posted calls and the progress calls run it.
    void pump();

private:
    struct Current {
        bool active = false, audioStarted = false, synthDone = false;
        std::uint64_t cookie = 0;
        std::vector<std::string> pieces;
        std::size_t nextPiece = 0;
        std::vector<std::int16_t> samples;
        std::size_t position = 0;
    };
    void step();
    void schedule();
    bool synthesizeNext();

    platform::com::IAudioDest* destination_;
    Listener listener_;
    platform::espeak::Params params_;
    std::deque<std::pair<std::string, std::uint64_t>> texts_;
    Current current_;
    bool pumping_ = false, again_ = false, posted_ = false;
    std::uint64_t generation_ = 0;
    std::shared_ptr<bool> alive_;
};

// A text cut where espeak-ng would fall anyway (after a sentence's end), and
// never longer than about `limit` bytes (at a blank when there is one), so
// that the first sound comes soon and a long text is not held in memory whole.
std::vector<std::string> splitText(const std::string& utf8, std::size_t limit = 400);

}  // namespace EspeakVoices
