/*
 * Plays wave-out blocks, looping sounds and beeps, each on its own SDL device with a
 * heap-allocated Stream that the device's callback, feed(), reads on SDL's audio thread. open()
 * gives out a handle and write() queues headers by pointer; a header comes back as MM_WOM_DONE
 * from feed() once its bytes are used up, or from reset(). The queue and offset are shared with
 * the callback, so once a device runs the other methods touch them only under SDL_LockAudioDevice.
 * close() refuses while blocks are queued, so stopping early means reset() first.
 */
#include "SdlAudio.hpp"

#include "platform/base/ModuleState.hpp"
#include "platform/desktop/WaveFile.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace platform::sdl {

void resetAlsaNotes();

namespace {

// ALSA writes its complaints (no card, no such device) straight to standard
// error; they are kept here instead, and the last one explains a failure.
struct AlsaNotes {
    std::mutex lock;
    std::string last;
};
AlsaNotes& alsaNotes() { return moduleState<AlsaNotes>(resetAlsaNotes); }

// Matches ALSA's variadic C handler type. The text is cut at 511 bytes and replaces the note
// before it; the lock is there because ALSA calls this on whichever thread is using it.
extern "C" void keepAlsaNote(const char*, int, const char*, int, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    AlsaNotes& n = alsaNotes();
    std::lock_guard<std::mutex> hold(n.lock);
    n.last = text;
}

std::string lastAlsaNote() {
    AlsaNotes& n = alsaNotes();
    std::lock_guard<std::mutex> hold(n.lock);
    return n.last;
}

// SDL loads ALSA itself when it tries that driver; loading it first (the
// same library, so the same instance) lets its error handler be set.
void quietAlsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return;  // no ALSA: nothing to quiet; the handle stays open otherwise
    auto setHandler = reinterpret_cast<int (*)(Handler)>(::dlsym(alsa, "snd_lib_error_set_handler"));
    if (setHandler) setHandler(&keepAlsaNote);
}

// The device the failure was about, and why, for standard error.
void noteFailure(bool started) {
    std::string device = "o dispositivo de \xC3\xA1udio padr\xC3\xA3o (SDL";
    // SDL has a current driver only once its audio has started; before that, the driver asked for
    // in the environment is named, if there is one.
    const char* driver = started ? SDL_GetCurrentAudioDriver() : nullptr;
    if (driver) device += std::string(", driver ") + driver;
    else if (const char* asked = std::getenv("SDL_AUDIODRIVER"); asked && *asked)
        device += std::string(", SDL_AUDIODRIVER=") + asked;
    device += ")";
    std::string why = SDL_GetError();
    // The literal is split because a hex escape takes in every hex digit after it: the d after
    // \xB4 and the a after \xA7 would become part of the escape.
    if (!started && why.empty()) why = "nenhum driver de \xC3\xA1udio do SDL p\xC3\xB4" "de come\xC3\xA7" "ar";
    const std::string alsa = lastAlsaNote();
    // Under a driver other than ALSA the note would be about something else, so it is left out.
    if (!alsa.empty() && (!driver || std::strcmp(driver, "alsa") == 0)) why += (why.empty() ? "" : "; ALSA: ") + alsa;
    noteSoundFailure(device, why);
}

bool goodFormat(int rate, int bits, int channels) {
    return (bits == 8 || bits == 16) && channels >= 1 && channels <= 2 && rate >= 1000 && rate <= 192000;
}

}  // namespace

Audio::~Audio() { closeAll(); }

// Each device is closed before its Stream is freed, because the callback holds a raw pointer to
// it. Blocks still queued are dropped without MM_WOM_DONE. Everything ends up empty, so a second
// call, such as the destructor's, finds nothing to close.
void Audio::closeAll() {
    for (auto& [h, s] : devices_)
        if (s->id) SDL_CloseAudioDevice(s->id);
    devices_.clear();
    for (auto& s : idle_) SDL_CloseAudioDevice(s->id);
    idle_.clear();
    stopLoop();
    if (beep_ && beep_->id) SDL_CloseAudioDevice(beep_->id);
    beep_.reset();
}

bool Audio::init() {
    // The result is kept either way: after a failure, later calls return false without trying SDL
    // or noting the failure again.
    if (initState_ == 0) {
        quietAlsa();
        initState_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 ? 1 : -1;
        if (initState_ < 0) noteFailure(false);
    }
    return initState_ > 0;
}

bool Audio::start(Stream& s, int rate, int bits, int channels) {
    SDL_AudioSpec want{}, have{};
    want.freq = rate;
    want.format = bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(channels);
    want.samples = kDeviceSamples;
    want.callback = &Audio::feed;
    // The callback uses this address as long as the device is open. Streams sit behind unique_ptr,
    // so moving one between devices_ and idle_ does not move the Stream itself.
    want.userdata = &s;
    // Unsigned 8-bit samples rest at 0x80, signed 16-bit ones at 0. This is set before the device
    // opens because feed() pads with it.
    s.silence = bits == 8 ? 0x80 : 0;
    s.samples = kDeviceSamples;
    s.rate = rate;
    s.bits = bits;
    s.channels = channels;
    // No format changes allowed: SDL converts, the callback sees our bytes.
    s.id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!s.id) return false;
    SDL_PauseAudioDevice(s.id, 0);
    return true;
}

void SDLCALL Audio::feed(void* user, Uint8* out, int len) {
    auto& s = *static_cast<Stream*>(user);
    int pos = 0;
    if (!s.sound.empty()) {
        while (pos < len && (s.looping || s.offset < s.sound.size())) {
            // A loop wraps inside one buffer: with 100 bytes of the image left and 256 to fill, it
            // copies 100 and goes on from the first byte.
            if (s.offset >= s.sound.size()) s.offset = 0;
            std::size_t n = std::min<std::size_t>(s.sound.size() - s.offset, std::size_t(len - pos));
            std::memcpy(out + pos, s.sound.data() + s.offset, n);
            pos += static_cast<int>(n);
            s.offset += n;
        }
        // Only a flag is set here: closing a device from its own callback would wait for itself,
        // so idle() does it from the event loop.
        if (!s.looping && s.offset >= s.sound.size()) s.finished = true;
    }
    while (pos < len && !s.queue.empty()) {
        WaveHeader* h = s.queue.front();
        // The inner min keeps the subtraction from wrapping below zero. With length 1000, offset
        // 900 and 512 bytes to fill, n is 100; the block is finished and the next one supplies the
        // other 412 with no gap. A zero-length block finishes at once.
        std::size_t n = std::min<std::size_t>(h->length - std::min<std::size_t>(s.offset, h->length), std::size_t(len - pos));
        if (n) std::memcpy(out + pos, h->data + s.offset, n);
        pos += static_cast<int>(n);
        s.offset += n;
        if (s.offset >= h->length) {
            s.queue.pop_front();
            s.offset = 0;
            // The flags change before the message is posted, so whoever receives it finds
            // WHDR_DONE set. The header is not touched here afterwards.
            h->flags = (h->flags & ~WHDR_INQUEUE) | WHDR_DONE;
            postMessage(s.callback, MM_WOM_DONE, static_cast<WParam>(s.handle), reinterpret_cast<LParam>(h));
        }
    }
    // After the last block leaves the queue the stream still counts as sounding, until a callback
    // finds nothing to copy.
    s.sounding = pos > 0;
    if (pos < len) std::memset(out + pos, s.silence, static_cast<std::size_t>(len - pos));
}

bool Audio::inFlight(bool audibleOnly) {
    for (auto& [h, s] : devices_) {
        SDL_LockAudioDevice(s->id);
        const bool busy = s->sounding || (!audibleOnly && !s->queue.empty());
        SDL_UnlockAudioDevice(s->id);
        if (busy) return true;
    }
    return false;
}

int Audio::open(WaveOut& device, const WaveFormat& f, Window callback) {
    // The format was checked by the platform layer.
    if (!init()) return MMSYSERR_NODRIVER;
    int rate = static_cast<int>(f.samplesPerSec), bits = f.bitsPerSample, channels = f.channels;
    std::unique_ptr<Stream> s;
    for (auto it = idle_.begin(); it != idle_.end(); ++it) {
        if ((*it)->rate == rate && (*it)->bits == bits && (*it)->channels == channels) {
            s = std::move(*it);
            idle_.erase(it);
            break;
        }
    }
    if (s) {
        SDL_LockAudioDevice(s->id);
        s->handle = next_;
        s->callback = callback;
        // The queue is already empty, since close() refuses otherwise; only the position and the
        // sounding flag are left to clear for the new handle.
        s->offset = 0;
        s->sounding = false;
        SDL_UnlockAudioDevice(s->id);
        SDL_PauseAudioDevice(s->id, 0);
    } else {
        s = std::make_unique<Stream>();
        s->handle = next_;
        s->callback = callback;
        bool ok = start(*s, rate, bits, channels);
        if (!ok && !idle_.empty()) {
            // A sound card that takes one stream at a time: let the kept ones go.
            for (auto& k : idle_) SDL_CloseAudioDevice(k->id);
            idle_.clear();
            ok = start(*s, rate, bits, channels);
        }
        if (!ok) {
            noteFailure(true);
            return MMSYSERR_NODRIVER;
        }
    }
    // Handles count up from 1 and one is used up only on success, so a closed handle is not found
    // in devices_ and gets MMSYSERR_INVALHANDLE.
    device = next_++;
    devices_[device] = std::move(s);
    return MMSYSERR_NOERROR;
}

int Audio::write(WaveOut device, WaveHeader* h) {
    auto it = devices_.find(device);
    if (it == devices_.end()) return MMSYSERR_INVALHANDLE;
    Stream& s = *it->second;
    SDL_LockAudioDevice(s.id);
    // Only the pointer is kept: the header and its data must stay valid until the block is marked
    // WHDR_DONE.
    s.queue.push_back(h);
    SDL_UnlockAudioDevice(s.id);
    return MMSYSERR_NOERROR;
}

int Audio::reset(WaveOut device) {
    auto it = devices_.find(device);
    if (it == devices_.end()) return MMSYSERR_INVALHANDLE;
    Stream& s = *it->second;
    SDL_LockAudioDevice(s.id);
    // Every block is handed back, oldest first, including one partly played. The device stays open
    // and runs on silence.
    while (!s.queue.empty()) {
        WaveHeader* h = s.queue.front();
        s.queue.pop_front();
        h->flags = (h->flags & ~WHDR_INQUEUE) | WHDR_DONE;
        postMessage(s.callback, MM_WOM_DONE, static_cast<WParam>(device), reinterpret_cast<LParam>(h));
    }
    s.offset = 0;
    SDL_UnlockAudioDevice(s.id);
    return MMSYSERR_NOERROR;
}

int Audio::close(WaveOut device) {
    auto it = devices_.find(device);
    if (it == devices_.end()) return MMSYSERR_INVALHANDLE;
    Stream& s = *it->second;
    SDL_LockAudioDevice(s.id);
    bool busy = !s.queue.empty();
    SDL_UnlockAudioDevice(s.id);
    if (busy) return WAVERR_STILLPLAYING;
    // Opening a stream on a sound server takes long enough to delay the echo
    // of a key, and the program closes its device after every sound: the
    // last streams stay open, paused, for the next sound of their format.
    SDL_PauseAudioDevice(s.id, 1);
    // The Stream is moved out before its entry is erased; erasing first would free what the paused
    // device still points to. With two already kept, a third goes in front and the oldest is
    // closed.
    idle_.insert(idle_.begin(), std::move(it->second));
    devices_.erase(it);
    while (idle_.size() > kIdleStreams) {
        SDL_CloseAudioDevice(idle_.back()->id);
        idle_.pop_back();
    }
    return MMSYSERR_NOERROR;
}

std::pair<int, int> Audio::deviceBuffer(WaveOut device) const {
    auto it = devices_.find(device);
    if (it == devices_.end()) return {0, 0};
    return {it->second->samples, it->second->rate};
}

void Audio::playLoop(const std::uint8_t* image, std::size_t size) {
    // Done before any check, so an image that cannot be played still silences the loop before it.
    stopLoop();
    // The console's own tone images: identifiers as it writes them. A data
    // chunk cut short loops what there is of it.
    const wavefile::Image wave = wavefile::read(image, size, {wavefile::Letters::Exact, wavefile::Letters::Exact});
    if (!wave.playable()) return;
    const int channels = wave.format.channels, rate = static_cast<int>(wave.format.sampleRate),
              bits = wave.format.bitsPerSample;
    if (!goodFormat(rate, bits, channels)) return;
    if (wave.data.bytes == 0 || !init()) return;
    auto s = std::make_unique<Stream>();
    s->sound.assign(image + wave.data.offset, image + wave.data.offset + wave.data.bytes);
    s->looping = true;
    if (!start(*s, rate, bits, channels)) {
        noteFailure(true);
        return;
    }
    loop_ = std::move(s);
}

void Audio::stopLoop() {
    if (loop_ && loop_->id) SDL_CloseAudioDevice(loop_->id);
    loop_.reset();
}

void Audio::beep() {
    if (!init()) return;
    if (beep_ && beep_->id) {
        SDL_CloseAudioDevice(beep_->id);
        beep_.reset();
    }
    // 100 ms at 880 Hz, faded in and out so it does not click.
    const int rate = 22050, n = rate / 10, fade = rate / 200;
    auto s = std::make_unique<Stream>();
    s->sound.resize(static_cast<std::size_t>(n) * 2);
    for (int i = 0; i < n; ++i) {
        // Here n is 2205 and fade 110: the gain is 0 at i = 0, 0.5 at 55, 1 from 110 on, and back
        // to 0 at the last sample, 2204.
        double env = std::min({1.0, double(i) / fade, double(n - 1 - i) / fade});
        auto v = static_cast<std::int16_t>(std::lround(9000.0 * env * std::sin(2 * M_PI * 880.0 * i / rate)));
        s->sound[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
        s->sound[2 * i + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    }
    if (!start(*s, rate, 16, 1)) {
        noteFailure(true);
        return;
    }
    beep_ = std::move(s);
}

void Audio::idle() {
    if (beep_ && beep_->finished) {
        SDL_CloseAudioDevice(beep_->id);
        beep_.reset();
    }
}

void resetAlsaNotes() { renewState<AlsaNotes>(); }

}  // namespace platform::sdl
