#include "TtsFixture.hpp"
#include "tts/uttsExcessoes.hpp"
#include "tts/uttsInic.hpp"
#include "tts/uttsPortug.hpp"
#include "tts/uttsTonica.hpp"

using ttstest::u;
using ttstest::w;

namespace {

const char* const plainLetters = "(A)=a|\n(B)=b|\n(D)=d|\n(E)=e|\n(H)=h|\n(I)=i|\n(L)=l|\n(M)=m|\n(N)=n|\n(O)=o|\n(S)=s|\n(T)=t|\n";

void loadRules(const std::string& rules) {
    ASSERT_TRUE(uttsInic::LoadRules(ttstest::writeFile("t.nrl", rules)));
}

// The phoneme lines of one word, joined with "." (the word-end line gives the final ".").
std::string rulesOf(const std::string& word, int stress = 0) {
    uttsPortug::Lines list;
    uttsPortug::ApplyRules(w(word), stress, list);
    std::string joined;
    for (std::size_t i = 0; i < list.size(); ++i) joined += (i ? "." : "") + u(list[i]);
    return joined;
}

}  // namespace

TEST(Stress, PositionFromSpelling) {
    struct Case { const char* word; int pos; } cases[] = {
        {"casa", 2}, {"café", 4}, {"amor", 3}, {"falam", 2}, {"jardim", 5}, {"aqui", 4}, {"rua", 2},
        {"agua", 1}, {"pai", 2}, {"azuis", 3}, {"qual", 3}, {"CASA", 2}, {"lâmpada", 2}, {"pãozinho", 2},
        {"brrr", 0}, {"", 0}, {"guarda", 3}, {"quer", 3}, {"ruim", 3},
    };
    for (auto& c : cases) EXPECT_EQ(uttsTonica::StressPosition(w(c.word)), c.pos) << c.word;
}

TEST(Stress, UnstressedWordsGetNoMark) {
    for (const char* word : {"A", "DE", "POR", "DAS", "DOS", "COM", "NÃO", "SIM"})
        EXPECT_TRUE(uttsTonica::IsUnstressedWord(w(word))) << word;
    for (const char* word : {"CASA", "PARA", "SOL"}) EXPECT_FALSE(uttsTonica::IsUnstressedWord(w(word))) << word;

    loadRules(plainLetters);
    auto list = uttsPortug::Transcribe({"555|os", "555|dos", "555|sola"});
    EXPECT_EQ(u(list), (std::vector<std::string>{";555|os", "o", "s", "", ";555|dos", "d", "o", "s", "",
                                                  ";555|sola", "s", ">o", "l", "a", "", "__"}));
}

TEST(Exceptions, StemFoundByStrippingFinalSAndM) {
    ASSERT_TRUE(uttsExcessoes::LoadExceptions(ttstest::writeFile(
        "t.exc", "casa=kaza|\nBEM=BEIN\nÉle=ÊLE|\n\nsem igual\nabc=\n")));
    EXPECT_EQ(uttsExcessoes::ExceptionCount(), 5u);
    struct Case { const char* in; const char* out; } cases[] = {
        {"CASA", "KAZA"}, {"CASAS", "KAZAS"}, {"CASAM", "KAZAM"}, {"CASASS", "KAZASS"}, {"BEM", "BEIN"},
        {"ÉLE", "ÊLE"}, {"CASAX", "CASAX"}, {"SSS", "SSS"}, {"XYZ", "XYZ"}, {"ABC", ""},
    };
    for (auto& c : cases) {
        std::string word = w(c.in);
        uttsExcessoes::FindException(word);
        EXPECT_EQ(u(word), c.out) << c.in;
    }
    // A line longer than 255 characters is cut there; what is left still counts.
    ASSERT_TRUE(uttsExcessoes::LoadExceptions(
        ttstest::writeFile("long.exc", "LONGA=" + std::string(300, 'X') + "|\n" + std::string(300, 'Y') + "=Z\n")));
    std::string word = "LONGA";
    uttsExcessoes::FindException(word);
    EXPECT_EQ(word, std::string(249, 'X'));
    word = std::string(255, 'Y') + "|";
    uttsExcessoes::FindException(word);
    EXPECT_EQ(word, "");
    EXPECT_FALSE(uttsExcessoes::LoadExceptions("/nonexistent/portug.exc"));
}

TEST(Exceptions, SubstituteIsTranscribedWithItsOwnStress) {
    ASSERT_TRUE(uttsExcessoes::LoadExceptions(ttstest::writeFile("s.exc", "SOLO=SÓLO\n")));
    loadRules(std::string(plainLetters) + "(Ó)=O|\n");
    auto list = uttsPortug::Transcribe({"555|solos"});
    EXPECT_EQ(u(list), (std::vector<std::string>{";555|solos", "s", ">O", "l", "o", "s", "", "__"}));
}

TEST(Rules, OutputsMarksAndSilentLetters) {
    loadRules("; comentário\n\n()=x|\n(H)=|\n(AI)=a&j|\n(P)=p|\n(A)=a|\n(S)%=s2|\n(QU)=k&w|\n");
    EXPECT_EQ(uttsInic::RuleCount(), 6u);  // the comment, the blank line and the empty graphemes are not rules
    EXPECT_EQ(rulesOf("PAI", 2), "p.>a.j.");
    EXPECT_EQ(rulesOf("PAI"), "p.a.j.");
    EXPECT_EQ(rulesOf("HA", 2), ">a.");        // the mark waits for a rule with output
    EXPECT_EQ(rulesOf("HH", 1), "");           // silent letters leave only the word end
    EXPECT_EQ(rulesOf("PXA"), "p.a.");         // no rule: the letter is skipped
    EXPECT_EQ(rulesOf("QUA", 3), "k.w.>a.");   // the mark is due only from the stressed letter on
    EXPECT_EQ(rulesOf("PAS", 2), "p.>a.s2.");
    EXPECT_EQ(rulesOf("\x01P"), "p.");
    EXPECT_FALSE(uttsInic::LoadRules("/nonexistent/portug.nrl"));
    EXPECT_EQ(uttsInic::RuleCount(), 0u);
}

TEST(Rules, ContextSymbols) {
    struct Case { const char* rule; const char* word; const char* out; } cases[] = {
        {"%(B)=X|", "BAB", "X.a.b."},              // start of word
        {"(B)%=X|", "BAB", "b.a.X."},              // end of word
        {"#(B)=X|", "BAB", "b.a.X."},
        {"(B)#=X|", "BAB", "X.a.b."},
        {"A#(B)=X|", "AEBEEB", "a.e.X.e.e.b."},    // "#" moves the cursor on
        {"](B)=X|", "OBEB", "o.X.e.b."},           // open vowel
        {"_(B)=X|", "BABSB", "X.a.X.s.b."},        // start or vowel
        {"|(B)=X|", "NBABSB", "n.X.a.b.s.X."},     // after N, R or S
        {"(B)&=X|", "BLBA", "X.l.b.a."},           // sonorant
        {"(B)*=X|", "BTBLBA", "X.t.b.l.b.a."},     // consonant but not a liquid
        {"(B)*T=X|", "BTA", "X.t.a."},             // "*" does not move the cursor
        {"(B)+=X|", "BEBA", "X.e.b.a."},           // front vowel
        {"(B)[=X|", "BHBTB", "b.h.X.t.X."},        // end, or a consonant other than H
        {"(B)\\A=X|", "BABSAB", "X.a.X.s.a.b."},   // an optional S
        {"A(B)E=X|", "ABEBA", "a.X.e.b.a."},       // literal letters
        {"(BA)=X|", "BAB", "X.b."},
    };
    for (auto& c : cases) {
        loadRules(std::string(c.rule) + "\n" + plainLetters);
        EXPECT_EQ(rulesOf(c.word), c.out) << c.rule << " " << c.word;
    }
}

TEST(Transcribe, PausesBoundariesAndLiaison) {
    loadRules(std::string("(S)%=s2|\n(R)%=r2|\n(U)=\xC2\xA8u|\n(M)=m|\n(R)=r|\n(E)RAS%=E\n(V)=v|\n(G)=g|\n(Z)=z|\n(I)=i|\n(U)=u|\n") +
              plainLetters);
    auto list = uttsPortug::Transcribe({"555|", "563|as", "555|amigas", "555|,", "555|mas", "555|um", "555|mar",
                                        "555|azul", "555|mas", "555|bom", "555|as", "555|ondas", "555|as", "555|Eras", "555|mar", "555|.", "555|"});
    ttstest::expectLines(u(list), (std::vector<std::string>{
                           ";555|", "__", "",
                           ";563|as", "a", "z", "",           // before a vowel s2 becomes z
                           ";555|amigas", "a", "m", ">i", "g", "a", "s2", "",  // before punctuation it stays
                           ";555|,", "_,",
                           ";555|mas", "m", ">a", "z", "",    // the diaeresis does not hide the vowel
                           ";555|um", "¨u", "m", "",
                           ";555|mar", "m", ">a", "r", "",    // r2 becomes r
                           ";555|azul", "a", "z", ">¨u", "l", "",
                           ";555|mas", "m", ">a", "s2", "",   // before a consonant it stays
                           ";555|bom", "b", ">o", "m", "",
                           ";555|as", "a", "z", "",           // before a stressed first vowel too
                           ";555|ondas", ">o", "n", "d", "a", "z", "",
                           ";555|as", "a", "z", "",           // and before E, O and 6
                           ";555|Eras", ">E", "r", "a", "s2", "",
                           ";555|mar", "m", ">a", "r2", "",
                           ";555|.", "_.",
                           ";555|", "__", "",
                           "__"}));
}
