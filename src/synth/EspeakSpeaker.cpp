/*
 * Turns queued texts into sound without a thread of its own. Queueing posts a call to pump, which
 * runs step: it cuts the text into pieces, synthesises them as samples run short, and writes
 * blocks until the destination is full. It then returns, and the destination's progress call
 * enters pump again when a block ends. A text finished normally reports Started, AudioStart,
 * AudioStop and Done in that order, without the audio pair if it made no sound. A reset changes
 * generation_, by which a step under way knows that it must leave.
 */
#include "EspeakSpeaker.hpp"
#include "VoiceOrder.hpp"

#include <algorithm>
#include <memory>

namespace EspeakVoices {

using namespace platform::com;

std::vector<platform::espeak::Voice> ordered() { return VoiceOrder::portugueseFirst(platform::espeak::voices()); }

// Multiplies before dividing, and the division drops the fraction: -5 gives 175 - 47 = 128, and 5
// gives 175 + 137 = 312.
int rateFromSteps(int steps) {
    steps = std::clamp(steps, -10, 10);
    // 175 - 95/10 per step below, 175 + 275/10 per step above.
    return steps < 0 ? 175 + (steps * 95) / 10 : 175 + (steps * 275) / 10;
}

// Examples: 200 stays 200, 600 becomes 450, 0 is taken as a step and gives 175, and 50 gives 80.
int rateFromSpeed(std::int32_t speed) {
    if (speed >= 80) return std::min(speed, 450);
    if (speed >= -10 && speed <= 10) return rateFromSteps(speed);
    return 80;  // 11..79 and below -10: the slow end is the nearer one
}

int pitchFromPitch(std::uint16_t pitch) {
    // 65535 reads as -1 and so gives 0.
    const int v = static_cast<std::int16_t>(pitch);
    return std::clamp(v, 0, 100);
}

// Nothing is dropped: a blank at a cut stays at the end of the piece before it, so the pieces
// joined give the text again. "Oi. Bom dia" becomes "Oi. " and "Bom dia".
std::vector<std::string> splitText(const std::string& text, std::size_t limit) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.size();
        std::size_t sentence = std::string::npos, blank = std::string::npos;
        for (std::size_t i = start; i < text.size() && i - start < limit; ++i) {
            const char c = text[i];
            if (c == ' ' || c == '\n' || c == '\t') {
                // Remembers the last blank within the limit, for use when no sentence ends there.
                blank = i;
                if (i > start) {
                    const char before = text[i - 1];
                    if (before == '.' || before == '!' || before == '?' || before == ';' || before == ':' ||
                        before == '\n') {
                        sentence = i;
                        break;
                    }
                }
            }
        }
        // The first sentence end wins, even in a short text. Without one, a rest within the limit
        // stays whole; a longer one is cut after its last blank, or at the limit itself if it has
        // none.
        if (sentence != std::string::npos)
            end = sentence + 1;
        else if (text.size() - start > limit)
            end = blank != std::string::npos && blank > start ? blank + 1 : start + limit;
        // Never inside a UTF-8 sequence.
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        pieces.push_back(text.substr(start, end - start));
        start = end;
    }
    return pieces;
}

Speaker::Speaker(IAudioDest* destination, Listener listener)
    : destination_(destination), listener_(std::move(listener)), alive_(std::make_shared<bool>(true)) {
    destination_->AddRef();
    // WaveFormatSet refuses a rate of 0, hence the minimum of 1. The sound is 16-bit mono.
    destination_->WaveFormatSet(static_cast<DWORD>(std::max(platform::espeak::sampleRate(), 1)), 16, 1);
    // Held weakly, because a progress call already copied for running can arrive after this
    // speaker is destroyed; the lock then fails and this is not touched.
    std::weak_ptr<bool> alive = alive_;
    destination_->AdviseProgress([this, alive] {
        if (alive.lock()) pump();
    });
}

Speaker::~Speaker() {
    *alive_ = false;
    // Others may keep the destination alive, so the callback is taken back before our reference
    // goes.
    destination_->AdviseProgress(nullptr);
    destination_->Release();
}

void Speaker::schedule() {
    if (posted_) return;
    posted_ = true;
    std::weak_ptr<bool> alive = alive_;
    postCall([this, alive] {
        if (!alive.lock()) return;
        // Cleared before the work, so that a text queued by a listener during it can post the next
        // call.
        posted_ = false;
        pump();
    });
}

void Speaker::queue(std::string utf8, std::uint64_t cookie) {
    texts_.emplace_back(std::move(utf8), cookie);
    schedule();
}

// The state is emptied and the generation changed before Flush, so that anything the flush sets
// off finds no text in hand. A call already posted is left to come and finds nothing to do.
void Speaker::reset() {
    texts_.clear();
    const bool hadSound = current_.audioStarted;
    current_ = Current{};
    ++generation_;
    if (hadSound) destination_->Flush();
}

void Speaker::pump() {
    // A listener or the destination may call back in here while a step runs. Such a call only
    // leaves a mark, and the outer loop takes another step for it.
    if (pumping_) {
        again_ = true;
        return;
    }
    pumping_ = true;
    do {
        again_ = false;
        step();
    } while (again_);
    pumping_ = false;
}

bool Speaker::synthesizeNext() {
    Current& c = current_;
    if (c.nextPiece >= c.pieces.size()) {
        c.synthDone = true;
        return false;
    }
    // What was played already goes before more is added.
    c.samples.erase(c.samples.begin(), c.samples.begin() + static_cast<std::ptrdiff_t>(c.position));
    c.position = 0;
    const std::string& piece = c.pieces[c.nextPiece++];
    platform::espeak::synthesize(piece, params_, [&](const std::int16_t* s, std::size_t n) {
        c.samples.insert(c.samples.end(), s, s + n);
        return true;
    });
    // Set with the last piece, so that step stops asking for more and lets the final block be
    // short.
    if (c.nextPiece >= c.pieces.size()) c.synthDone = true;
    return true;
}

void Speaker::step() {
    const std::uint64_t generation = generation_;
    auto tell = [&](Event e, std::uint64_t cookie) {
        if (listener_) listener_(e, cookie);
        return generation == generation_;  // false: a listener reset us
    };
    for (;;) {
        // reset assigns to current_ in place, so this reference stays valid, but after a reset its
        // contents are no longer this text's.
        Current& c = current_;
        if (!c.active) {
            if (texts_.empty()) return;
            c = Current{};
            c.active = true;
            c.cookie = texts_.front().second;
            c.pieces = splitText(texts_.front().first);
            texts_.pop_front();
            if (!tell(Event::Started, c.cookie)) return;
        }
        DWORD free = 0;
        destination_->FreeSpace(&free);
        while (free > 0) {
            // Pieces are joined until a whole block is ready: if one gives 1500 samples, the next
            // is synthesised before anything is written. Only the end of a text gives a shorter
            // block.
            if (c.samples.size() - c.position < kBlockSamples && !c.synthDone) {
                synthesizeNext();
                continue;
            }
            const std::size_t left = c.samples.size() - c.position;
            if (left == 0) break;
            const std::size_t n = std::min(left, kBlockSamples);
            if (!c.audioStarted) {
                // Set before the listener is told, so that a reset made from AudioStart knows it
                // has to flush.
                c.audioStarted = true;
                if (!tell(Event::AudioStart, c.cookie)) return;
            }
            // Two bytes a sample: a full block is 4096 bytes.
            const HRESULT hr = destination_->DataSet(c.samples.data() + c.position, static_cast<DWORD>(n * 2));
            // After a reset during the write, moving the position would spoil the emptied state.
            if (generation != generation_) return;
            c.position += n;
            if (hr != S_OK) {
                // A key stopped the sound (or the device failed): the rest
                // of this text is not said.
                c.synthDone = true;
                c.pieces.clear();
                c.samples.clear();
                c.position = 0;
                break;
            }
            destination_->FreeSpace(&free);
        }
        if (!c.synthDone || c.position < c.samples.size()) return;  // more when blocks are done
        DWORD pending = 0;
        destination_->Pending(&pending);
        // AudioStop and Done wait until the last blocks have been heard; the progress call for
        // them brings us back here.
        if (pending > 0 && c.audioStarted) return;  // its last blocks still play
        const std::uint64_t cookie = c.cookie;
        const bool started = c.audioStarted;
        // Emptied before the last two events, so that their listeners find no text in hand and a
        // reset from them has nothing to flush.
        c = Current{};
        if (started && !tell(Event::AudioStop, cookie)) return;
        if (!tell(Event::Done, cookie)) return;
    }
}

}  // namespace EspeakVoices
