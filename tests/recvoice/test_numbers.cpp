/*
 * Checks the two halves of speaking a number: numberToWords turns an integer into Portuguese text,
 * and playNumberWords turns such text into recordings joined into one sound. The first test
 * compares text alone and needs no files. The others write recordings that each hold one sample
 * value, play a phrase through the headless sound log, and read the names back with played(). That
 * log accumulates, so it is cleared between phrases.
 */
#include "NamedRecordings.hpp"
#include "recvoice/DiphoneVoice.hpp"
#include "recvoice/NumberWords.hpp"

using NumberWords::numberToWords;
using NumberWords::playNumberWords;

TEST(NumberToWords, Table) {
    // "e" stands before the last non-zero group of three digits only: 2147483647 has it before
    // "seiscentos" but not before "cento" or "quatrocentos". A leading thousand is plain "mil",
    // yet 1001000 gives "um mil". Round thousands and millions keep a trailing blank. Accents are
    // single Latin-1 bytes, and the literal is split after \xF5 because the "e" that follows would
    // be read as another hex digit.
    struct Case { std::int32_t value; const char* words; } cases[] = {
        {0, "zero"},
        {1, "um"},
        {16, "dezesseis"},
        {17, "dezessete"},
        {21, "vinte e um"},
        {100, "cem"},
        {101, "cento e um"},
        {110, "cento e dez"},
        {200, "duzentos"},
        {999, "novecentos e noventa e nove"},
        {1000, "mil "},
        {1001, "mil e um"},
        {1100, "mil e cem"},
        {1234, "mil e duzentos e trinta e quatro"},
        {2000, "dois mil "},
        {21000, "vinte e um mil "},
        {100000, "cem mil "},
        {1000000, "um milh\xE3o "},
        {1001000, "um milh\xE3o e um mil "},
        {2500000, "dois milh\xF5" "es e quinhentos mil "},
        {1000000000, "um bilh\xE3o "},
        {2147483647, "dois bilh\xF5" "es cento e quarenta e sete milh\xF5" "es quatrocentos e oitenta e tres mil "
                     "e seiscentos e quarenta e sete"},
    };
    for (auto& c : cases) EXPECT_EQ(numberToWords(c.value), c.words) << c.value;
}

class Numbers : public NamedRecordings {
protected:
    void SetUp() override {
        NamedRecordings::SetUp();
        // Must follow the base SetUp, which fills letters.
        DiphoneVoice::setLettersDirectory(letters);
        // Names keep at most seven letters after the underscore. "dezesseis" and "dezessete" agree
        // in their first seven, so 17 has the separate name "_dezeset".
        record({"_zero", "_um", "_uma", "_dois", "_duas", "_vinte", "_e", "_dezesse", "_dezeset", "_mil",
                "_milhao", "_milhoes", "_quinhen", "_bilhoes", "_cento", "_quarent", "_sete", "_quatroc",
                "_oitenta", "_tres", "_seiscen"});
    }
};

TEST_F(Numbers, WordsJoinIntoOneSound) {
    struct Case { std::int32_t value; bool feminine; const char* played; } cases[] = {
        {16, false, "_dezesse"},
        {17, false, "_dezeset"},
        {21, true, "_vinte _e _uma"},
        {2, true, "_duas"},
        {1001000, true, "_um _milhao _e _um _mil"},  // only the last word changes gender
        {1000000, false, "_um _milhao"},
        {2500000, false, "_dois _milhoes _e _quinhen _mil"},
        {2147483647, false,
         "_dois _bilhoes _cento _e _quarent _e _sete _milhoes _quatroc _e _oitenta _e _tres _mil _e _seiscen "
         "_e _quarent _e _sete"},
    };
    for (auto& c : cases) {
        platform::headless::clearSoundLog();
        playNumberWords(numberToWords(c.value), c.feminine);
        // A second block would show up here as " |".
        EXPECT_EQ(played(), c.played) << c.value;
        EXPECT_EQ(soundLog().size(), c.value == 2147483647 ? 1u : 1u) << c.value;
    }
}

// Recordings are read once a run, but one rewritten or taken away since is
// played as it is now.
TEST_F(Numbers, ARecordingRewrittenOrTakenAwayIsPlayedAsItIsNow) {
    // This first playing makes the program read the recording before the file changes.
    playNumberWords("vinte", false);
    EXPECT_EQ(played(), "_vinte");
    platform::headless::clearSoundLog();
    // The 600 samples lose their last to the closing silence; 599 rounds up to two lengths of 300,
    // hence "_tres" twice.
    writeWave("letras/_vinte.wav", 2 * length, valueOf["_tres"]);
    playNumberWords("vinte", false);
    EXPECT_EQ(played(), "_tres _tres");
    platform::headless::clearSoundLog();
    fs::remove(dir / "letras/_vinte.wav");
    playNumberWords("vinte e um", false);
    EXPECT_EQ(played(), "_e _um");
}

TEST_F(Numbers, BlanksMissingRecordingsAndEmptyText) {
    // The feminine form must reach "um" even with a blank after it.
    playNumberWords("  vinte   e  um ", true);
    EXPECT_EQ(played(), "_vinte _e _uma");
    platform::headless::clearSoundLog();
    playNumberWords("vinte e nove", false);  // no _nove recording
    EXPECT_EQ(played(), "_vinte _e");
    platform::headless::clearSoundLog();
    playNumberWords("", false);
    playNumberWords("   ", false);
    EXPECT_TRUE(soundLog().empty());
}

TEST_F(Numbers, ABufferOfThirtyThousandBytes) {
    writeWave("letras/_vinte.wav", 20000, valueOf["_vinte"]);
    // 20000 + 9999 leaves one byte free, which stays unused: "um" is not split to fill it.
    writeWave("letras/_e.wav", 9999, valueOf["_e"]);
    writeWave("letras/_um.wav", 40000, valueOf["_um"]);
    playNumberWords("vinte e um", false);
    // vinte and e fit together; um is longer than the buffer and keeps what fits.
    EXPECT_EQ(soundLog(), (std::vector<std::string>{"11025 8 1 29999", "11025 8 1 30000"}));
}
