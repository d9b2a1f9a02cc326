#include "DiphoneVoice.hpp"

#include "LetterRules.hpp"
#include "platform/Platform.hpp"
#include "speech/SpeechState.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

namespace DiphoneVoice {

namespace {

struct Engine {
    std::string lettersDirectory = defaultLettersDirectory;
    std::string diphonesDirectory = defaultDiphonesDirectory;
    std::string voiceName = "DIFONES2";
    std::int32_t cut = 400, minimumKept = 0;
    VoiceUnits::Pauses pauses;
    VoiceUnits::VoiceIndex index;
    std::ifstream samples;
    std::uint64_t samplesSize = 0;
    std::vector<std::uint8_t> buffer;  // empty while stopped
    std::size_t fill = headerBytes;
    std::mt19937 random{std::random_device{}()};
};
Engine g;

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

bool directoryExists(const std::string& dir) {
    std::error_code ec;
    return std::filesystem::is_directory(platform::hostPath(dir), ec);
}

void flush() {
    if (g.fill <= headerBytes) return;
    SpeechState::makeWaveHeader(g.buffer.data(), std::uint32_t(g.fill - headerBytes), 11025, 1, 8);
    SpeechState::playWaveImage(g.buffer.data());
    g.fill = headerBytes;
}

// Sound that does not fit goes out in whole buffers, each played before the
// next is filled, so nothing is cut off however long one recording is.
void append(const std::uint8_t* data, std::size_t a) {
    while (a > 0) {
        if (g.fill + a >= soundBufferSize) {
            flush();
            SpeechState::waitUntilSilent();
        }
        const std::size_t n = std::min(a, soundBufferSize - g.fill);
        std::memcpy(g.buffer.data() + g.fill, data, n);
        g.fill += n;
        data += n;
        a -= n;
    }
}

class Player final : public VoiceUnits::Walker {
protected:
    bool databaseUnit(const std::string& piece, int stress, double factor) override {
        const VoiceUnits::IndexRecord* rec = g.index.find(piece);
        if (!rec) return false;
        std::int64_t m = rec->count;
        if (stress < 2 && piece.size() > 2) {
            m -= g.cut;
            if (m < g.minimumKept) m = std::min<std::int64_t>(rec->count, g.minimumKept);
        }
        m = static_cast<std::int64_t>(double(m) * factor);
        // A record pointing past the samples gives silence, never a read
        // beyond the data.
        if (m <= 0 || std::uint64_t(rec->offset) + rec->count > g.samplesSize) return true;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(m));
        g.samples.clear();
        g.samples.seekg(rec->offset);
        if (!g.samples.read(reinterpret_cast<char*>(bytes.data()), m)) return true;
        append(bytes.data(), bytes.size());
        return true;
    }
    bool letterRecording(const std::string& piece) override {
        std::vector<std::uint8_t> data;
        if (!VoiceUnits::findWaveData(g.lettersDirectory + piece + ".wav", &data)) return false;
        append(data.data(), data.size());
        return true;
    }
    void noise() override {
        std::uniform_int_distribution<int> level(88, 167);
        std::uint8_t bytes[VoiceUnits::noiseSamples];
        for (auto& b : bytes) b = static_cast<std::uint8_t>(level(g.random));
        append(bytes, sizeof bytes);
    }
    void silence(std::int32_t samples) override {
        static const std::vector<std::uint8_t> block(100, 128);
        for (std::int32_t i = 0; i < samples / 100; ++i) append(block.data(), block.size());
    }
};

}  // namespace

void setVoiceName(const std::string& name) { g.voiceName = name.substr(0, 8); }
const std::string& voiceName() { return g.voiceName; }

void setVoiceTiming(std::int32_t cut, std::int32_t minimumKept, std::int32_t wordPause) {
    g.cut = cut;
    g.minimumKept = minimumKept;
    g.pauses.word = wordPause;
}

std::string configuredLettersDirectory() { return withBackslash(lettersSetting()); }
std::string configuredDiphonesDirectory() { return withBackslash(diphonesSetting()); }

const std::string& lettersDirectory() { return g.lettersDirectory; }
const std::string& diphonesDirectory() { return g.diphonesDirectory; }
void setLettersDirectory(const std::string& directory) { g.lettersDirectory = withBackslash(directory); }

bool started() { return !g.buffer.empty(); }

int startRecordedVoice() {
    stopRecordedVoice();
    g.lettersDirectory = lettersSetting();
    g.diphonesDirectory = diphonesSetting();
    if (!directoryExists(g.lettersDirectory) || !directoryExists(g.diphonesDirectory)) return 1;
    g.lettersDirectory = withBackslash(g.lettersDirectory);
    g.diphonesDirectory = withBackslash(g.diphonesDirectory);

    const std::string base = g.diphonesDirectory + g.voiceName;
    if (!VoiceUnits::loadVoiceIndex(base + ".IND", g.index)) return 1;
    g.samples.open(platform::hostPath(base + ".DIF"), std::ios::binary);
    if (!g.samples) return 1;
    g.samples.seekg(0, std::ios::end);
    g.samplesSize = static_cast<std::uint64_t>(std::max<std::streamoff>(0, g.samples.tellg()));

    if (!LetterRules::loadLetterRules(g.diphonesDirectory + "regras.rgr")) return 2;
    if (!LetterRules::loadLetterExceptions(g.diphonesDirectory + "portug.exc")) return 2;

    g.buffer.assign(soundBufferSize, 128);
    g.fill = headerBytes;
    return 0;
}

void stopRecordedVoice() {
    g.buffer.clear();
    g.buffer.shrink_to_fit();
    g.fill = headerBytes;
    LetterRules::freeLetterRules();
    if (g.samples.is_open()) g.samples.close();
    g.samples.clear();
    g.samplesSize = 0;
    g.index.records.clear();
}

void speakPhonetic(const std::string& phonetic, bool pausesOff) {
    if (!started()) return;
    g.fill = headerBytes;
    Player player;
    player.walk(phonetic, pausesOff, g.pauses);
    flush();
}

std::vector<VoiceUnits::PieceLookup> lookupPieces(const std::string& phonetic) {
    return VoiceUnits::lookupPieces(phonetic, g.index, g.lettersDirectory);
}

}  // namespace DiphoneVoice
