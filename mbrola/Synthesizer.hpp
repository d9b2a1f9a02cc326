// The diphone synthesizer behind the C interface: input parsing, the phoneme
// queue, the pitch curve and TD-PSOLA over the voice's diphones.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "voice_format.hpp"

namespace navmbr {

class Synthesizer {
public:
    int init(const std::string& path, const std::string& rename, const std::string& clone);
    void close();
    void reset();
    int write(const char* text);
    int flush();
    int read(int16_t* out, int n);

    int lastError() const { return error_; }
    const std::string& lastErrorText() const { return errorText_; }
    void setNoError(bool on) { noError_ = on; }
    bool noError() const { return noError_; }
    void setFreq(int hz);
    int freq() const { return freq_; }
    void setVolume(float ratio) { volume_ = ratio; }
    float volume() const { return volume_; }
    bool loaded() const { return loaded_; }
    // Information texts about the voice; false when there is no such text.
    bool info(int index, std::string& text) const;

private:
    struct Item {
        bool flush = false;
        int ph = 0;              // voice phoneme index
        int64_t start = 0, len = 0;
        std::size_t bytes = 0;   // input bytes it holds
        bool leftMissing = false;  // no diphone with the phoneme before it
    };
    struct PitchPoint {
        double t, hz;
    };
    struct Segment {
        int d = -1;                  // diphone index
        double src0 = 0, src1 = 0;   // source range inside the diphone
        double t0 = 0, t1 = 0;       // target range, output samples
        int markLo = 0, markHi = 0;  // marks of the diphone that belong to this half (all when it holds none)
        bool middleFirst = false;    // the phoneme's middle is at src0, not src1
    };

    void fail(int code, const std::string& text);
    void parseLine(const std::string& line, std::size_t bytes);
    int diphone(int left, int right) const;
    bool ready(std::size_t i) const;
    void pump();
    void synthesizePhone(const Item& x, int prev, int next, bool leftMissing, bool rightMissing);
    Segment half(int d, bool phonemeOnLeft, double t0, double t1) const;
    int nearestMark(const Segment& s, double src) const;
    // The marks either side of a source position and how far it lies between them.
    std::tuple<int, int, double> bracketMarks(const Segment& s, double src) const;
    // One frame (two marks of the same diphone blended by their gains) centred at output time t.
    void addFrame(int d, int mark0, double gain0, int mark1, double gain1, double t, bool reversed);
    int alignment(const Segment& a, int offsetA, const Segment& b) const;
    int computeAlignment(const Segment& a, int offsetA, const Segment& b) const;
    double f0At(double t) const;
    void growTo(int64_t end);
    void endChunk();

    // The voice.
    bool loaded_ = false;
    navdif::Voice voice_;
    std::map<std::string, int> names_;
    std::vector<int> table_;  // left * P + right -> diphone index, -1 when none
    int silence_ = 0;
    int half_ = 0;            // frame half-width: one source period
    std::vector<float> window_;  // Hann window over two source periods
    std::vector<float> frame_;    // the frame being laid on the output
    mutable std::vector<float> scratchA_, scratchB_;  // the sound alignment() compares
    mutable std::unordered_map<uint64_t, int> alignments_;  // of this voice, by diphones and offset

    // Input.
    std::string partial_;
    std::size_t used_ = 0;
    bool flushing_ = false;
    std::deque<Item> queue_;
    double totalMs_ = 0;      // duration parsed since the last reset
    int lastParsed_ = 0;      // phoneme of the last line parsed
    std::vector<PitchPoint> curve_;

    // Synthesis.
    int prev_ = 0;            // left context of the queue's first phoneme
    double nextMark_ = 0;
    int64_t synthesizedTo_ = 0;  // end of the last phoneme synthesised
    std::vector<float> acc_;  // output samples [accStart_, accStart_ + size)
    std::size_t accHead_ = 0; // samples of acc_ already read
    int64_t accStart_ = 0;
    int64_t final_ = 0;       // samples before this are complete
    int lastFrameD_ = -1, lastFrameMark_ = -1, repeats_ = 0;
    // The diphone that leads out of the last phoneme spoken, and how far its frames are moved.
    int carriedD_ = -1, carriedOffset_ = 0;

    int error_ = 0;
    std::string errorText_;
    bool noError_ = false;
    int freq_ = 16000;
    float volume_ = 1.0f;
};

}  // namespace navmbr
