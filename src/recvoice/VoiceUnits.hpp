// How a phonetic string becomes database pieces: elements, segmentation into
// units, units into pieces, and the fallbacks for pieces the voice database
// lacks. The diphone player turns the decisions into samples; the tools
// list them, to build and check a voice database.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace VoiceUnits {

// One record of a voice's .IND file (15 bytes on disk).
struct IndexRecord {
    std::string name;  // upper case, at most 8 characters
    std::uint16_t count = 0;
    std::uint32_t offset = 0;
};

struct VoiceIndex {
    std::vector<IndexRecord> records;  // as stored: sorted by name
    // Bisection over the stored order; null when absent.
    const IndexRecord* find(const std::string& upperName) const;
};

// Reads a whole .IND file; a trailing part of a record is ignored.
bool loadVoiceIndex(const std::string& path, VoiceIndex& index);
// Records in the file layout (the tools write indexes with it).
std::string encodeIndexRecord(const IndexRecord&);

constexpr std::size_t maxElement = 40;
constexpr std::size_t maxUnit = 12;
constexpr std::size_t maxPiece = 12;
constexpr int noiseSamples = 300;

struct Pauses {
    std::int32_t word = 100, comma = 4000, fullStop = 8000, semicolon = 6000, colon = 8000;
};

// Walks a phonetic string exactly as the player speaks it. The hooks receive
// the pieces; a derived class gives them sound.
class Walker {
public:
    virtual ~Walker() = default;
    void walk(const std::string& phonetic, bool pausesOff, const Pauses& pauses);

protected:
    // A database unit, upper-cased as the index stores names, or a letter
    // piece such as "_65". True when it was found.
    virtual bool databaseUnit(const std::string& piece, int stress, double factor) = 0;
    virtual bool letterRecording(const std::string& piece) = 0;
    virtual void noise() = 0;
    virtual void silence(std::int32_t samples) = 0;
    // Every piece looked up, depth 0 when a unit asked for it, deeper when a
    // fallback did; `sounded` tells whether it, or its fallbacks, all found sound.
    virtual void pieceLookedUp(std::size_t entry, const std::string& piece, int depth, bool found) {}
    virtual void pieceSettled(std::size_t entry, bool sounded) {}

private:
    void segment(const std::string& s, double x);
    void playUnit(std::string u, double x);
    bool playPiece(std::string p, int stress, double x, int depth);

    int stress_ = 1;
    std::size_t entries_ = 0;
};

// Lookups the player would make for a phonetic string, in order.
struct PieceLookup {
    std::string piece;  // "$KA" (upper case, as looked up) or "_65"
    int depth = 0;      // 0: asked for by a unit; 1 and more: by a fallback
    bool letter = false;  // a letter recording, not a database unit
    bool found = false;   // the database (or the letters folder) has it
    bool covered = false; // found, or every fallback under it found sound
};
// Whether each letter recording exists, kept across calls by a caller that
// looks up many texts (a word list would open the same files again and again).
using LetterCache = std::map<std::string, bool>;
std::vector<PieceLookup> lookupPieces(const std::string& phonetic, const VoiceIndex& index,
                                      const std::string& lettersDirectory, LetterCache* cache = nullptr);

// The sample data of a RIFF WAVE file: "RIFF", "fmt " at byte 12, chunks
// walked to "data". False for anything else or an empty data chunk.
bool findWaveData(const std::string& fileName, std::vector<std::uint8_t>* samples);

// A recording's bytes (a host path), read once a run while the file stays the
// same; null when it cannot be read. Valid until the next call.
const std::string* recordingBytes(const std::string& hostPath);
// Forgets the recordings read, as at program start.
void reset();

}  // namespace VoiceUnits
