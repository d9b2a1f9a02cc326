// The summary said after a page is written: navira run as a user runs it
// (headless backend, a key script), its screen at exit and its sound log.
#include "TestFolder.hpp"
#include "FileBytes.hpp"
#include "NaviraChild.hpp"
#include "WaveBytes.hpp"
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using pagegentest::readBytes;
using pagegentest::writeBytes;

const fs::path kProgram = NAVIRA_BIN;
const fs::path kData = AURIVA_DATA;

using Rows = std::vector<std::string>;

Rows splitLines(const std::string& text) {
    Rows lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string waveOf(std::uint32_t rate, std::uint32_t samples) {
    return testwave::waveBytes(std::string(samples, char(0x90)), rate);
}

struct Outcome {
    int status = -1;
    std::string screenBytes, soundBytes, errors;
    Rows screen, sounds;

    // The rows from the end of the header's read-back up to the end
    // sequence: what the program said between the two.
    Rows betweenReadBackAndEnd() const {
        auto logo = std::find_if(screen.begin(), screen.end(),
                                 [](const std::string& r) { return r.rfind("Logotipo", 0) == 0; });
        auto end = std::find(screen.begin(), screen.end(), "Fim do gerador");
        if (logo == screen.end() || end == screen.end() || end <= logo + 1) return {"?"};
        return Rows(logo + 1, end - 1);  // the end sequence starts with an empty line
    }
    bool saysSummary() const {
        for (auto& r : screen)
            if (r.rfind("P\xC3\xA1gina gravada", 0) == 0) return true;
        return false;
    }
};

class NaviraSummary : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::testFolder("resumo");
        for (const char* sub : {"ini", "home", "sons"}) fs::create_directories(dir_ / sub);
        navira_ = {{"DIRNAVIRA", (dir_ / "sons").string()}, {"MODELO", (dir_ / "modelo.mdl").string()},
                   {"TITULO", ""}, {"CABE\xC3\x87" "ALHO", ""}, {"EMAIL", ""}, {"AUTOR", ""},
                   {"LOGOTIPO", ""}};
        writeBytes(dir_ / "modelo.mdl", kTemplate);
    }

    // The shipped settings for speech and the window, a NAVIRA section of our own.
    void writeSettings(const std::optional<std::string>& resumo) {
        std::string ini;
        bool skipping = false;
        for (std::string line : splitLines(readBytes(kData / "AURIVA.INI"))) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty() && line[0] == '[') skipping = line == "[NAVIRA]" || line == "[POSTARA]";
            if (!letters_.empty() && line.rfind("DIRLETRAS=", 0) == 0) line = "DIRLETRAS=" + letters_;
            if (!skipping) ini += line + "\n";
        }
        ini += "[POSTARA]\nENDERUSUARIO=\nNOMEUSUARIO=\n[NAVIRA]\n";
        for (auto& [k, v] : navira_) ini += k + "=" + v + "\n";
        if (resumo) ini += "RESUMO=" + *resumo + "\n";
        writeBytes(dir_ / "ini" / "AURIVA.INI", ini);
    }

    void installRecordings() {
        writeBytes(dir_ / "sons" / "INICIAL.wav", waveOf(8000, 400));
        writeBytes(dir_ / "sons" / "SINAL.wav", waveOf(9000, 300));
        writeBytes(dir_ / "sons" / "SAIDA.wav", waveOf(12000, 500));
        writeBytes(dir_ / "sons" / "INFIM.wav", waveOf(16000, 600));
    }

    // Page casa.PAG given as the argument; keys: the HTML name (empty: assumed),
    // Enter for the default template, then any extra lines.
    Outcome run(const std::optional<std::string>& resumo, const std::string& htmlAnswer = "",
            const std::string& extraKeys = "") {
        writeSettings(resumo);
        std::string keys = htmlAnswer.empty() ? "key Enter\n" : "text " + htmlAnswer + "\nkey Enter\n";
        writeBytes(dir_ / "keys.txt", keys + "key Enter\n" + extraKeys);
        fs::remove(dir_ / "screen.txt");
        fs::remove(dir_ / "sound.txt");
        pid_t pid = ::fork();
        if (pid == 0) {
            testsupport::prepareNaviraChild(dir_, kData);
            ::execl(kProgram.c_str(), kProgram.c_str(), "casa.PAG", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        Outcome r;
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.screenBytes = readBytes(dir_ / "screen.txt");
        r.soundBytes = readBytes(dir_ / "sound.txt");
        r.errors = readBytes(dir_ / "stderr.txt");
        r.screen = splitLines(r.screenBytes);
        r.sounds = splitLines(r.soundBytes);
        return r;
    }

    void page(const std::string& text) { writeBytes(dir_ / "casa.PAG", text); }

    // Every section uses its fields once; the text outside the sections is never written.
    static constexpr const char* kTemplate =
        "[CABE\xC3\x87" "ALHO] fora das se\xC3\xA7\xC3\xB5" "es\n"
        "<<<CABE\xC3\x87" "ALHO>>>\n<title>[T\xC3\x8DTULO]</title>\n<h1>[CABE\xC3\x87" "ALHO]</h1>\n<<<FIM>>>\n"
        "<<<T\xC3\x93PICO>>>\n<h2>[T\xC3\x93PICO]</h2>\n<<<FIM>>>\n"
        "<<<ASSINATURA>>>\n<address>[AUTOR] [EMAIL] <img src=\"[LOGOTIPO]\"></address>\n<<<FIM>>>\n";

    fs::path dir_;
    std::map<std::string, std::string> navira_;
    std::string letters_;  // another folder of character recordings
};

const char* const kFullHeader =
    "T\xC3\x8DTULO: Casa\nCABE\xC3\x87" "ALHO: Praia\nAUTOR: Ana\nEMAIL: ana@x.br\nLOGOTIPO: logo.gif\n\n";

// ---------------------------------------------------------------- the lines

struct LinesCase {
    const char* name;
    std::string page;
    std::string templ;  // empty: the fixture's
    Rows summary;       // UTF-8, as on the screen
};

void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

class SummaryLines : public NaviraSummary, public ::testing::WithParamInterface<LinesCase> {};

TEST_P(SummaryLines, FollowTheReadBackAndComeBeforeTheEnd) {
    const LinesCase& c = GetParam();
    page(c.page);
    if (!c.templ.empty()) writeBytes(dir_ / "modelo.mdl", c.templ);
    Outcome r = run("S");
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.betweenReadBackAndEnd(), c.summary) << r.screenBytes;
}

INSTANTIATE_TEST_SUITE_P(
    Summary, SummaryLines,
    ::testing::Values(
        // Nothing to count, every field used and filled; the empty author
        // only in a section never written (no topic) is no empty field.
        LinesCase{"Zero",
                  "T\xC3\x8DTULO: Casa\nCABE\xC3\x87" "ALHO: Praia\nAUTOR:\nEMAIL: a@x.br\nLOGOTIPO: l.gif\n\nTexto.\n",
                  "<<<CABE\xC3\x87" "ALHO>>>\n<h1>[T\xC3\x8DTULO] [CABE\xC3\x87" "ALHO]</h1>\n<<<FIM>>>\n"
                  "<<<T\xC3\x93PICO>>>\n<h2>[AUTOR] [AUTOR]</h2>\n<<<FIM>>>\n"
                  "<<<ASSINATURA>>>\n<p>[EMAIL] [LOGOTIPO]</p>\n<<<FIM>>>\n",
                  {"P\xC3\xA1gina gravada: casa.htm", "0 t\xC3\xB3picos, 0 liga\xC3\xA7\xC3\xB5" "es, 0 imagens"}},
        // One of each: the image's label is the empty line after it (no ALT),
        // the link is the last line (label "???"), one placeholder is left.
        LinesCase{"One",
                  std::string(kFullHeader) + "$foto.jpg\n\n*Quartos\n{http://x.br\n",
                  "<<<CABE\xC3\x87" "ALHO>>>\n<h1>[T\xC3\x8DTULO] [T\xC3\x8DTULO]</h1>\n<<<FIM>>>\n"
                  "<<<T\xC3\x93PICO>>>\n<h2>[T\xC3\x93PICO]</h2>\n<<<FIM>>>\n<<<ASSINATURA>>>\n<<<FIM>>>\n",
                  {"P\xC3\xA1gina gravada: casa.htm", "1 t\xC3\xB3pico, 1 liga\xC3\xA7\xC3\xA3o, 1 imagem",
                   "1 imagem sem descri\xC3\xA7\xC3\xA3o", "1 liga\xC3\xA7\xC3\xA3o sem texto",
                   "1 marcador n\xC3\xA3o substitu\xC3\xAD" "do"}},
        // Labels "???" and empty count as missing; the empty fields come in
        // the placeholders' order, the topic because the page head used it
        // before any topic; placeholders typed in the body stay in the page.
        LinesCase{"Many",
                  "T\xC3\x8DTULO:\nCABE\xC3\x87" "ALHO: Praia\nAUTOR: Ana\nEMAIL:\nLOGOTIPO:\n\n"
                  "*Primeiro\n{a.htm Um texto}\n{b.htm ???}\n{c.htm\n\n*Segundo\n"
                  "$a.gif Foto$\n$b.gif ???$\n$c.gif\n\n$d.gif Outra\n"
                  "Texto com [EMAIL] e [T\xC3\x8DTULO] e [EMAIL].\n",
                  "<<<CABE\xC3\x87" "ALHO>>>\n<title>[T\xC3\x8DTULO]</title>\n<h1>[T\xC3\x93PICO]</h1>\n<<<FIM>>>\n"
                  "<<<T\xC3\x93PICO>>>\n<h2>[T\xC3\x93PICO]</h2>\n<<<FIM>>>\n"
                  "<<<ASSINATURA>>>\n<p>[LOGOTIPO][EMAIL]</p>\n<p>[EMAIL] [EMAIL]</p>\n<<<FIM>>>\n",
                  {"P\xC3\xA1gina gravada: casa.htm", "2 t\xC3\xB3picos, 3 liga\xC3\xA7\xC3\xB5" "es, 4 imagens",
                   "2 imagens sem descri\xC3\xA7\xC3\xA3o", "2 liga\xC3\xA7\xC3\xB5" "es sem texto",
                   "Campos vazios: T\xC3\x8DTULO, T\xC3\x93PICO, EMAIL, LOGOTIPO",
                   "4 marcadores n\xC3\xA3o substitu\xC3\xAD" "dos"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NaviraSummary, NamesThePageAsTyped) {
    page(std::string(kFullHeader) + "Texto.\n");
    Outcome r = run("s", "saida.html");
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_TRUE(fs::exists(dir_ / "saida.html"));
    EXPECT_EQ(r.betweenReadBackAndEnd(),
              (Rows{"P\xC3\xA1gina gravada: saida.html", "0 t\xC3\xB3picos, 0 liga\xC3\xA7\xC3\xB5" "es, 0 imagens"}));
}

// ---------------------------------------------------------------- the setting

TEST_F(NaviraSummary, OffGivesTheScreenAndSoundOfBeforeByteForByte) {
    page(std::string(kFullHeader) + "*Quartos\n{http://x.br\n");
    installRecordings();
    Outcome absent = run(std::nullopt);
    EXPECT_EQ(absent.status, 0) << absent.errors;
    Rows before = {"Gerador autom\xC3\xA1tico de p\xC3\xA1ginas HTML - v1.3", "", "Qual o nome do arquivo .HTM ?", "",
                   "Assumido casa.htm", "Posso usar o modelo padr\xC3\xA3o ?",
                   "T\xC3\xADtulo da p\xC3\xA1gina  Casa", "Cabe\xC3\xA7" "alho         Praia",
                   "Autor             Ana", "Endere\xC3\xA7o          ana@x.br", "Logotipo          logo.gif", "",
                   "Fim do gerador"};
    before.resize(25);
    EXPECT_EQ(absent.screen, before) << absent.screenBytes;
    for (const char* off : {"", "N", "n", "x", "nao", "1"}) {
        Outcome r = run(off);
        EXPECT_EQ(r.screenBytes, absent.screenBytes) << "RESUMO=" << off;
        EXPECT_EQ(r.soundBytes, absent.soundBytes) << "RESUMO=" << off;
    }
    for (const char* on : {"S", "s", "Sim", "sim"}) EXPECT_TRUE(run(on).saysSummary()) << "RESUMO=" << on;
}

// On, the summary's rows come between the read-back and the end sequence, and
// its speech between the last read-back sound and the exit recording.
TEST_F(NaviraSummary, IsOnTheScreenAndInTheSoundLog) {
    page(std::string(kFullHeader) + "*Quartos\n{http://x.br Casa}\n");
    installRecordings();
    Outcome off = run("N");
    Outcome on = run("S");
    ASSERT_EQ(on.status, 0) << on.errors;

    const Rows summary = {"P\xC3\xA1gina gravada: casa.htm", "1 t\xC3\xB3pico, 1 liga\xC3\xA7\xC3\xA3o, 0 imagens"};
    Rows expected = off.screen;
    auto end = std::find(expected.begin(), expected.end(), "Fim do gerador");
    ASSERT_NE(end, expected.end());
    expected.insert(end - 1, summary.begin(), summary.end());
    expected.resize(25);
    EXPECT_EQ(on.screen, expected) << on.screenBytes;

    // The exit recording (12000 Hz) and the end recording close both logs.
    auto exitAt = [](const Rows& log) {
        for (std::size_t i = 0; i < log.size(); ++i)
            if (log[i].rfind("12000 8 1 ", 0) == 0) return i;
        return log.size();
    };
    const std::size_t offExit = exitAt(off.sounds), onExit = exitAt(on.sounds);
    ASSERT_LT(offExit, off.sounds.size()) << off.soundBytes;
    ASSERT_GT(onExit, offExit) << "the summary made no sound";
    EXPECT_EQ(Rows(on.sounds.begin(), on.sounds.begin() + offExit), Rows(off.sounds.begin(), off.sounds.begin() + offExit));
    EXPECT_EQ(Rows(on.sounds.begin() + onExit, on.sounds.end()), Rows(off.sounds.begin() + offExit, off.sounds.end()));
}

// A key typed while the program speaks silences all that follows, the
// summary included; every row is still written and the program ends as usual.
TEST_F(NaviraSummary, AKeySilencesItsSpeechButNotItsRows) {
    page(std::string(kFullHeader) + "*Quartos\n");
    installRecordings();
    const std::string key = "after 800 key a\n";
    Outcome off = run("N", "", key);
    Outcome on = run("S", "", key);
    ASSERT_EQ(on.status, 0) << on.errors;
    EXPECT_EQ(on.soundBytes, off.soundBytes);
    ASSERT_GE(on.sounds.size(), 2u);
    EXPECT_EQ(on.sounds.back().rfind("16000 8 1 ", 0), 0u) << on.soundBytes;  // the end recording still plays
    EXPECT_EQ(on.betweenReadBackAndEnd(),
              (Rows{"P\xC3\xA1gina gravada: casa.htm", "1 t\xC3\xB3pico, 0 liga\xC3\xA7\xC3\xB5" "es, 0 imagens"}));
}

// A key that comes while the summary's first words are spoken cuts them and
// silences the rest. Everything before the summary lasts a known time:
// empty fields, their labels and signals from recordings, no character
// recordings (the key echo is silent).
TEST_F(NaviraSummary, AKeyMidwaySilencesTheRestOfItsSpeech) {
    page("T\xC3\x8DTULO:\nCABE\xC3\x87" "ALHO:\nAUTOR:\nEMAIL:\nLOGOTIPO:\n\n*Um\n*Dois\n{a.htm\n\n$b.gif\n");
    fs::create_directories(dir_ / "letras");
    letters_ = (dir_ / "letras").string() + "/";
    installRecordings();
    writeBytes(dir_ / "sons" / "SINAL.wav", waveOf(8000, 800));  // 100 ms
    for (const char* label : {"IMTITULO", "IMCABEC", "IMAUTOR", "IMEMAIL", "IMLOGO"})
        writeBytes(dir_ / "sons" / (std::string(label) + ".wav"), waveOf(8000, 400));  // 50 ms
    // The summary starts 750 ms after the answer to the template question.
    const std::string midway = "after 800 key a\n";
    Outcome off = run("N");
    Outcome whole = run("S");
    Outcome cut = run("S", "", midway);
    ASSERT_EQ(cut.status, 0) << cut.errors;
    EXPECT_EQ(cut.betweenReadBackAndEnd().size(), 5u) << cut.screenBytes;  // every row still written

    // Each log: what came before the summary (as with it off), the
    // summary's speech, then the exit and end recordings.
    auto summarySounds = [&](const Outcome& r) {
        const std::size_t before = off.sounds.size() - 2;
        EXPECT_EQ(Rows(r.sounds.begin(), r.sounds.begin() + before), Rows(off.sounds.begin(), off.sounds.begin() + before));
        EXPECT_EQ(Rows(r.sounds.end() - 2, r.sounds.end()), Rows(off.sounds.end() - 2, off.sounds.end()));
        return Rows(r.sounds.begin() + before, r.sounds.end() - 2);
    };
    ASSERT_GE(off.sounds.size(), 12u) << off.soundBytes;
    const Rows full = summarySounds(whole), heard = summarySounds(cut);
    ASSERT_FALSE(heard.empty()) << "the key came before the summary";
    ASSERT_LT(heard.size(), full.size()) << cut.soundBytes;
    EXPECT_EQ(heard, Rows(full.begin(), full.begin() + heard.size()));
}

// ---------------------------------------------------------------- failed pages

struct FailedCase {
    const char* name;
    const char* htmlAnswer;
    bool removeTemplate;
    const char* templ;  // nullptr: the fixture's
};

void PrintTo(const FailedCase& c, std::ostream* os) { *os << c.name; }

class SummaryAfterFailure : public NaviraSummary, public ::testing::WithParamInterface<FailedCase> {};

TEST_P(SummaryAfterFailure, IsNotGivenAndTheScreenIsAsWithoutIt) {
    const FailedCase& c = GetParam();
    page(std::string(kFullHeader) + "*Quartos\nTexto.\n");
    if (c.removeTemplate) fs::remove(dir_ / "modelo.mdl");
    else if (c.templ) writeBytes(dir_ / "modelo.mdl", c.templ);
    Outcome on = run("S", c.htmlAnswer);
    Outcome off = run("N", c.htmlAnswer);
    EXPECT_FALSE(on.saysSummary()) << on.screenBytes;
    EXPECT_EQ(on.screenBytes, off.screenBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Summary, SummaryAfterFailure,
    ::testing::Values(FailedCase{"MissingTemplate", "", true, nullptr},
                      FailedCase{"MissingSection", "", false,
                                 "<<<CABE\xC3\x87" "ALHO>>>\n<h1>[T\xC3\x8DTULO]</h1>\n<<<FIM>>>\n"
                                 "<<<T\xC3\x93PICO>>>\n<h2>[T\xC3\x93PICO]</h2>\n<<<FIM>>>\n"},
                      FailedCase{"DiskFull", "/dev/full", false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
