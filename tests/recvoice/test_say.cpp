#include "RecvoiceFixture.hpp"

#include <cstdio>

namespace {

struct Result {
    int code = -1;
    std::string out;
};

class Say : public TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        write("AURIVA.INI", "[TRADUTOR]\r\ndirLetras=" + path("letras") + "\r\nDIRLETRAS=" + path("letras") +
                                "\r\nDIRDIFONES=" + path("difones") + "\r\n[SINTETIZADOR]\r\nDIFONES3=VOZ\r\n"
                                "CORTEFON3=0\r\n");
        fs::create_directories(dir / "letras");
        write("difones/regras.rgr", "(C)=k\r\n(A)=a\r\n(S)=z\r\n");
        write("difones/portug.exc", "casa=kaza\r\n");
    }
    // Arguments are passed in single quotes; the tests use none inside them.
    Result say(const std::string& args) {
        const std::string command = "AURIVA_WINDIR=" + dir.string() + " AURIVA_SOUNDLOG=" + path("sound.log") +
                                    " " AURIVA_SAY " " + args + " 2>" + path("stderr.txt");
        Result r;
        FILE* p = ::popen(command.c_str(), "r");
        if (!p) return r;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
        const int status = ::pclose(p);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }
    std::vector<std::string> soundLog() {
        std::ifstream in(path("sound.log"));
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
};

}  // namespace

TEST_F(Say, WordsAreWrittenExactly) {
    EXPECT_EQ(say("--words 1000").out, "mil \n");
    EXPECT_EQ(say("--words 2500000").out, "dois milh\xC3\xB5" "es e quinhentos mil \n");
    EXPECT_EQ(say("--words 0").out, "zero\n");
    for (const char* bad : {"--words -1", "--words 2147483648", "--words doze", "--words"})
        EXPECT_EQ(say(bad).code, 2) << bad;
}

TEST_F(Say, PhoneticStringsFromTheInstalledOrNamedFiles) {
    Result r = say("--phonetic 'Casas caem' '\xC3\xA9'");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "[ /_K/A/ /_Z/a/z][k/A/ /_E/ /_M][ /_E/ /_']\n");
    write("outras.rgr", "(C)=ts\r\n");  // casa still becomes kaza through the installed dictionary
    EXPECT_EQ(say("--phonetic --rules " + path("outras.rgr") + " casa").out, "[ /_K/ /_A/ /_Z/ /_A]\n");
    EXPECT_EQ(say("--phonetic 'a\tb'").out, "[a][ /_\x01][ /_b]\n");
    EXPECT_EQ(say("--phonetic --rules " + path("nada.rgr") + " casa").code, 1);
}

TEST_F(Say, UnitsOfATextAndOfAWordList) {
    writeVoice("difones/VOZ", {{"$K", {10, 1}}, {"$A", {10, 2}}, {"$KA", {10, 3}}});
    Result r = say("--units 'ca ce'");
    EXPECT_EQ(r.code, 0);
    // ca: one element "ka"; ce: "k" from its rule, then E from its letter default
    EXPECT_EQ(r.out,
              "$KA\tyes\n"
              "$K\tyes\n"
              "_69\tno\n"
              "3 pieces, 1 missing\n");
    write("palavras.txt", "casa\ncoisa\n\nsaca\n");
    r = say("--units-file " + path("palavras.txt"));
    EXPECT_EQ(r.code, 0);
    // Each piece once, in the order first met; the letter pieces have no
    // recordings here, and $ZAKA's fallbacks end in silence.
    EXPECT_EQ(r.out, "_75\tno\n_90\tno\n$K\tyes\n_79\tno\n_73\tno\n$ZAKA\tno\n6 pieces, 5 missing\n");
}

TEST_F(Say, UnitsComeFromTheVoiceTheSpeechStartUpChooses) {
    // "+4" is speed 4 to the speech start-up, so DIFONES4's voice is listed.
    write("AURIVA.INI", "[TRADUTOR]\r\ndirLetras=" + path("letras") + "\r\nDIRDIFONES=" + path("difones") +
                            "\r\nVELOCIDADE=+4\r\n[SINTETIZADOR]\r\nDIFONES3=VOZ\r\nDIFONES4=VOZ4\r\n");
    writeVoice("difones/VOZ", {{"$K", {10, 1}}});
    writeVoice("difones/VOZ4", {{"$KA", {10, 3}}});
    Result r = say("--units ca");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "$KA\tyes\n1 pieces, 0 missing\n");
}

TEST_F(Say, AWordListWithCrLfEndsGivesTheSameUnits) {
    writeVoice("difones/VOZ", {{"$K", {10, 1}}, {"$A", {10, 2}}, {"$KA", {10, 3}}});
    write("palavras.txt", "casa\r\ncoisa\r\n\r\nsaca\r\n");
    Result r = say("--units-file " + path("palavras.txt"));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "_75\tno\n_90\tno\n$K\tyes\n_79\tno\n_73\tno\n$ZAKA\tno\n6 pieces, 5 missing\n");
}

TEST_F(Say, TimeAndDateAreSpokenFromTheRecordings) {
    writeVoice("difones/VOZ", {{"$KA", {300, 10}}});
    const char* names[] = {"_vinte", "_e", "_uma", "_horas", "_cinco", "_minutos"};
    for (std::size_t i = 0; i < 6; ++i) writeWave("letras/" + std::string(names[i]) + ".wav", 301 + i, 100);
    EXPECT_EQ(say("--time 21:05").code, 0);
    EXPECT_EQ(soundLog(), (std::vector<std::string>{"11025 8 1 906", "11025 8 1 304", "11025 8 1 305",
                                                      "11025 8 1 306"}));
    EXPECT_EQ(say("--time 25:00").code, 2);
    EXPECT_EQ(say("--date 2026-13-01").code, 2);
}
