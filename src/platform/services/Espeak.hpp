// libespeak-ng in this process: one instance, initialised at its first use
// and never terminated (it cannot be initialised twice), shared by every
// voice that speaks with it; no module's reset touches it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform::espeak {

struct Voice {
    std::string name;        // "Portuguese_(Brazil)"
    std::string language;    // its first language, lower case: "pt-br"
    std::string identifier;  // the voice file: "roa/pt-BR"
};

// True once the library answers; otherwise the reason (stable across calls).
bool available(std::string* why = nullptr);
int sampleRate();  // 16-bit mono samples per second (22050)

// Every voice the library lists, in its order; entries that speak only
// through another synthesizer's voice files (mb/...) are left out.
std::vector<Voice> voices();

struct Params {
    std::string voice;  // identifier; empty: the library's default
    int rate = 175;     // words per minute, 80..450
    int pitch = 50;     // 0..100
};

// Synthesises a UTF-8 text, handing the samples over in the library's
// chunks as they are made; the sink returns false to stop early.
// False when the library is not available or refused the text.
using ChunkSink = std::function<bool(const std::int16_t* samples, std::size_t count)>;
bool synthesize(const std::string& utf8, const Params& params, const ChunkSink& sink);

}  // namespace platform::espeak
