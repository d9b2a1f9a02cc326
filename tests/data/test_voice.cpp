// The shipped settings bring the recorded voice up at every speed, its
// databases hold every piece the word list asks for, and a faster speed
// speaks faster.
#include "DataFolder.hpp"
#include "platform/desktop/headless/Headless.hpp"
#include "recvoice/DiphoneVoice.hpp"
#include "recvoice/LetterRules.hpp"
#include "speaking/SpeechStartup.hpp"
#include "speech/SpeechState.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

using namespace datatest;

namespace {

std::size_t bytesPlayed() {
    std::size_t n = 0;
    for (auto& b : platform::headless::soundBlocks()) n += b.size();
    return n;
}

}  // namespace

TEST(Voice, StartsWithResultZeroAtEverySpeed) {
    ::unsetenv("AURIVA_WINDIR");
    SpeechState::initialize();
    for (int speed = 1; speed <= 5; ++speed) {
        SpeechStartup::loadSpeedSettings(speed);
        EXPECT_EQ(DiphoneVoice::startRecordedVoice(), 0) << "speed " << speed << ": " << DiphoneVoice::voiceName();
        DiphoneVoice::stopRecordedVoice();
    }
}

TEST(Voice, NoPieceOfTheWordListIsMissing) {
    ::unsetenv("AURIVA_WINDIR");
    SpeechState::initialize();
    SpeechStartup::loadSpeedSettings(3);
    ASSERT_EQ(DiphoneVoice::startRecordedVoice(), 0);
    auto text = platform::readTextFile(AURIVA_WORDLIST);
    if (!text) GTEST_SKIP() << "no word list at " << AURIVA_WORDLIST;
    std::istringstream in(*text);
    std::size_t pieces = 0, missing = 0;
    std::map<std::string, std::string> examples;
    for (std::string w; std::getline(in, w);) {
        for (auto& l : DiphoneVoice::lookupPieces(LetterRules::textToPhonetic(w))) {
            if (l.depth != 0) continue;
            ++pieces;
            if (!l.covered) {
                ++missing;
                examples.emplace(l.piece, w);
            }
        }
    }
    std::string list;
    for (auto& [piece, word] : examples) list += " " + piece + " (" + word + ")";
    EXPECT_EQ(missing, 0u) << missing << " of " << pieces << " pieces missing:" << list;
    EXPECT_GT(pieces, 1000000u);
    DiphoneVoice::stopRecordedVoice();
}

TEST(Voice, EachSpeedSpeaksFasterThanTheOneBefore) {
    ::unsetenv("AURIVA_WINDIR");
    SpeechState::initialize();
    std::size_t before = 0;
    for (int speed = 1; speed <= 5; ++speed) {
        SpeechStartup::loadSpeedSettings(speed);
        ASSERT_EQ(DiphoneVoice::startRecordedVoice(), 0);
        platform::headless::clearSoundLog();
        DiphoneVoice::speakPhonetic(
            LetterRules::textToPhonetic(platform::utf8ToCp1252("Qual o nome do arquivo de modelos da página")), false);
        const std::size_t played = bytesPlayed();
        EXPECT_GT(played, 11025u) << "speed " << speed;
        if (speed > 1) {
            EXPECT_LT(played * 100, before * 95) << "speed " << speed << " is not faster";
        }
        before = played;
        DiphoneVoice::stopRecordedVoice();
    }
}

// Spellings no word list of the generator holds, Portuguese and foreign:
// every piece they need is a unit of the voice or has a fallback that sounds,
// at every speed.
TEST(Voice, WordsNoListHoldsAreSpokenWholeAtEverySpeed) {
    ::unsetenv("AURIVA_WINDIR");
    SpeechState::initialize();
    const char* words[] = {"utmost", "utrículo", "oldhun", "osfhandle", "Schwarzkopf", "Tchaikovsky", "Dvořák",
                           "ctenóforo", "pneumático", "mnemônico", "Wrzburg", "qwerty", "xyzzy", "hhh", "sfumato",
                           "bdellium", "ptialina", "Ljubljana", "tsunâmi", "Gdańsk"};
    for (int speed = 1; speed <= 5; ++speed) {
        SpeechStartup::loadSpeedSettings(speed);
        ASSERT_EQ(DiphoneVoice::startRecordedVoice(), 0);
        for (const char* w : words)
            for (auto& l : DiphoneVoice::lookupPieces(LetterRules::textToPhonetic(platform::utf8ToCp1252(w))))
                EXPECT_TRUE(l.depth != 0 || l.covered) << "speed " << speed << ": " << l.piece << " of " << w;
        DiphoneVoice::stopRecordedVoice();
    }
}

// The recorded voice never stops dead or starts at full level: no sample
// above 0.1 of full scale touches 2 ms below 0.01 (a click), wherever a unit
// was cut, at a word's end or before a pause, at every speed.
TEST(Voice, SoundNeverStopsDeadOrStartsAtFullLevel) {
    ::unsetenv("AURIVA_WINDIR");
    SpeechState::initialize();
    const char* text = "Os meninos jogaram futebol na praça, até escurecer. Onde fica a estação de trem mais perto "
                       "daqui? O rio transbordou depois das chuvas de verão; quantas pessoas moram nesta casa?";
    const std::size_t quiet = 11025 / 500;
    for (int speed = 1; speed <= 5; ++speed) {
        SpeechStartup::loadSpeedSettings(speed);
        ASSERT_EQ(DiphoneVoice::startRecordedVoice(), 0);
        platform::headless::clearSoundLog();
        DiphoneVoice::speakPhonetic(LetterRules::textToPhonetic(platform::utf8ToCp1252(text)), false);
        std::vector<int> x;
        for (auto& b : platform::headless::soundBlocks())
            for (std::uint8_t v : b) x.push_back(v - 128);
        ASSERT_GT(x.size(), 11025u * 3) << "speed " << speed;
        int cuts = 0;
        std::size_t silentRun = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            const bool loud = std::abs(x[i]) > 12;  // above 0.1 of full scale (128)
            if (loud && silentRun >= quiet) ++cuts;  // starts at full level
            if (loud) {
                std::size_t j = i + 1;
                while (j < x.size() && std::abs(x[j]) <= 1 && j - i <= quiet) ++j;
                if (j - i > quiet) ++cuts;  // stops dead
            }
            silentRun = std::abs(x[i]) <= 1 ? silentRun + 1 : 0;
        }
        EXPECT_EQ(cuts, 0) << "speed " << speed;
        DiphoneVoice::stopRecordedVoice();
    }
}
