// The shipped rules and exceptions give the phonetic strings a Brazilian
// speaker expects: syllables as elements, the stressed vowel in capitals.
#include "DataFolder.hpp"
#include "recvoice/LetterRules.hpp"

#include <gtest/gtest.h>

using namespace datatest;

namespace {

class Rules : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string dir = platform::hostPath(ini("TRADUTOR", "DIRDIFONES"));
        ASSERT_TRUE(LetterRules::loadLetterRules(dir + "/regras.rgr"));
        ASSERT_TRUE(LetterRules::loadLetterExceptions(dir + "/portug.exc"));
    }
};

struct Case {
    const char* text;  // UTF-8, as typed
    const char* phonetic;
};

}  // namespace

TEST_F(Rules, WordsThatMatter) {
    const Case cases[] = {
        // stress, plural, accents
        {"casa", "[ k/A/ z/a^]"},
        {"casas", "[ k/A/ z/a^/s]"},
        {"jardim", "[ j/a/r/ dj/I~]"},
        {"sofá", "[ s/o^/ f/A]"},
        {"você", "[ v/o^/ s/E^]"},
        {"avô", "[a/ v/O^]"},
        // nasal vowels and diphthongs
        {"campo", "[ k/A~/ p/u]"},
        {"tempo", "[ t/E~/ p/u]"},
        {"mundo", "[ m/u~/ d/u]"},
        {"sim", "[ s/i~]"},
        {"bem", "[ b/e~y]"},
        {"homem", "[/O^/ m/e~y]"},
        {"falam", "[ f/A/ l/a~w]"},
        {"mão", "[ m/A~w]"},
        {"irmãos", "[i/r/ m/A~w/s]"},
        {"mãe", "[ m/A~y]"},
        {"põe", "[ p/O~y]"},
        // a before m, n, nh: nasal where stressed, closed elsewhere
        {"cama", "[ k/A~/ m/a^]"},
        {"banho", "[ b/A~/ nh/u]"},
        {"camada", "[ k/a^/ m/A/ d/a^]"},
        {"L\xC3\xAD" "bano", "[ l/I/ b/a^/ n/u]"},
        {"fal\xC3\xA1vamos", "[ f/a/ l/A/ v/a^/ m/u/s]"},
        {"c\xC3\xA2mara", "[ k/A~/ m/a/ r/a^]"},
        // lh, nh, rr, r at the start and after n, ss, ç
        {"filho", "[ f/i/ ly/u]"},
        {"carro", "[ k/A/ rr/u]"},
        {"rato", "[ rr/A/ t/u]"},
        {"honra", "[/O~/ rr/a^]"},
        {"passo", "[ p/A/ s/u]"},
        {"caça", "[ k/A/ s/a^]"},
        // x, s between vowels, s before a voiced consonant
        {"caixa", "[ k/A/y/ x/a^]"},
        {"xícara", "[ x/I/ k/a/ r/a^]"},
        {"texto", "[ t/E^/s/ t/u]"},
        {"exame", "[e^/ z/A~/ m/i]"},
        {"táxi", "[ t/A/k/ s/i]"},
        {"mesa", "[ m/E^/ z/a^]"},
        {"mesmo", "[ m/E^/z/ m/u]"},
        // final l as u
        {"mal", "[ m/A/w]"},
        {"papel", "[ p/a/ p/E/w]"},
        // di, ti, final de and te
        {"dia", "[ dj/i/ a^]"},
        {"tia", "[ tch/i/ a^]"},
        {"pode", "[ p/O/ dji]"},
        {"noite", "[ n/O^/y/ tchi]"},
        // qu, gu
        {"queijo", "[ ke^/y/ j/u]"},
        {"quando", "[ kwa~/ d/u]"},
        {"água", "[A/ gwa^]"},
        // a final -ia, -io after the accented syllable is one syllable
        {"hist\xC3\xB3ria", "[/i/s/ t/O/ r/y/a^]"},
        {"v\xC3\xA1rio", "[ v/A/ r/y/u]"},
        {"ci\xC3\xAAncia", "[ s/i/ E~/ s/y/a^]"},
        {"rio", "[ rr/i/ u]"},
        // hiatus and glides
        {"pai", "[ p/A/y]"},
        {"saúde", "[ s/a/ U/ dji]"},
        // words of one vowel, unstressed
        {"de", "[ dji]"},
        {"e", "[i]"},
        // exceptions, found also through the plural
        {"muitos", "[ m/u~/y/ t/u/s]"},
        {"ela", "[E/ l/a^]"},
        // several words; letters spelled
        {"Qual o nome", "[ kwa/w][u][ n/O^/ m/i]"},
        {"tv", "[ /_t][ /_v]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LetterRules::textToPhonetic(platform::utf8ToCp1252(c.text)), c.phonetic) << c.text;
}

TEST_F(Rules, NoAccentMarkIsLeftToBeSpelled) {
    // Every accented letter of Windows-1252 reaches the rules as a vowel and
    // its mark; a mark no rule takes would be spoken as its own name.
    for (int c = 192; c <= 255; ++c) {
        const std::string word = std::string("p") + char(c) + "ta";
        const std::string ph = LetterRules::textToPhonetic(word);
        for (const char* mark : {"_'", "_^", "_~", "_`", "_\""})
            EXPECT_EQ(ph.find(mark), std::string::npos) << c << " " << ph;
    }
}
