// Kinds 4 and 54 heard at the wave player: what the program plays for a
// text of every accented letter, ç and the cp1252 punctuation is what
// espeak-ng itself makes of the same text in UTF-8, with the voice, rate
// and pitch the settings choose.
#include "../speaking/SpeakingFixture.hpp"
#include "AccentedText.hpp"
#include "TestFolder.hpp"
#include "speaking/SpeechOutput.hpp"
#include "speaking/SpeechStartup.hpp"
#include "platform/services/Espeak.hpp"
#include "speech/SpeechState.hpp"
#include "synth/SystemVoices.hpp"

#include <gtest/gtest.h>

#include <espeak-ng/speak_lib.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Samples = std::vector<std::int16_t>;

std::FILE* referenceFile = nullptr;  // the child's, where the library's callback writes

// What libespeak-ng itself makes of the UTF-8 text with this voice, rate and
// pitch: called directly, not through the program, in a child process that
// starts from the library's state of now. (The library carries a little of
// each text into the next one's sound, so a fresh espeak-ng command matches
// the program only on the process's first text.) The program has opened
// and started the library already.
Samples espeakItself(const std::string& utf8, const std::string& voice, int rate, int pitch) {
    const std::string out = (testsupport::testFolder() / "espeak.raw").string();
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
        return {};
    }
    if (child == 0) {
        void* so = ::dlopen("libespeak-ng.so.1", RTLD_NOW | RTLD_NOLOAD);
        if (!so) ::_exit(2);
        auto setCallback = reinterpret_cast<decltype(&espeak_SetSynthCallback)>(::dlsym(so, "espeak_SetSynthCallback"));
        auto setVoice = reinterpret_cast<decltype(&espeak_SetVoiceByName)>(::dlsym(so, "espeak_SetVoiceByName"));
        auto setParameter = reinterpret_cast<decltype(&espeak_SetParameter)>(::dlsym(so, "espeak_SetParameter"));
        auto synth = reinterpret_cast<decltype(&espeak_Synth)>(::dlsym(so, "espeak_Synth"));
        referenceFile = std::fopen(out.c_str(), "wb");
        if (!setCallback || !setVoice || !setParameter || !synth || !referenceFile) ::_exit(3);
        setCallback([](short* wav, int n, espeak_EVENT*) {
            if (wav && n > 0) std::fwrite(wav, sizeof(short), static_cast<std::size_t>(n), referenceFile);
            return 0;
        });
        if (setVoice(voice.c_str()) != EE_OK) ::_exit(4);
        setParameter(espeakRATE, rate, 0);
        setParameter(espeakPITCH, pitch, 0);
        if (synth(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr) != EE_OK)
            ::_exit(5);
        ::_exit(std::fclose(referenceFile) == 0 ? 0 : 6);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the child calling espeak-ng ended with status " << status;
        return {};
    }
    std::ifstream in(out, std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Samples s(raw.size() / 2);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::int16_t>(testwave::le16(raw, 2 * i));
    return s;
}

// Every block the wave player was given, as one run of samples; all of
// them must be 22050 Hz 16-bit mono.
Samples played() {
    for (const auto& line : platform::headless::soundLog())
        EXPECT_EQ(line.rfind("22050 16 1 ", 0), 0u) << line;
    Samples s;
    for (const auto& block : platform::headless::soundBlocks())
        for (std::size_t i = 0; i + 1 < block.size(); i += 2)
            s.push_back(static_cast<std::int16_t>(block[i] | block[i + 1] << 8));
    return s;
}

// The sound between its first and its last sample above a whisper.
Samples withoutSilentEnds(const Samples& s) {
    constexpr int kWhisper = 16;
    std::size_t a = 0, b = s.size();
    while (a < b && std::abs(s[a]) <= kWhisper) ++a;
    while (b > a && std::abs(s[b - 1]) <= kWhisper) --b;
    return Samples(s.begin() + static_cast<std::ptrdiff_t>(a), s.begin() + static_cast<std::ptrdiff_t>(b));
}

// The same sound up to one constant gain: as long (give or take where a
// whisper ends, which a gain moves by a sample or two), and, at the best
// alignment, what is left once the best gain is taken out is below 1 % of
// its strength.
::testing::AssertionResult sameSound(const Samples& playedSound, const Samples& reference) {
    constexpr std::ptrdiff_t kSlack = 8;
    const Samples a = withoutSilentEnds(playedSound), b = withoutSilentEnds(reference);
    if (b.empty()) return ::testing::AssertionFailure() << "espeak-ng made no sound";
    if (a.empty()) return ::testing::AssertionFailure() << "nothing was played";
    const auto na = static_cast<std::ptrdiff_t>(a.size()), nb = static_cast<std::ptrdiff_t>(b.size());
    if (std::abs(na - nb) > kSlack)
        return ::testing::AssertionFailure() << "played " << a.size() << " samples, espeak-ng made " << b.size();
    double best = 1e9, bestGain = 0;
    for (std::ptrdiff_t shift = -kSlack; shift <= kSlack; ++shift) {
        double ab = 0, bb = 0, aa = 0;
        for (std::ptrdiff_t i = std::max<std::ptrdiff_t>(0, -shift); i < na && i + shift < nb; ++i) {
            const double x = a[static_cast<std::size_t>(i)], y = b[static_cast<std::size_t>(i + shift)];
            ab += x * y, bb += y * y, aa += x * x;
        }
        if (aa <= 0 || bb <= 0) continue;
        const double gain = ab / bb;
        // The energy left over: sum (x - g y)^2 = aa - 2 g ab + g^2 bb.
        const double ratio = std::sqrt(std::max(0.0, aa - 2 * gain * ab + gain * gain * bb) / aa);
        if (ratio < best) best = ratio, bestGain = gain;
    }
    if (bestGain <= 0 || best > 0.01)
        return ::testing::AssertionFailure() << "gain " << bestGain << ", " << 100 * best << " % left over";
    return ::testing::AssertionSuccess();
}

class EspeakText : public fixture::Installation {
protected:
    void SetUp() override {
        Installation::SetUp();
        AuCrt::initialize();
        SpeechStartup::initialize();
    }
};

TEST_F(EspeakText, WhatIsPlayedIsWhatEspeakNgMakesOfTheTextInUtf8) {
    struct Case {
        const char *kind, *voice, *rate, *pitch;
        // What the settings mean to espeak-ng.
        const char* espeakVoice;
        int wordsPerMinute, espeakPitch;
    };
    // The voice numbers count Brazilian Portuguese first, then Portugal's.
    // Kind 4 takes a rate of 80 and above as words a minute and TOM as
    // espeak-ng's pitch, 0 leaving the voice's own; kind 54's rate is
    // -10..10, 0 being espeak-ng's normal 175 and -10 its slowest, 80, and
    // its pitch is the voice's own.
    const Case cases[] = {
        {"4", "1", "0", "0", "roa/pt-BR", 175, 50},
        {"4", "2", "220", "70", "roa/pt", 220, 70},
        {"54", "1", "0", "70", "roa/pt-BR", 175, 50},
        {"54", "2", "-10", "0", "roa/pt", 80, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("TIPOSAPI=") + c.kind + " VOZ=" + c.voice + " VELOCIDADE=" + c.rate + " TOM=" + c.pitch);
        writeIni(std::string("[TRADUTOR]\nSAPI=S\n[SERVFALA]\nVOZ=") + c.voice + "\nVELOCIDADE=" + c.rate +
                 "\nTOM=" + c.pitch + "\nTIPOSAPI=" + c.kind + "\n");
        SpeechStartup::startSpeech(3, "");
        ASSERT_TRUE(SpeechState::state().synthActive) << SystemVoices::startFailure(std::stoi(c.kind));
        const Samples reference = espeakItself(accented::utf8(), c.espeakVoice, c.wordsPerMinute, c.espeakPitch);
        platform::headless::clearSoundLog();
        SpeechOutput::speakText(accented::windows1252());
        SpeechState::waitUntilSilent();
        const Samples sound = played();
        SpeechStartup::endSpeech();
        EXPECT_TRUE(sameSound(sound, reference));
    }
}

// The measure itself: silence around the sound, the blocks it comes in and
// one gain do not matter; one word more does.
TEST(SameSound, OnlyTheSoundBetweenItsSilentEndsCountsUpToOneGain) {
    Samples voice;
    for (int i = 0; i < 20000; ++i) voice.push_back(static_cast<std::int16_t>(8000 * std::sin(i * 0.05) * std::sin(i * 0.0007)));
    Samples quieter(700, 0);
    for (auto v : voice) quieter.push_back(static_cast<std::int16_t>(v / 2));
    quieter.insert(quieter.end(), 3000, 3);
    EXPECT_TRUE(sameSound(quieter, voice));
    Samples longer = voice;
    longer.insert(longer.end(), voice.begin(), voice.begin() + 2000);
    EXPECT_FALSE(sameSound(longer, voice));
    Samples other = voice;
    for (std::size_t i = 5000; i < 6000; ++i) other[i] = static_cast<std::int16_t>(-other[i]);
    EXPECT_FALSE(sameSound(other, voice));
}

}  // namespace
