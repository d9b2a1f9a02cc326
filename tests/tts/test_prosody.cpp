/*
 * Checks how a text gets its rhythm and melody: Tokenize cuts it into tagged tokens,
 * AssignPatterns gives each token three digits, and TimeAndPitch turns phoneme lines headed by
 * such digits into lines with a length and pitch targets. The prosody tables and the diphone list
 * outlive a call, so each test first loads the settings it relies on. TimeAndPitch also consults
 * the diphone list and inserts filler sounds for missing pairs, which is why the timing tests load
 * a complete list beforehand.
 */
#include "TtsFixture.hpp"
#include "platform/desktop/headless/Headless.hpp"
#include "tts/uttsProsodia.hpp"

using namespace uttsProsodia;
using ttstest::u;
using ttstest::w;

namespace {

// The three headings are written even when a section is left blank, because LoadProsody refuses a
// file that lacks one.
std::string pro(const std::string& durations, const std::string& keys, const std::string& patterns) {
    return "[DURAÇÃO]\n" + durations + "[CHAVES]\n" + keys + "[PROSÓDIA]\n" + patterns;
}

bool load(const std::string& content) { return LoadProsody(ttstest::writeFile("t.pro", content)); }

// A voice that has every diphone of these phonemes, so no gap is filled.
void voiceWith(std::vector<std::string> names) {
    // Pauses need pairs too, so "_" joins the names before they are combined: "a" and "s" become
    // three names and nine lines. The ASSERT is allowed here because the function returns void;
    // its failure leaves the helper, not the calling test.
    names.push_back("_");
    std::string list;
    for (auto& a : names)
        for (auto& b : names) list += a + "-" + b + "\n";
    ASSERT_TRUE(LoadDiphoneList(ttstest::writeFile("all.dfn", list)));
}

std::string lastBox() {
    auto boxes = platform::headless::messageBoxes();
    return boxes.empty() ? "" : u(boxes.back());
}

}  // namespace

TEST(Tokens, WordsPunctuationAndBoundaries) {
    ASSERT_TRUE(load(pro("", "", "")));
    EXPECT_EQ(u(Tokenize(w("Olá, mundo."))),
              (std::vector<std::string>{"[--]", "[XX]Olá", "[,,],", "[XX]mundo", "[..].", "[--]"}));

    // Keys match without regard to letter case, accented letters included, and lower-case values
    // come back in upper case.
    ASSERT_TRUE(load(pro("", "Os=AR\nde=pr\nÀ=PR\nBANANAS=fruta\n", "")));
    EXPECT_EQ(FindKey("os"), "AR");
    EXPECT_EQ(FindKey("bananas"), "FR");  // keys keep two characters
    EXPECT_EQ(FindKey(w("à")), "PR");
    // Three full stops give one token, tagged ".-" instead of "..". Each sentence mark is followed
    // by a "[--]", and the last of these also closes the text, so it is not doubled.
    EXPECT_EQ(u(Tokenize(w("os dias... de sol? sim!"))),
              (std::vector<std::string>{"[--]", "[AR]os", "[XX]dias", "[.-].", "[--]", "[PR]de", "[XX]sol",
                                        "[??]?", "[--]", "[XX]sim", "[!!]!", "[--]"}));
    EXPECT_EQ(Tokenize("   "), (std::vector<std::string>{"[--]"}));
}

TEST(Prosody, LoadFailuresShowTheirMessage) {
    struct Case { const char* content; const char* message; } cases[] = {
        {nullptr, "Configuração da prosódia não foi achada"},
        {"[CHAVES]\n[PROSÓDIA]\n", "Duração dos difones errada ou ausente"},
        {"[DURAÇÃO]\na 100\n[CHAVES]\n[PROSÓDIA]\n", "Configuração da prosódia: fonema errado: a 100"},
        {"[DURAÇÃO]\na=90\n[PROSÓDIA]\n", "Prosódia: palavras chaves ausentes"},
        {"[DURAÇÃO]\n[CHAVES]\nDE\n[PROSÓDIA]\n", "Configuração da prosódia: chave errada: DE"},
        {"[DURAÇÃO]\n[CHAVES]\n", "Prosódia: especificações ausentes"},
        {"[DURAÇÃO]\n[CHAVES]\n[PROSÓDIA]\n|xx|\n", "Configuração da prosódia: chave errada: |xx|"},
        {"[DURAÇÃO]\n[CHAVES]\n[PROSÓDIA]\nHertz=12a\n", "Configuração da prosódia: chave errada: Hertz=12a"},
        {"[DURAÇÃO]\n[CHAVES]\n[PROSÓDIA]\nTABHERTZ=1,2,3,4,5,6,7,8,9\n",
         "Configuração da prosódia: chave errada: TABHERTZ=1,2,3,4,5,6,7,8,9"},
        {"[DURAÇÃO]\n[CHAVES]\n[PROSÓDIA]\nTABHERTZ=1,2,3,4,5,6,7,8,9,x\n",
         "Configuração da prosódia: chave errada: TABHERTZ=1,2,3,4,5,6,7,8,9,x"},
    };
    // Boxes pile up over the cases, so the count must rise by exactly one each time: a failed load
    // shows one message and no second one for its consequences.
    std::size_t shown = 0;
    for (auto& c : cases) {
        // Null content stands for a file that cannot be opened.
        bool ok = c.content ? load(c.content) : LoadProsody("/nonexistent/portug.pro");
        EXPECT_FALSE(ok) << c.message;
        EXPECT_EQ(platform::headless::messageBoxes().size(), ++shown) << c.message;
        EXPECT_EQ(lastBox(), std::string("Erro: ") + c.message);
    }
}

TEST(Prosody, DurationsSectionsInAnyOrderAndNonNumbers) {
    std::string content = "; cabeçalho\n[PROSÓDIA]\nhertz= 200 \n[CHAVES]\n*x\n[DURAÇÃO]\n; nota\n*nota\n"
                          "a = 90\nb=abc\nabc=50\n a=70\n";
    // With the four entries above, these 120 lines go past the table's limit. The durations
    // section has to come last in the text for them to fall into it.
    for (int i = 0; i < 120; ++i) content += "z=" + std::to_string(i) + "\n";
    // A duration that is not a number is reported but does not refuse the file, whereas a line
    // without "=" does.
    ASSERT_TRUE(load(content));
    EXPECT_EQ(lastBox(), "Erro: Configuração da prosódia: fonema errado: b=abc");
    EXPECT_EQ(platform::headless::messageBoxes().size(), 1u);
    EXPECT_EQ(DurationOf("a"), 90);   // the first entry wins; " a=70" is an entry too
    EXPECT_EQ(DurationOf("b"), 100);  // not a number
    EXPECT_EQ(DurationOf("ab"), 50);  // phoneme names keep two characters
    EXPECT_EQ(DurationOf("q"), 100);  // not in the table
    EXPECT_EQ(Durations().size(), MaxDurations);  // further lines are ignored
    EXPECT_EQ(Hertz(), 200);
}

TEST(Patterns, MatchingCarryAndDefaults) {
    ASSERT_TRUE(load(pro("", "", "")));
    auto tokens = Tokenize("sim, sim.");
    EXPECT_EQ(AssignPatterns(tokens),
              (std::vector<std::string>{"555|", "555|sim", "555|,", "555|sim", "555|.", "555|"}));

    // A line reads left neighbour|tag|right neighbour=digits. "?" takes over the last digit of the
    // token before, and digits not given stay 5: after 559, "?31" gives 931; after 222, "?8" gives
    // 285. The full stop matches no line and stays 555.
    ASSERT_TRUE(load(pro("", "", "|--|=559\n--|XX|=?31\n|XX|..=?8\nXX|,,|=222\n|XX|=?6x\n")));
    EXPECT_EQ(AssignPatterns(tokens),
              (std::vector<std::string>{"559|", "931|sim", "222|,", "285|sim", "555|.", "559|"}));
    EXPECT_EQ(AssignPatterns({}), std::vector<std::string>{});
}

TEST(Timing, PausesStretchAndFactors) {
    ASSERT_TRUE(load(pro("a=100\ns=100\n__=80\n_,=150\n", "", "")));
    voiceWith({"a", "s"});
    // A name missing from the table lasts 100 ms, a length already on the line is kept, and the
    // different pauses all come out as plain "_".
    EXPECT_EQ(TimeAndPitch({";555|", "_", "_ 250", "__", "_,"}, 1.0, 1.0),
              (std::vector<std::string>{";", "_ 100", "_ 250", "_ 80", "_ 150"}));
    // Stressed 100 ms at factor 0.8: 100 x 145 x 0.8 div 100; unstressed: 80.
    EXPECT_EQ(TimeAndPitch({";555|casa", "s", ">a", "s", "\xA8" "a", "", ";555|as", "a", ""}, 1.0, 0.8),
              (std::vector<std::string>{";casa", "s 80", "a 116", "s 116", "a 80", "", ";as", "a 80", ""}));
    // In "casa" above, the diaeresis ends the stretch that began at the stress, hence "a 80" after
    // "s 116". With both marks on one sound the stress wins.
    EXPECT_EQ(TimeAndPitch({";555|x", ">\xA8" "a", ""}, 1.0, 1.0), (std::vector<std::string>{";x", "a 145", ""}));
}

TEST(Timing, LongWordsAreShortenedUpToTheStress) {
    ASSERT_TRUE(load(pro("a=100\n", "", "")));
    voiceWith({"a"});
    // Only sounds before the stress shrink: thirteen letters bring 100 ms down to 80, nine to 90,
    // and eight change nothing. The stressed sound and those after it keep the full 145.
    auto timed = TimeAndPitch({";555|abcdefghijklm", "a", ">a", "a", "", ";555|abcdefghi", "a", "",
                               ";555|abcdefgh", "a", ""},
                              1.0, 1.0);
    EXPECT_EQ(timed, (std::vector<std::string>{";abcdefghijklm", "a 80", "a 145", "a 145", "", ";abcdefghi",
                                               "a 90", "", ";abcdefgh", "a 100", ""}));
}

TEST(Pitch, TargetsFromThePattern) {
    voiceWith({"a", "p", "t", "o"});
    // 253 is 110 percent of 230, the base pitch in force when the file gives no HERTZ.
    ASSERT_TRUE(load(pro("", "", "TABHERTZ=0,0,0,0,0,110,0,0,0,0\n")));
    EXPECT_EQ(TimeAndPitch({";555|a", "a", ""}, 1.0, 1.0), (std::vector<std::string>{";a", "a 100 50 253", ""}));

    ASSERT_TRUE(load(pro("", "", "HERTZ=100\nTABHERTZ=10,20,30,40,50,60,70,80,90,100\n")));
    // Each digit indexes TABHERTZ from zero, and the entries are percentages of HERTZ. 159 on
    // "pato" puts 20 in the middle of the first sound, 60 at 80 percent of the stressed one and
    // 100 in the middle of the last. A character that is no digit, as in 3x9, sets no target.
    EXPECT_EQ(TimeAndPitch({";159|pato", "p", ">a", "t", "o", "", ";3x9|pa", "p", ">a", "", ";7??|,", "_,"}, 1.0,
                           1.0),
              (std::vector<std::string>{";pato", "p 100 50 20", "a 145 80 60", "t 145", "o 145 50 100", "",
                                        ";pa", "p 100 50 40", "a 145 95 100", "", ";,", "_ 100 50 80"}));
    // The first factor scales the pitch, 60 to 120, and leaves the length alone.
    EXPECT_EQ(TimeAndPitch({";555|a", "a", ""}, 2.0, 1.0), (std::vector<std::string>{";a", "a 100 50 120", ""}));
    // Stressed on its last sound, a word still reaches its end pitch: the
    // stressed target early in the sound, the end one at its close.
    EXPECT_EQ(TimeAndPitch({";319|pa", "p", ">a", ""}, 1.0, 1.0),
              (std::vector<std::string>{";pa", "p 100 50 40", "a 145 25 20 95 100", ""}));

    ASSERT_TRUE(load(pro("", "", "HERTZ=100\n")));  // no TABHERTZ: no targets at all
    EXPECT_EQ(TimeAndPitch({";159|pato", "p", ">a", "o", ""}, 1.0, 1.0),
              (std::vector<std::string>{";pato", "p 100", "a 145", "o 145", ""}));
}

// DECLINACAO: tenths of a percent lost each second of a sentence, at most
// 20 %; the next sentence starts at the top again.
TEST(Pitch, DeclinationSinksThroughASentenceAndStartsAgainAfterIt) {
    voiceWith({"a", "_"});
    ASSERT_TRUE(load(pro("a=500\n", "", "HERTZ=100\nTABHERTZ=100,100,100,100,100,100,100,100,100,100\n"
                                         "DECLINACAO=50\n")));
    // Five percent a second is 2.5 for each 500 ms sound: 97.5 is cut to 97 and 92.5 to 92. The
    // full stop's pause still gets the sunken 87; the word after it is back at 100.
    EXPECT_EQ(TimeAndPitch({";555|a", "a", "", ";555|a", "a", "", ";555|a", "a", "", ";555|a", "a", "",
                            ";555|a", "a", "", ";555|.", "_ 100", "", ";555|a", "a", ""},
                           1.0, 1.0),
              (std::vector<std::string>{";a", "a 500 50 100", "", ";a", "a 500 50 97", "", ";a", "a 500 50 95", "",
                                        ";a", "a 500 50 92", "", ";a", "a 500 50 90", "", ";.", "_ 100 50 87", "",
                                        ";a", "a 500 50 100", ""}));
    EXPECT_FALSE(load(pro("a=500\n", "", "DECLINACAO=-1\n")));  // not a number of ours: the file is refused
}

TEST(Diphones, ListFormatAndGapFilling) {
    ASSERT_TRUE(load(pro("", "", "")));
    EXPECT_FALSE(LoadDiphoneList("/nonexistent/portug.dfn"));
    ASSERT_TRUE(LoadDiphoneList(ttstest::writeFile(
        "t.dfn", "; comentário\n! nota\n* nota\n\n_-p\np-a 120 90\nA-Y\nr2-_\ntS\tdZ\ne~-6~\n")));
    EXPECT_TRUE(HasDiphone("tS-dZ"));
    EXPECT_TRUE(HasDiphone("TS-DZ"));  // letter case is not told apart
    EXPECT_TRUE(HasDiphone("e~-6~"));
    EXPECT_FALSE(HasDiphone("a-p"));
    // By the two names, short or long, as by the pair.
    EXPECT_TRUE(HasDiphone("TS", "dz"));
    EXPECT_TRUE(HasDiphone("e~", "6~"));
    EXPECT_FALSE(HasDiphone("a", "p"));
    EXPECT_FALSE(HasDiphone("tSdZ", "x"));
    // "a-t" is missing but "a-Y" is listed, so a 50 ms y bridges the gap. The pairs t-r2, r2-s and
    // s-_ get a 50 ms pause instead; the one between the two words is written after the second
    // word's heading.
    auto timed = TimeAndPitch({";555|pat", "p", "a", "t", "", ";555|rs", "r2", "s", "", "__"}, 1.0, 1.0);
    EXPECT_EQ(timed, (std::vector<std::string>{";pat", "p 100", "a 100", "y 50", "t 100", "", ";rs", "_ 50",
                                               "r2 100", "_ 50", "s 100", "", "_ 50", "_ 100"}));
}
