/*
 * Checks how written Portuguese text becomes speakable words, by tables that pair an input with
 * the exact words expected. Literals go through w before a call and results through u before the
 * comparison. The abbreviations live in a table the module keeps: LoadAbbreviations fills it from
 * a file, and NormalizeText and FindAbbreviation read it afterwards, so a test that expands
 * abbreviations has to load them first.
 */
#include "TtsFixture.hpp"
#include "tts/uttsPreproc.hpp"

using namespace uttsPreproc;
using ttstest::u;
using ttstest::w;

namespace {

// The keys are in mixed case, yet "DR." and "pág." in the cases below must find them. A failed
// ASSERT leaves only this helper, not the test that called it.
void loadAbbreviations() {
    ASSERT_TRUE(LoadAbbreviations(ttstest::writeFile("a.abr", "; comentário\nSr = senhor\n\ndr=doutor\nPág=página\n")));
}

// Blanks are shown as "_" so that the doubled ones the normaliser leaves are visible.
std::string normalized(const std::string& utf8) {
    std::string out = u(NormalizeText(w(utf8)));
    // Going byte by byte cannot damage an accented letter: in UTF-8 the byte of a blank never
    // occurs inside another character.
    for (char& c : out)
        if (c == ' ') c = '_';
    return out;
}

}  // namespace

TEST(Normalize, NumbersSymbolsAndAbbreviations) {
    loadAbbreviations();
    // A period groups thousands only before exactly three digits: "1.000" is mil, while "3.5" and
    // "1.0000" are read with "ponto". Leading zeros or a hyphen between digits force reading digit
    // by digit. The twenty-digit row is cut after fifteen digits: 123456789012345 is read as one
    // number, then 67890 as another.
    struct Case { const char* in; const char* out; } cases[] = {
        {"7", "séte"},                       // a single character is named
        {"7 dias", "sete__dias"},
        {"0", "zéro"},
        {"x0", "xiszero_"},
        {"1.000", "mil__"},
        {"1.000.000,50", "um_milhão__vírgula_cinqüenta_"},
        {"3.5", "três_ponto_cinco_"},
        {"1.0000", "um_ponto_zero_zero_zero_zero_"},
        {"007", "zero_zero_sete_"},
        {"12345678901234567890",
         "cento_e_vinte_e_três_trilhões_quatrocentos_e_cinqüenta_e_seis_bilhões_setecentos_e_oitenta_e_nove_"
         "milhões_doze_mil_e_trezentos_e_quarenta_e_cinco_sessenta_e_sete_mil_e_oitocentos_e_noventa_"},
        {"2020-10", "_dois_zero_dois_zero_traço_um_zero_"},
        {"a - b", "a_,_bê"},
        {"-5 graus", "menos_cinco__graus"},
        {"1º 2ª 3os. 21º 2000º 70ª",
         "primeiro__segunda__terceiros__vigésimo_primeiro__dois_mil___septuagésima_"},
        {"1o. 2a. 4as.", "primeiro__segunda__quartas_"},
        {"PQ", "pêquê"},
        {"FGTS", "éfejêtêésse"},
        {"CD", "_sê_dê"},
        {"o Sr. Silva", "o_senhor_Silva"},
        {"o DR. Silva", "o_doutor_Silva"},
        {"veja a pág. 3", "veja_a_página_três_"},
        {"falou o Dr.", "falou_o_Dr."},   // at the very end it stays as written
        {"o Sr", "o_ésseérre"},
        {"à", "A_grave"},
        {"a.b", "a_ponto_bê"},
        {"fim.", "fim."},
        {"isso...", "isso..._"},
        {"a\x01" "b", "a__bê"},               // a control character has no name
        {"a\tb\r\n", "abê"},
        {"guarda-chuva", "guarda-chuva"},
        {"nota 10!", "nota_dez_!"},
        {"@ & %", "_arrôba___é_comercial___porcento_"},
    };
    for (auto& c : cases) EXPECT_EQ(normalized(c.in), c.out) << c.in;
}

TEST(Normalize, ReadNumberMovesPastWhatItRead) {
    // Positions count from one. In "12 x" the number fills 1 and 2, so p ends at 3, on the blank;
    // "3os." ends at 5 because the ordinal takes its period along.
    struct Case { const char* in; std::size_t from, to; const char* words; } cases[] = {
        {"12 x", 1, 3, "doze"},
        {"1.234,5", 1, 6, "mil e duzentos e trinta e quatro"},
        {"3os. x", 1, 5, "terceiros"},
        {"5a", 1, 2, "cinco"},   // no period: not an ordinal
        {"1-2", 1, 4, " um traço dois"},
    };
    for (auto& c : cases) {
        std::size_t p = c.from;
        // This call is what moves p, so it has to run before the position is compared.
        EXPECT_EQ(u(ReadNumber(w(c.in), p)), c.words) << c.in;
        EXPECT_EQ(p, c.to) << c.in;
    }
}

TEST(Normalize, CardinalAndOrdinalWords) {
    // A number whose last group is zero keeps a trailing blank, as in "mil ". Exactly 100 is
    // "cem", but 101 starts with "cento", and 1000 has no "um" before it.
    struct Card { std::uint64_t v; const char* words; } cards[] = {
        {0, "zero"}, {1, "um"}, {15, "quinze"}, {100, "cem"}, {101, "cento e um"}, {110, "cento e dez"},
        {1000, "mil "}, {1001, "mil e um"}, {1230, "mil e duzentos e trinta"},
        {2500000, "dois milhões e quinhentos mil "}, {1000000, "um milhão "},
        {1000000000000ULL, "um trilhão "}, {999999999999999ULL,
         "novecentos e noventa e nove trilhões novecentos e noventa e nove bilhões novecentos e noventa e nove "
         "milhões novecentos e noventa e nove mil e novecentos e noventa e nove"},
    };
    for (auto& c : cards) EXPECT_EQ(u(CardinalWords(c.v)), c.words) << c.v;
    // A group is three digits of text; leading zeros are skipped, and an all-zero group yields no
    // words, so it adds nothing to a larger number.
    EXPECT_EQ(u(GroupWords("010")), "dez");
    EXPECT_EQ(u(GroupWords("000")), "");

    // The letter picks the masculine or feminine ending. From the 2000 row on, the cardinal words
    // serve instead, with their trailing blank and no gender.
    struct Ord { std::uint64_t v; char g; const char* words; } ords[] = {
        {1, 'm', "primeiro"}, {21, 'm', "vigésimo primeiro"}, {100, 'f', "centésima"},
        {1002, 'm', "milésimo segundo"}, {70, 'f', "septuagésima"}, {0, 'm', "zero"},
        {1999, 'f', "milésima nongentésima nonagésima nona"}, {2000, 'f', "dois mil "},
    };
    for (auto& o : ords) EXPECT_EQ(u(OrdinalWords(o.v, o.g)), o.words) << o.v;
}

TEST(Normalize, CharacterNames) {
    struct Case { int code; const char* name; } cases[] = {
        {32, "espaço"}, {67, " sê"}, {99, " sê"}, {106, "jota"}, {110, "ene"}, {74, "jóta"}, {126, "til"},
        {161, "exclamação reversa"}, {186, "ordinal masculino"}, {220, "U com trema"},
        {231, "Cê cedilha"}, {247, "vezes"}, {9, ""}, {127, ""}, {160, ""}, {222, ""}, {255, ""},
    };
    // Where char is signed, a code such as 231 arrives as a negative value and must still find its
    // name.
    for (auto& c : cases) EXPECT_EQ(u(CharName(static_cast<char>(c.code))), c.name) << c.code;
}

TEST(Abbreviations, FileFormatAndLookup) {
    EXPECT_FALSE(LoadAbbreviations("/nonexistent/portug.abr"));
    ASSERT_TRUE(LoadAbbreviations(ttstest::writeFile("b.abr", "sem igual\nsr=senhor\nSr=outro\nséc=século\n")));
    // All four lines count, even the one without "=" and the second spelling of sr, although
    // neither can be found by a lookup.
    EXPECT_EQ(AbbreviationCount(), 4u);
    EXPECT_EQ(u(FindAbbreviation("SR")), "senhor");  // first in file order
    EXPECT_EQ(u(FindAbbreviation(w("SÉC"))), "século");  // accents are upper-cased too
    EXPECT_EQ(FindAbbreviation(""), "");
    EXPECT_EQ(FindAbbreviation("sem"), "");
}

TEST(Abbreviations, TableKeepsTwoThousandEntries) {
    std::string content;
    // Entries 0 to 1999 fill the table, so ab1999 is the last one kept and ab2000 the first
    // dropped. The load still succeeds.
    for (int i = 0; i < 2100; ++i) content += "ab" + std::to_string(i) + "=x" + std::to_string(i) + "\n";
    ASSERT_TRUE(LoadAbbreviations(ttstest::writeFile("many.abr", content)));
    EXPECT_EQ(AbbreviationCount(), 2000u);
    EXPECT_EQ(FindAbbreviation("AB1999"), "x1999");
    EXPECT_EQ(FindAbbreviation("AB2000"), "");
}
