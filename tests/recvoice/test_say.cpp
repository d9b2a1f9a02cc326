/*
 * Runs the command-line program named by AURIVA_SAY as a child process and checks its standard
 * output, its exit code and the log of sounds it leaves. Each test starts from a temporary folder
 * with a settings file, a small rule file and a small dictionary, which a test may overwrite
 * before it runs the program. The settings must be in place before say(), which points the program
 * at that folder through environment variables. The sound log has to be read before the next run,
 * because the tests take it as the record of the latest run alone.
 */
#include "RecvoiceFixture.hpp"

#include "platform/desktop/Platform.hpp"

#include <cstdio>

namespace {

struct Result {
    // Stays -1 when the program could not be started or did not exit normally, so such a run
    // matches neither the 0 nor the 1 the tests expect.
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
        // The whole-word entry wins over the letter rules: casa is read as kaza even when a test
        // names another rule file.
        write("difones/portug.exc", "casa=kaza\r\n");
    }
    // Arguments are passed in single quotes; the tests use none inside them.
    Result say(const std::string& args) {
        // The assignments in front of the command hold for this one child only. Standard error
        // goes to a file, so Result::out holds standard output alone. The paths stand unquoted in
        // the shell line, so the temporary folder's name must have no spaces.
        const std::string command = "AURIVA_WINDIR=" + dir.string() + " AURIVA_SOUNDLOG=" + path("sound.log") +
                                    " " AURIVA_SAY " " + args + " 2>" + path("stderr.txt");
        Result r;
        FILE* p = ::popen(command.c_str(), "r");
        if (!p) return r;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
        // pclose waits for the child and gives a wait status, not the exit code, so it is unpacked
        // below. It comes after the read loop has met the end of the output, so the child is never
        // left writing to a closed pipe.
        const int status = ::pclose(p);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }
    std::vector<std::string> soundLog() {
        // If the log does not exist the stream fails to open and the result is an empty list, not
        // an error.
        std::ifstream in(path("sound.log"));
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
};

}  // namespace

TEST_F(Say, WordsAreWrittenExactly) {
    EXPECT_EQ(say("--words 1000").out, "mil \n");
    // The literal is split after \xB5 because a hex escape takes every hex digit that follows, and
    // the "e" of "es" is one.
    EXPECT_EQ(say("--words 2500000").out, "dois milh\xC3\xB5" "es e quinhentos mil \n");
    EXPECT_EQ(say("--words 0").out, "zero\n");
    // 2147483648 is one more than the largest signed 32-bit number; the last case leaves the
    // number out altogether.
    for (const char* bad : {"--words -1", "--words 2147483648", "--words doze", "--words"})
        EXPECT_EQ(say(bad).code, 1) << bad;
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

// The shell form of one argument.
std::string quoted(const std::string& text) {
    std::string q = "'";
    // Nothing can be escaped inside single quotes, so a quote in the text closes the string, adds
    // an escaped quote and opens it again: d'a becomes 'd'\''a'.
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

TEST_F(Say, APhoneticFileGivesWhatPhoneticGivesForEachLine) {
    // The shipped rules and dictionary, so that the lines exercise many rules.
    const std::string files = " --rules " AURIVA_SOURCE_DIR "/data/som/difones/regras.rgr --exceptions "
                              AURIVA_SOURCE_DIR "/data/som/difones/portug.exc ";
    const std::vector<std::string> lines = {
        "Casas caem",  "\xC3\xA9",        "a\tb",   "",          "A\xC3\xA7\xC3\xA3o d'\xC3\xA1gua",
        "S\xC3\xA3o Paulo, 2026!", "WWW y Yara", "  espa\xC3\xA7os  ", "\xE2\x82\xAC 5", "r\xC3\xA1pido-ponto.",
        "pneum\xC3\xA1tico", "anticonstitucionalissimamente"};
    std::string expected, utf8, cp1252;
    for (const std::string& line : lines) {
        const Result one = say("--phonetic" + files + quoted(line));
        // A failed run would leave a hole in the expected text and make both file comparisons
        // below meaningless, so the test stops here.
        ASSERT_EQ(one.code, 0) << line;
        expected += one.out;
        // The same lines go into two files that differ in encoding and in line ends. No option
        // tells the program which it gets, so equal output shows that it works out both from the
        // bytes.
        utf8 += line + "\r\n";
        cp1252 += platform::utf8ToCp1252(line) + "\n";
    }
    write("utf8.txt", utf8);
    write("cp1252.txt", cp1252.substr(0, cp1252.size() - 1));  // the last line without its end
    for (const char* name : {"utf8.txt", "cp1252.txt"}) {
        const Result r = say("--phonetic-file" + files + path(name));
        EXPECT_EQ(r.code, 0) << name;
        EXPECT_EQ(r.out, expected) << name;
    }
    write("vazio.txt", "");
    EXPECT_EQ(say("--phonetic-file " + path("vazio.txt")).out, "");
    EXPECT_EQ(say("--phonetic-file " + path("nada.txt")).code, 1);
    EXPECT_EQ(say("--phonetic-file").code, 1);
}

TEST_F(Say, TheLatencyMeterCutsEachVoiceAtItsFirstBlockAndSpeaksItsFigures) {
    // The installed settings and voices; on the virtual clock every figure is 0.
    std::ifstream in(AURIVA_DATA_DIR "/AURIVA.INI", std::ios::binary);
    std::string ini((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The second half replaces this very text; without it find() would give npos and replace()
    // would throw.
    ASSERT_NE(ini.find("SAPI=N"), std::string::npos);
    write("AURIVA.INI", ini);
    const std::string recorded = "voz gravada: texto at\xC3\xA9 o som 0 ms, tecla at\xC3\xA9 o sil\xC3\xAAncio 0 ms";
    Result r = say("--latency");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, recorded + "\n");
    // Copied now, since the runs below write their own logs.
    const std::vector<std::string> measured = soundLog();
    // The phrase alone, as a user would hear it whole, then the line alone.
    say("'Teste de lat\xC3\xAAncia da fala.'");
    const std::vector<std::string> phrase = soundLog();
    say(quoted(recorded));
    const std::vector<std::string> spoken = soundLog();
    // With a single block in the whole phrase, cutting after the first would look the same as not
    // cutting.
    ASSERT_GT(phrase.size(), 1u);
    std::vector<std::string> expected = {phrase[0]};  // the key came after the first block
    expected.insert(expected.end(), spoken.begin(), spoken.end());
    EXPECT_EQ(measured, expected);

    // With SAPI=S the synthesizer the settings choose (here the built-in one) is timed too.
    const std::size_t at = ini.find("SAPI=N");
    // Both strings are six characters long, so the rest of the settings stays as it was.
    write("AURIVA.INI", ini.replace(at, 6, "SAPI=S"));
    r = say("--latency");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, recorded + "\ntipo 3 voz 0: texto at\xC3\xA9 o som 0 ms, tecla at\xC3\xA9 o sil\xC3\xAAncio 0 ms\n");
    EXPECT_EQ(say("--latency demais").code, 1);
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
    // The blank line must add no piece to the list or to the totals.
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
    // $KA is recorded in this voice only. Had DIFONES3's voice been listed, $KA could not be found
    // there and the line below would differ.
    writeVoice("difones/VOZ4", {{"$KA", {10, 3}}});
    Result r = say("--units ca");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "$KA\tyes\n1 pieces, 0 missing\n");
}

TEST_F(Say, AWordListWithCrLfEndsGivesTheSameUnits) {
    writeVoice("difones/VOZ", {{"$K", {10, 1}}, {"$A", {10, 2}}, {"$KA", {10, 3}}});
    // A carriage return left on a word would become part of it, and the blank line would no longer
    // be empty; the expected list is the one for plain line feeds.
    write("palavras.txt", "casa\r\ncoisa\r\n\r\nsaca\r\n");
    Result r = say("--units-file " + path("palavras.txt"));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "_75\tno\n_90\tno\n$K\tyes\n_79\tno\n_73\tno\n$ZAKA\tno\n6 pieces, 5 missing\n");
}

TEST_F(Say, TimeAndDateAreSpokenFromTheRecordings) {
    writeVoice("difones/VOZ", {{"$KA", {300, 10}}});
    const char* names[] = {"_vinte", "_e", "_uma", "_horas", "_cinco", "_minutos"};
    // The recordings are 301 to 306 samples long, so a length in the sound log tells which of them
    // was played.
    for (std::size_t i = 0; i < 6; ++i) writeWave("letras/" + std::string(names[i]) + ".wav", 301 + i, 100);
    EXPECT_EQ(say("--time 21:05").code, 0);
    // The last number is the length: "vinte", "e" and "uma" are joined into one sound of 301 + 302
    // + 303 = 906, while "horas" (304), "cinco" (305) and "minutos" (306) are played one by one.
    EXPECT_EQ(soundLog(), (std::vector<std::string>{"11025 8 1 906", "11025 8 1 304", "11025 8 1 305",
                                                      "11025 8 1 306"}));
    EXPECT_EQ(say("--time 25:00").code, 1);
    EXPECT_EQ(say("--date 2026-13-01").code, 1);
}
