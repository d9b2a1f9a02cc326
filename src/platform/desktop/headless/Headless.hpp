// In-process control of the headless backend, for tests. The backend is
// chosen by AURIVA_PLATFORM=headless (the test runner sets it);
// these calls only make sense when it is the one in use. Everything it holds
// goes with platform::reset(): the next backend starts its clock from
// AURIVA_CLOCK and reads AURIVA_KEYS and AURIVA_SOUNDLOG again, as at start.
#pragma once

#include "platform/desktop/Platform.hpp"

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
void clearSoundLog();
// The bytes of every wave-out block written, in order.
std::vector<std::vector<std::uint8_t>> soundBlocks();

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
