// The C entry points over one synthesizer per process.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Synthesizer.hpp"
#include "mbrola_api.h"

namespace {

// Offers the synthesizer as plain C calls over one static object, built on first use, so voice,
// queued text, errors, rate and volume are shared by its callers. A voice is loaded first, then
// phoneme lines are written, a flush ends the utterance, and reading drives the synthesis. Phone
// records live on the heap apart from that object.
navmbr::Synthesizer& synth() {
    static navmbr::Synthesizer s;
    return s;
}

// Returns the full text length, not the bytes copied, so a result of at least length means
// truncation: seven characters into a buffer of 5 store four plus the terminator and return 7.
int copyText(const std::string& text, char* buffer, int length) {
    if (buffer && length > 0) {
        std::size_t n = std::min<std::size_t>(text.size(), std::size_t(length - 1));
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return int(text.size());
}

unsigned char toUlaw(int16_t s) {
    const int bias = 0x84, clip = 32635;
    int sign = (s >> 8) & 0x80;
    int v = sign ? -int(s) : int(s);
    // Clipping first keeps the sum within 15 bits, and the bias guarantees a set bit at 7 or above
    // for the exponent search. For 1000 the sum is 1132, giving exponent 3, mantissa 1 and the
    // byte 0xCE.
    v = std::min(v, clip) + bias;
    int exponent = 7;
    for (int mask = 0x4000; (v & mask) == 0 && exponent > 0; mask >>= 1) --exponent;
    int mantissa = (v >> (exponent + 3)) & 0x0F;
    return static_cast<unsigned char>(~(sign | (exponent << 4) | mantissa));
}

unsigned char toAlaw(int16_t s) {
    int sign = s >= 0 ? 0x80 : 0;
    // -32768 has no positive 16-bit counterpart; unlimited, it would shift to 4096 and get
    // mantissa 0 instead of 15.
    int v = s >= 0 ? s : std::min(-int(s), 32767);
    v >>= 3;  // 13-bit magnitude
    int exponent = 0;
    for (int t = v >> 5; t && exponent < 7; t >>= 1) ++exponent;
    // Exponents 0 and 1 share one step size, hence the same shift by 1.
    int mantissa = exponent ? (v >> exponent) & 0x0F : (v >> 1) & 0x0F;
    return static_cast<unsigned char>((sign | (exponent << 4) | mantissa) ^ 0x55);
}

}  // namespace

struct MBR_Phone {
    std::string name;
    float duration = 0;
    std::vector<std::pair<float, float>> points;
};

extern "C" {

int init_MBR(const char* database) {
    if (!database) return MBR_ERR_ARGUMENT;
    return synth().init(database, "", "");
}

int init_rename_MBR(const char* database, const char* rename, const char* clone) {
    if (!database) return MBR_ERR_ARGUMENT;
    return synth().init(database, rename ? rename : "", clone ? clone : "");
}

void close_MBR(void) { synth().close(); }
void reset_MBR(void) { synth().reset(); }
int write_MBR(const char* text) { return synth().write(text); }
int flush_MBR(void) { return synth().flush(); }
int read_MBR(short* buffer, int n) { return synth().read(buffer, n); }

int readtype_MBR(void* buffer, int n, int type) {
    if (type == MBR_LIN16) return synth().read(static_cast<short*>(buffer), n);
    if (!buffer || n < 0 || type < MBR_LIN16 || type > MBR_ALAW) return MBR_ERR_ARGUMENT;
    std::vector<int16_t> tmp(std::size_t(n) + 1);
    // A negative error code skips the loop below and is returned unchanged.
    int got = synth().read(tmp.data(), n);
    auto* out = static_cast<unsigned char*>(buffer);
    for (int i = 0; i < got; ++i) {
        switch (type) {
        // Moves the signed range to unsigned: -32768 becomes 0, silence 128, 32767 becomes 255.
        case MBR_LIN8: out[i] = static_cast<unsigned char>((tmp[i] >> 8) + 128); break;
        case MBR_ULAW: out[i] = toUlaw(tmp[i]); break;
        default: out[i] = toAlaw(tmp[i]); break;
        }
    }
    return got;
}

int lastError_MBR(void) { return synth().lastError(); }
void lastErrorStr_MBR(char* buffer, int length) { copyText(synth().lastErrorText(), buffer, length); }
void setNoError_MBR(int no_error) { synth().setNoError(no_error != 0); }
int getNoError_MBR(void) { return synth().noError() ? 1 : 0; }
// A rate outside 8000 to 48000 is ignored; an accepted one drops queued input and unread sound, so
// set it before writing.
void setFreq_MBR(int freq) { synth().setFreq(freq); }
int getFreq_MBR(void) { return synth().freq(); }

void setVolumeRatio_MBR(float ratio) {
    // Rejected values leave the old ratio; ratios above 1 are allowed because read clamps each
    // sample.
    if (std::isfinite(ratio) && ratio >= 0) synth().setVolume(ratio);
}
float getVolumeRatio_MBR(void) { return synth().volume(); }

int getVersion_MBR(char* buffer, int length) { return copyText("1.0 NAVIRA diphone synthesizer", buffer, length); }

int getDatabaseInfo_MBR(char* buffer, int length, int index) {
    std::string text;
    if (!synth().info(index, text)) return -1;
    return copyText(text, buffer, length);
}

int setParser_MBR(void* parser) { return parser ? MBR_ERR_ARGUMENT : 0; }

// The caller owns the result until close_Phone.
MBR_Phone* init_Phone(const char* name, float duration_ms) {
    auto* p = new MBR_Phone;
    reset_Phone(p, name, duration_ms);
    return p;
}

void reset_Phone(MBR_Phone* phone, const char* name, float duration_ms) {
    if (!phone) return;
    phone->name = name ? name : "";
    phone->duration = std::isfinite(duration_ms) && duration_ms > 0 ? duration_ms : 0;
    phone->points.clear();
}

void close_Phone(MBR_Phone* phone) { delete phone; }

// Returns the new point count; points stay in call order, unsorted.
int appendf0_Phone(MBR_Phone* phone, float position, float frequency) {
    if (!phone || !std::isfinite(position) || !std::isfinite(frequency) || position < 0 || position > 100 ||
        frequency <= 0)
        return MBR_ERR_ARGUMENT;
    phone->points.push_back({position, frequency});
    return int(phone->points.size());
}

}  // extern "C"
