#include "RecvoiceFixture.hpp"
#include "recvoice/LetterRules.hpp"

using LetterRules::textToPhonetic;

namespace {

// One rule a letter, each giving the letter itself in lower case, so a word's
// phonetic string shows its letters and its stress mark: casa -> [c/A/s/a].
std::string letterPerLetterRules() {
    std::string rules;
    for (char c = 'A'; c <= 'Z'; ++c) rules += std::string("(") + c + ")=" + char(c + 32) + "\r\n";
    return rules;
}

std::string joined(const std::string& marked) {
    std::string out = "[";
    for (std::size_t i = 0; i < marked.size(); ++i) {
        if (i) out += '/';
        out += marked[i];
    }
    return out + "]";
}

class Rules : public TempFolder {
protected:
    void rules(const std::string& text) { ASSERT_TRUE(LetterRules::loadLetterRules(write("regras.rgr", text))); }
    void exceptions(const std::string& text) {
        ASSERT_TRUE(LetterRules::loadLetterExceptions(write("portug.exc", text)));
    }
};

}  // namespace

TEST_F(Rules, LoadersReportFilesThatCannotBeRead) {
    EXPECT_FALSE(LetterRules::loadLetterRules(path("nada.rgr")));
    EXPECT_FALSE(LetterRules::loadLetterExceptions(path("nada.exc")));
}

TEST_F(Rules, EmptyRuleFileSpeaksLettersAndSpellsConsonantWords) {
    rules("");
    struct Case { std::string text, phonetic; } cases[] = {
        {"", ""},
        {"    ", ""},
        {"ab", "[ /_A/ /_B]"},
        {"tv", "[ /_t][ /_v]"},
        {",", "[ /_,]"},
        {"y", "[ /_I]"},
        {"web", "[ /_U/ /_E/ /_B]"},       // read as ueb
        {"d'agua", "[ /_D/ /_A/ /_G/ /_U/ /_A]"},
        {"a\tb", "[ /_A][ /_\x01][ /_b]"},  // a control character is a word of its own
        {"\xA9", "[ /_\x01]"},               // an empty table entry too
        {"5", "[ /_5]"},
        {"x, y .", "[ /_x][ /_,][ /_I][ /_.]"},
        {"y.", "[ /_y][ /_.]"},  // a Y beside a symbol stays a consonant
    };
    for (auto& c : cases) EXPECT_EQ(textToPhonetic(c.text), c.phonetic) << c.text;
}

TEST_F(Rules, HighCharactersBecomeBaseLetterAndAccentMark) {
    rules(letterPerLetterRules());
    struct Case { std::string text, phonetic; } cases[] = {
        {"caf\xE9", "[c/a/f/e/ /_']"},     // the accent flag keeps the word from a stress mark
        {"cafe", "[c/A/f/e]"},
        {"ca\xE7" "a", "[c/A/s/s/a]"},  // c-cedilla reads as ss
        {"\xC7" "a", "[s/s/a]"},
        {"p\xE3o", "[p/a/ /_~/o]"},
        {"\xEAnfase", "[e/ /_^/n/f/a/s/e]"},
        {"ma\xF1" "a", "[m/A/n/h/a]"},
        {"\xFC", "[u]"},
        {"\x80", "[ /_s][ /_s]"},              // old PC positions below 176
    };
    for (auto& c : cases) EXPECT_EQ(textToPhonetic(c.text), c.phonetic) << c.text;
}

TEST_F(Rules, StressMarks) {
    rules(letterPerLetterRules());
    const char* marked[] = {"cAsa", "cAsas", "papEl", "jardIm", "tupI", "hOmem", "mEl", "sOl", "pAi",
                            "raInha", "bAixo", "aqUi", "paraguaI", "nuvem", "bem", "dagUa"};
    for (const char* m : marked) {
        std::string word = m;
        for (char& c : word) c = char(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(textToPhonetic(word), joined(m)) << word;
    }
    // The upper-case text is read as the same word.
    EXPECT_EQ(textToPhonetic("CASA"), "[c/A/s/a]");
}

TEST_F(Rules, StressedOutputUpperCasesItsFirstVowelOnly) {
    rules("(C)=k\n(A)=wae\n(S)=z\n");
    EXPECT_EQ(textToPhonetic("casa"), "[k/wAe/z/wae]");
    rules("(C)=k\n(A)=h\n(S)=z\n");
    EXPECT_EQ(textToPhonetic("casa"), "[k/h/z/h]");  // no vowel: unchanged
}

TEST_F(Rules, LeftAndRightContexts) {
    struct Case { std::string rule, word, phonetic; } cases[] = {
        {"#(B)=x", "ab", "[ /_A/x]"},
        {"#(B)=x", "ecb", "[ /_E/ /_C/ /_B]"},
        {"C#(B)=x", "caab", "[ /_C/ /_A/ /_A/x]"},  // # passes every vowel
        {"%(B)=x", "ba", "[x/ /_A]"},
        {"%(B)=x", "aba", "[ /_A/ /_B/ /_A]"},
        {"](B)=x", "ob", "[ /_O/x]"},
        {"](B)=x", "eb", "[ /_E/ /_B]"},
        {"](B)=x", "a'b", "[ /_A/ /_'/x]"},
        {"_(B)=x", "ba", "[x/ /_A]"},
        {"_(B)=x", "eb", "[ /_E/x]"},
        {"_(B)=x", "cba", "[ /_C/ /_B/ /_A]"},
        {"|(B)=x", "anb", "[ /_A/ /_N/x]"},
        {"|(B)=x", "amb", "[ /_A/ /_M/ /_B]"},
        {"N(B)=x", "anb", "[ /_A/ /_N/x]"},
        {"N(B)=x", "ba", "[ /_B/ /_A]"},
        {"(B)#=x", "ba", "[x/ /_A]"},
        {"(B)#C=x", "baac", "[x/ /_A/ /_A/ /_C]"},
        {"(B)#=x", "abc", "[ /_A/ /_B/ /_C]"},
        {"(B)%=x", "ab", "[ /_A/x]"},
        {"(B)%=x", "aba", "[ /_A/ /_B/ /_A]"},
        {"(B)&=x", "abl", "[ /_A/x/ /_L]"},
        {"(B)&=x", "abt", "[ /_A/ /_B/ /_T]"},
        {"(B)*T=x", "abt", "[ /_A/x/ /_T]"},  // * does not move
        {"(B)*=x", "abr", "[ /_A/ /_B/ /_R]"},
        {"(B)+=x", "abe", "[ /_A/x/ /_E]"},
        {"(B)+C=x", "abe'c", "[ /_A/x/ /_E/ /_'/ /_C]"},  // + steps over an accent mark
        {"(B)[=x", "ab", "[ /_A/x]"},
        {"(B)[=x", "abt", "[ /_A/x/ /_T]"},
        {"(B)[=x", "abh", "[ /_A/ /_B/ /_H]"},
        {"(B)[=x", "aba", "[ /_A/ /_B/ /_A]"},
        {"(B)\\A=x", "bsa", "[x/ /_S/ /_A]"},
        {"(B)\\A=x", "ba", "[x/ /_A]"},
        {"(B)A=x", "ba", "[x/ /_A]"},
        {"(B)A=x", "be", "[ /_B/ /_E]"},
    };
    for (auto& c : cases) {
        rules(c.rule + "\n");
        EXPECT_EQ(textToPhonetic(c.word), c.phonetic) << c.rule << " on " << c.word;
    }
}

TEST_F(Rules, FocusOfThreeLettersAdvancesPastThem) {
    rules("(TCH)=tch\n(T)=t\n(C)=k\n(H)=h\n");
    EXPECT_EQ(textToPhonetic("atcha"), "[ /_A/tch/ /_A]");
    EXPECT_EQ(textToPhonetic("atca"), "[ /_A/t/k/ /_A]");
}

TEST_F(Rules, RuleLinesAreCutAndMalformedLinesSkipped) {
    rules("(ABCDEFG)=abcdefghijklmn|long\r\n"
          "\r\n"
          "no focus here\n"
          "()=x\n"
          "(a)=lower\n"
          "(B)C=3\n"
          "\n"
          "(B)=2|remark\n"
          "(D)\n");
    EXPECT_EQ(textToPhonetic("abcdefg"), "[abcdefghijk/ /_F/ /_G]");
    EXPECT_EQ(textToPhonetic("abc"), "[ /_A/3/ /_C]");
    EXPECT_EQ(textToPhonetic("ab"), "[ /_A/2]");
    EXPECT_EQ(textToPhonetic("ad"), "[ /_A/]");  // a rule with an empty output
}

TEST_F(Rules, RulesOfOneLetterMustStandTogether) {
    // The third rule continues the chain of the line before it (B), so the
    // A list never reaches it.
    rules("(A)B=1\n(B)=2\n(A)=3\n");
    EXPECT_EQ(textToPhonetic("ac"), "[ /_A/ /_C]");
    EXPECT_EQ(textToPhonetic("ab"), "[1/2]");
}

TEST_F(Rules, LoadingAgainStartsFromEmptyLists) {
    rules("(B)=2\n");
    rules("(C)=3\n");
    EXPECT_EQ(textToPhonetic("abc"), "[ /_A/ /_B/3]");
    LetterRules::freeLetterRules();
    EXPECT_EQ(textToPhonetic("abc"), "[ /_A/ /_B/ /_C]");
}

TEST_F(Rules, Exceptions) {
    rules(letterPerLetterRules());
    exceptions("casa=kaza\r\n"
               "vovo\r\n"
               "abc=first\r\n"
               "\r\n"
               "abc=second|a later line wins\r\n"
               "ir=ihr\r\n");
    struct Case { std::string text, phonetic; } cases[] = {
        {"casa", "[k/A/z/a]"},
        {"casas", "[k/A/z/a/s]"},       // found through the stem
        {"casasm", "[k/A/z/a/s/m]"},    // stripped one character at a time
        {"vovo", "[v/O/v/o]"},          // a line without "=" is never found
        {"abc", "[s/e/c/o/n/d]"},       // one vowel when cut: no stress mark
        {"irs", "[i/h/r/s]"},
        {"mm", "[ /_m][ /_m]"},
        {"outra", "[o/u/t/r/a]"},      // decided at the first letter: no mark
    };
    for (auto& c : cases) EXPECT_EQ(textToPhonetic(c.text), c.phonetic) << c.text;
}

TEST_F(Rules, ExceptionTableHoldsFifteenThousandEntries) {
    rules(letterPerLetterRules());
    std::string lines;
    int made = 0;
    for (char a = 'a'; a <= 'z' && made < 14999; ++a)
        for (char b = 'a'; b <= 'z' && made < 14999; ++b)
            for (char c = 'a'; c <= 'z' && made < 14999; ++c, ++made)
                lines += std::string("q") + a + b + c + "=x\n";
    lines += "zulu=kaza\nzeta=kaza\n";
    exceptions(lines);
    EXPECT_EQ(LetterRules::exceptionCount(), 15000u);
    EXPECT_EQ(textToPhonetic("zulu"), "[k/A/z/a]");
    EXPECT_EQ(textToPhonetic("zeta"), "[z/E/t/a]");
}

TEST_F(Rules, WordsLongerThanTheBufferGoOnAsTheNextWord) {
    rules("");
    const std::string phonetic = textToPhonetic(std::string(300, 'b') + "a");
    std::size_t groups = 0, letters = 0;
    for (std::size_t i = 0; i + 2 < phonetic.size(); ++i) {
        if (phonetic[i] == '[') ++groups;
        if (phonetic.compare(i, 3, " /_") == 0) ++letters;
    }
    EXPECT_EQ(letters, 301u);  // nothing lost
    EXPECT_EQ(groups, 255u + 1u);  // the 255 consonants are spelled, the rest is one word
}

TEST_F(Rules, AnyTextIsTranslatedSafely) {
    rules("#(A)#=a\n%(B)%=b\n](C)[=c\n_(D)+=d\n|(E)&=e\n(F)*=f\n(G)\\=g\n(H)=\n");
    exceptions("=\n|\n=x\nabc=\n");
    std::string all;
    for (int c = 0; c < 256; ++c) all += char(c);
    const std::string cases[] = {all, std::string(1000, 'a'), std::string(600, '\''), "abc abcs abcm", "d'd'd'", "yyy www"};
    for (const auto& c : cases) {
        const std::string p = textToPhonetic(c);
        ASSERT_FALSE(p.empty()) << c.size();
        EXPECT_EQ(p.front(), '[');
        EXPECT_EQ(p.back(), ']');
    }
    EXPECT_EQ(textToPhonetic("abc"), "");  // an empty alias removes the word
}
