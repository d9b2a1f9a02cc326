/*
 * Plays phonetic text by joining recorded units into one wave image in memory. startRecordedVoice
 * loads the unit index, opens the samples, loads the letter rules and allocates the buffer last;
 * until then speakPhonetic does nothing. For each text a Player is walked over the phonetic
 * string, and its overrides hand their sound to append, which copies it into the shared buffer and
 * has flush play it when full. Everything lives in one State, so the voice name must be set before
 * the start to count.
 */
#include "DiphoneVoice.hpp"

#include "LetterRules.hpp"
#include "platform/base/ModuleState.hpp"
#include "platform/desktop/Platform.hpp"
#include "platform/host/HostFiles.hpp"
#include "speech/SpeechState.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace DiphoneVoice {

namespace {

struct State {
    std::string lettersDirectory = defaultLettersDirectory;
    std::string diphonesDirectory = defaultDiphonesDirectory;
    std::string voiceName = "DIFONES2";
    std::int32_t cut = 400, minimumKept = 0;
    VoiceUnits::Pauses pauses;
    VoiceUnits::VoiceIndex index;
    // The voice's samples, read where each unit lies: one call a unit.
    platform::RandomAccessFile samples;
    // Size of the open sample data, against which databaseUnit checks each record; 0 while
    // stopped.
    std::uint64_t samplesSize = 0;
    // Null while stopped. Only what was filled is played: left as it comes,
    // the pages a short text never reaches are never touched.
    std::unique_ptr<std::uint8_t[]> buffer;
    // Where the next sample goes. It starts behind the space kept for the wave header, so fill ==
    // headerBytes means that no sound is waiting.
    std::size_t fill = headerBytes;
    std::mt19937 random{std::random_device{}()};
};

State& state() { return platform::moduleState<State>(reset); }

// File names are appended straight to these folders, so the backslash must be there; one already
// present isn't doubled.
std::string withBackslash(std::string dir) {
    if (dir.empty() || dir.back() != '\\') dir += '\\';
    return dir;
}

// The folders as the settings name them.
std::string lettersSetting() {
    return platform::getProfileString("TRADUTOR", "dirLetras", defaultLettersDirectory, "AURIVA.INI", 80);
}
std::string diphonesSetting() {
    return platform::getProfileString("TRADUTOR", "DIRDIFONES", defaultDiphonesDirectory, "AURIVA.INI", 80);
}

bool directoryExists(const std::string& dir) { return platform::isFolder(platform::hostPath(dir)); }

void flush() {
    State& st = state();
    if (st.fill <= headerBytes) return;
    // The header is written last because only now is the length known. A full buffer carries 64000
    // - 44 = 63956 samples, about 5.8 seconds at 11025 a second.
    SpeechState::makeWaveHeader(st.buffer.get(), std::uint32_t(st.fill - headerBytes), 11025, 1, 8);
    SpeechState::playWaveImage(st.buffer.get());
    st.fill = headerBytes;
}

// Sound that does not fit goes out in whole buffers, each played before the
// next is filled, so nothing is cut off however long one recording is.
void append(const std::uint8_t* data, std::size_t a) {
    State& st = state();
    while (a > 0) {
        if (st.fill + a >= soundBufferSize) {
            flush();
            // The next copy overwrites the same buffer, so the sound just handed over must have
            // ended first.
            SpeechState::waitUntilSilent();
        }
        // n is never 0, so the loop always advances: either the piece fits, or flush has just put
        // fill back to 44. With fill at 60044 and 5000 bytes to add, the buffer is played first
        // and the bytes then go in at 44.
        const std::size_t n = std::min(a, soundBufferSize - st.fill);
        std::memcpy(st.buffer.get() + st.fill, data, n);
        st.fill += n;
        data += n;
        a -= n;
    }
}

// A unit shortened at play time ends wherever the cut falls, often in the
// middle of a vowel; before a pause that is a click. Its last few
// milliseconds fade to silence instead (the length stays the same).
void fadeOutCut(std::vector<std::uint8_t>& bytes) {
    // At most a quarter of the unit fades. Under four samples n is 0, and the loop with its
    // division is skipped.
    const std::size_t n = std::min(cutFadeSamples, bytes.size() / 4);
    for (std::size_t i = 0; i < n; ++i) {
        // 128 is the silent level. i counts from the end: the last sample becomes 128 exactly, and
        // with n = 33 a sample of 194 at i = 11 becomes 128 + 66 * 11 / 33 = 150.
        const int v = bytes[bytes.size() - 1 - i] - 128;
        bytes[bytes.size() - 1 - i] = static_cast<std::uint8_t>(128 + v * int(i) / int(n));
    }
}

class Player final : public VoiceUnits::Walker {
protected:
    bool databaseUnit(const std::string& piece, int stress, double factor) override {
        State& st = state();
        const VoiceUnits::IndexRecord* rec = st.index.find(piece);
        // False is kept for a piece the index lacks. A known unit that can't be played returns
        // true and stays silent.
        if (!rec) return false;
        std::int64_t m = rec->count;
        // Only units of three or more characters with stress below 2 are shortened. With 1000
        // samples and a cut of 400, 600 remain; if minimumKept is 700, 700 remain; a unit of 500
        // samples then keeps its 500, as the minimum never lengthens it.
        if (stress < 2 && piece.size() > 2) {
            m -= st.cut;
            if (m < st.minimumKept) m = std::min<std::int64_t>(rec->count, st.minimumKept);
        }
        m = static_cast<std::int64_t>(double(m) * factor);
        // A record pointing past the samples gives silence, never a read
        // beyond the data.
        if (m <= 0 || std::uint64_t(rec->offset) + rec->count > st.samplesSize) return true;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(m));
        if (st.samples.readAt(bytes.data(), bytes.size(), rec->offset) != bytes.size()) return true;
        // A unit played in full ends as it was recorded and needs no fade.
        if (m < rec->count) fadeOutCut(bytes);
        append(bytes.data(), bytes.size());
        return true;
    }
    bool letterRecording(const std::string& piece) override {
        State& st = state();
        std::vector<std::uint8_t> data;
        if (!VoiceUnits::findWaveData(st.lettersDirectory + piece + ".wav", &data)) return false;
        append(data.data(), data.size());
        return true;
    }
    void noise() override {
        State& st = state();
        // Both ends are included, so the noise swings about evenly around the silent level 128.
        std::uniform_int_distribution<int> level(88, 167);
        std::uint8_t bytes[VoiceUnits::noiseSamples];
        for (auto& b : bytes) b = static_cast<std::uint8_t>(level(st.random));
        append(bytes, sizeof bytes);
    }
    void silence(std::int32_t samples) override {
        std::uint8_t block[100];
        std::memset(block, 128, sizeof block);
        // Silence is laid down in whole blocks of 100 samples: 250 gives 200, and less than 100
        // gives none.
        for (std::int32_t i = 0; i < samples / 100; ++i) append(block, sizeof block);
    }
};

}  // namespace

void setVoiceName(const std::string& name) { state().voiceName = name.substr(0, 8); }
const std::string& voiceName() { return state().voiceName; }

// Unlike the voice name, these values are read while speaking, so a change takes effect from the
// next unit or text without a restart.
void setVoiceTiming(std::int32_t cut, std::int32_t minimumKept, std::int32_t wordPause) {
    State& st = state();
    st.cut = cut;
    st.minimumKept = minimumKept;
    st.pauses.word = wordPause;
}

// Read from the settings at each call, so the answer can differ from lettersDirectory(), which
// holds what the last start or setLettersDirectory stored.
std::string configuredLettersDirectory() { return withBackslash(lettersSetting()); }
std::string configuredDiphonesDirectory() { return withBackslash(diphonesSetting()); }

const std::string& lettersDirectory() { return state().lettersDirectory; }
const std::string& diphonesDirectory() { return state().diphonesDirectory; }
void setLettersDirectory(const std::string& directory) { state().lettersDirectory = withBackslash(directory); }

bool started() { return state().buffer != nullptr; }

int startRecordedVoice() {
    State& st = state();
    // Stopping first makes every early return below leave started() false. What was loaded before
    // a failure stays until the next stop or start.
    stopRecordedVoice();
    st.lettersDirectory = lettersSetting();
    st.diphonesDirectory = diphonesSetting();
    if (!directoryExists(st.lettersDirectory) || !directoryExists(st.diphonesDirectory)) return 1;
    st.lettersDirectory = withBackslash(st.lettersDirectory);
    st.diphonesDirectory = withBackslash(st.diphonesDirectory);

    const std::string base = st.diphonesDirectory + st.voiceName;
    if (!VoiceUnits::loadVoiceIndex(base + ".IND", st.index)) return 1;
    if (!st.samples.open(platform::hostPath(base + ".DIF"))) return 1;
    // A negative size counts as 0, and databaseUnit then plays no unit at all.
    st.samplesSize = static_cast<std::uint64_t>(std::max<std::int64_t>(0, st.samples.size()));

    if (!LetterRules::loadLetterRules(st.diphonesDirectory + "regras.rgr")) return 2;
    if (!LetterRules::loadLetterExceptions(st.diphonesDirectory + "portug.exc")) return 2;

    // Allocated only after every load has succeeded, because started() takes the buffer's presence
    // as the sign of a usable voice.
    st.buffer = std::make_unique_for_overwrite<std::uint8_t[]>(soundBufferSize);
    st.fill = headerBytes;
    return 0;
}

// Name, timing and folders are kept, so a later start can use the same voice again.
void stopRecordedVoice() {
    State& st = state();
    st.buffer.reset();
    st.fill = headerBytes;
    LetterRules::freeLetterRules();
    st.samples.close();
    st.samplesSize = 0;
    st.index.records.clear();
}

void speakPhonetic(const std::string& phonetic, bool pausesOff) {
    State& st = state();
    if (!started()) return;
    st.fill = headerBytes;
    Player player;
    player.walk(phonetic, pausesOff, st.pauses);
    flush();
}

// Works on the index in memory, which is empty while the voice is stopped.
std::vector<VoiceUnits::PieceLookup> lookupPieces(const std::string& phonetic) {
    State& st = state();
    return VoiceUnits::lookupPieces(phonetic, st.index, st.lettersDirectory);
}

void reset() { platform::renewState<State>(); }

}  // namespace DiphoneVoice
