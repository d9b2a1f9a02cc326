// In-process control of the headless backend, for tests. The backend is
// chosen by AURIVA_PLATFORM=headless (the test runner sets it);
// these calls only make sense when it is the one in use. Everything it holds
// goes with platform::reset(): the next backend starts its clock from
// AURIVA_CLOCK and reads AURIVA_KEYS and AURIVA_SOUNDLOG again, as at start.
#pragma once

#include "platform/desktop/Platform.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform::headless {

bool active();

// Each log below keeps at most its newest logLimit entries.
constexpr std::size_t logLimit = 100000;

// Appends key-script lines (the format of AURIVA_KEYS), delivered when the
// program is idle; "after MS ..." lines are delivered on the virtual clock.
void addScript(const std::string& lines);
// Lines left undelivered.
std::size_t scriptLinesLeft();

// One line a wave-out block written ("rate bits channels bytes"), a tone
// started ("tone HZ BYTES") or a beep ("beep"), as AURIVA_SOUNDLOG gets them.
std::vector<std::string> soundLog();
// Clears the sound blocks and the timeline too.
void clearSoundLog();
// The bytes of every wave-out block written, in order.
std::vector<std::vector<std::uint8_t>> soundBlocks();

// When each sound was heard, on the virtual clock (microseconds), for tests
// that check what the user hears after a key. A block starts when the one
// before it on its device ends (or when it is written, on a silent device).
// A reset that takes a block while it sounds cuts it there; one that takes it
// before it starts leaves it unheard.
struct HeardBlock {
    WaveOut device = 0;
    std::uint32_t bytes = 0;
    std::uint64_t written = 0, start = 0, end = 0;  // end as scheduled
    enum class Fate { Queued, Played, Cut, Unheard } fate = Fate::Queued;
    std::uint64_t cutAt = 0;  // when Cut
};
struct HeardTone {
    unsigned hz = 0;
    std::uint64_t start = 0, stop = UINT64_MAX;  // UINT64_MAX: still sounding
};
struct DeliveredLine {
    std::uint64_t at = 0;
    std::string line;  // as in the script, "after MS" included
};
struct Timeline {
    std::vector<HeardBlock> blocks;
    std::vector<std::uint64_t> resets;  // every waveOutReset, a silent device's too
    std::vector<HeardTone> tones;       // looping sounds
    std::vector<DeliveredLine> lines;   // key-script lines as they were delivered
};
// Kept, and cleared, with the sound log; not kept, as the sound blocks are
// not, by a program run whole from a key file.
Timeline timeline();

// Drawing calls, one line each: "text X Y RRGGBB RRGGBB bytes",
// "fill L T R B RRGGBB", "copy L T R B DX DY", "snapshot W H",
// "stretch SL ST SR SB DL DT DR DB", "caret X Y", "show normal|maximized".
// A program run whole from a key file (AURIVA_KEYS) keeps neither these nor
// the sound blocks: nothing there asks for them.
std::vector<std::string> drawLog();
void clearDrawLog();

std::vector<std::string> messageBoxes();  // "caption: text"

// The virtual clock in microseconds since start.
std::uint64_t nowMicros();

void setWorkArea(int width, int height);
void setActive(bool active);      // whether the window counts as the active one
void setClipboardBusy(bool busy);
void setWaveOpenResult(int code); // what waveOutOpen answers (0: normal)
// Called with the length of every wave-out block as it is written (benchmarks
// time speech onset with it).
void setWriteObserver(std::function<void(std::uint32_t)> observer);
// Whether a looping sound is playing and the image it plays.
bool loopingSoundPlaying();
std::vector<std::uint8_t> loopingSound();

}  // namespace platform::headless
