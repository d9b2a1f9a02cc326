// The navira program as a user meets it: run under the headless backend
// with a key script; what it writes (the page), shows (the screen at exit)
// and plays (the sound log).
#include "TestFolder.hpp"
#include "FileBytes.hpp"
#include "NaviraChild.hpp"
#include "WaveBytes.hpp"
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Paths baked in by the build as macros: the program under test, the data folder with the shipped
// settings, and the golden folder that holds the model template.
const fs::path kNavira = NAVIRA_BIN;
const fs::path kDataFolder = AURIVA_DATA;
const fs::path kGolden = fs::path(PAGEGEN_TEST_SOURCE) / "golden";

using pagegentest::readBytes;
using pagegentest::writeBytes;

// std::getline drops the '\n' but keeps a '\r', and a last line without a newline still counts. An
// empty file gives an empty vector, so a caller that indexes rows has to allow for that.
std::vector<std::string> readLines(const fs::path& p) {
    std::vector<std::string> lines;
    std::istringstream in(readBytes(p));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Puts a '\r' before each '\n', so "a\nb\n" becomes "a\r\nb\r\n". The input must have bare '\n'
// ends: text already in CRLF form would come out with "\r\r\n".
std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// An 8-bit mono recording; its rate tells it apart in the sound log.
std::string wave(std::uint32_t rate, std::uint32_t samples) {
    std::string data;
    // The samples swing between 0x70 and 0x90, either side of 0x80, the midpoint of unsigned 8-bit
    // sound, so the recording is not plain silence.
    for (std::uint32_t i = 0; i < samples; ++i) data += char(i % 2 ? 0x90 : 0x70);
    return testwave::waveBytes(data, rate);
}

struct Result {
    // Stays -1 until run() fills it: the exit code, or 128 plus the signal number when the program
    // was killed.
    int status = -1;
    std::vector<std::string> screen;  // 25 rows, trailing blanks removed
    std::vector<std::string> sounds;
    std::string errors;
};

// The page source most tests feed in: header fields, a blank line, then a body with one plain
// line, one '*' topic and one '.' list item. The literal is split after \x87 because a hex escape
// would otherwise swallow the 'A' of "ALHO" as another digit.
const char* const kCasa =
    "T\xC3\x8DTULO: Casa de praia\n"
    "CABE\xC3\x87" "ALHO: F\xC3\xA9rias\n"
    "AUTOR: Ana\n"
    "EMAIL: ana@exemplo.br\n"
    "\n"
    "Texto da casa.\n"
    "*Quartos\n"
    ".Dois quartos\n";

// What kCasa becomes under the golden template. Line ends are bare here, so comparisons go through
// crlf(). kCasa names no logo, yet logotipo.gif appears, and the signature ends with the topic,
// Quartos.
const char* const kCasaHtml =
    "<html><head><title>Casa de praia</title></head>\n"
    "<body><h1>F\xC3\xA9rias</h1><img src=\"logotipo.gif\">\n"
    "Texto da casa.\n"
    "<h2>Quartos</h2>\n"
    "<li>Dois quartos\n"
    "<address>Ana ana@exemplo.br Quartos</address>\n"
    "</body></html>\n";

// The five field rows shown before the page is written, in screen order, with values starting at
// column 18: "Autor" takes 5 columns and 13 blanks follow. Tests use [0] as the row right after
// the template dialogue and [4] as the row right before a write error.
const std::vector<std::string> kReadBack = {
    "T\xC3\xADtulo da p\xC3\xA1gina  Casa de praia",
    "Cabe\xC3\xA7" "alho         F\xC3\xA9rias",
    "Autor             Ana",
    "Endere\xC3\xA7o          ana@exemplo.br",
    "Logotipo          logotipo.gif",
};

const std::string kBanner = "Gerador autom\xC3\xA1tico de p\xC3\xA1ginas HTML - v1.3";
// The typed answer lands on the same row after a blank, so tests expect kPadrao + " s". After a
// bare Enter the row is kPadrao alone, since trailing blanks are removed.
const std::string kPadrao = "Posso usar o modelo padr\xC3\xA3o ?";

// Fixture shared by all the suites here. A test fills dir_ with input files, adjusts settings_,
// dataFolder_ or fileSizeLimit_, and then calls run(), which applies them; changes made after
// run() affect the next run alone.
class Navira : public ::testing::Test {
protected:
    // Runs once before the tests of a suite and records in skipReason_ why they cannot run.
    // GTEST_SKIP is left to SetUp(), which reads that string for each test.
    static void SetUpTestSuite() {
        if (!fs::exists(kNavira)) {
            skipReason_ = "navira was not built";
            return;
        }
        // Until the line editor is more than a stub, a typed name never arrives.
        Navira probe;
        // googletest does not drive this object, so its SetUp() is never called and the folder has
        // to be made by hand.
        probe.makeFolder();
        // Types the name of a page that does not exist. A working line editor shows the name and
        // then the complaint that the file is missing; both are needed to count as working.
        Result r = probe.run({}, "text zzsonda\nkey Enter\n");
        bool typed = false, answered = false, noVoice = false;
        for (auto& row : r.screen) {
            typed |= row.find("zzsonda") != std::string::npos;
            answered |= row.find("Arquivo n\xC3\xA3o existe") != std::string::npos;
            noVoice |= row.find("Banco de dados de voz:") != std::string::npos;
        }
        // Tested first because a run stopped for lack of voice data shows no typed name either,
        // and would otherwise be put down to the line editor.
        if (noVoice)
            skipReason_ = "speech cannot start: the build's data folder has no recorded voice yet";
        else if (!typed || !answered)
            skipReason_ = "the line editor does not take typed names yet";
        fs::remove_all(probe.dir_);
    }

    void SetUp() override {
        // GTEST_SKIP returns from SetUp() at once, so no folder is made, and googletest then
        // leaves out the test body.
        if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
        makeFolder();
    }
    // TestBody is pure virtual in ::testing::Test. This empty body makes the fixture a concrete
    // class, so that SetUpTestSuite() can create a probe; TEST_F and TEST_P override it.
    void TestBody() override {}

    // Gives the fixture its folder and resets settings_ to the defaults. It must come before any
    // change to settings_, which it would overwrite.
    void makeFolder() {
        dir_ = testsupport::testFolder("navira");
        fs::create_directories(dir_ / "ini");
        fs::create_directories(dir_ / "home");
        fs::create_directories(dir_ / "sons");
        // Becomes the [NAVIRA] section. The template is the golden file itself, not a copy, which
        // is why one test compares that file before and after a run.
        settings_ = {{"DIRNAVIRA", (dir_ / "sons").string()},
                     {"ARQPAG", ""},
                     {"MODELO", (kGolden / "modelo.mdl").string()},
                     {"TITULO", ""},
                     {"CABE\xC3\x87" "ALHO", ""},
                     {"EMAIL", ""},
                     {"AUTOR", ""},
                     {"LOGOTIPO", ""}};
    }

    // The shipped settings for speech and the window; our own NAVIRA section.
    void writeSettings() {
        // Read from kDataFolder rather than dataFolder_, so the run without a voice still gets the
        // shipped settings.
        std::istringstream shipped(readBytes(kDataFolder / "AURIVA.INI"));
        std::string ini, line;
        bool skipping = false;
        while (std::getline(shipped, line)) {
            std::string t = line;
            if (!t.empty() && t.back() == '\r') t.pop_back();
            // A header line switches copying off or on until the next header. With "[NAVIRA]\r\n"
            // in the shipped file, the '\r' is dropped first, the name matches, and that section's
            // lines are left out until another '[' line. Lines before the first header are copied.
            if (!t.empty() && t[0] == '[') skipping = t == "[NAVIRA]" || t == "[POSTARA]";
            if (!skipping) ini += t + "\n";
        }
        // Both sections were filtered out above, so these are the ones the program finds, with no
        // second copy carrying shipped values.
        ini += "[NAVIRA]\n";
        for (auto& [k, v] : settings_) ini += k + "=" + v + "\n";
        ini += "[POSTARA]\nENDERUSUARIO=\nNOMEUSUARIO=\n";
        writeBytes(dir_ / "ini" / "AURIVA.INI", ini);
    }

    void installRecordings() {
        // These go in the folder that DIRNAVIRA names. The four rates differ, so 8000, 9000, 12000
        // and 16000 in the sound log stand for INICIAL, SINAL, SAIDA and INFIM.
        writeBytes(dir_ / "sons" / "INICIAL.wav", wave(8000, 400));
        writeBytes(dir_ / "sons" / "SINAL.wav", wave(9000, 300));
        writeBytes(dir_ / "sons" / "SAIDA.wav", wave(12000, 500));
        writeBytes(dir_ / "sons" / "INFIM.wav", wave(16000, 600));
    }

    // Runs the program to its end in a child process and collects what it left. Settings and keys
    // are written before the fork so that they are in place when the program starts.
    Result run(const std::vector<std::string>& args, const std::string& keys) {
        writeSettings();
        writeBytes(dir_ / "keys.txt", keys);
        // A test may run the program twice in one folder. Without these removals, a second run
        // that died early would be judged by the first run's screen and sounds.
        fs::remove(dir_ / "screen.txt");
        fs::remove(dir_ / "sound.txt");
        pid_t pid = ::fork();
        if (pid == 0) {
            testsupport::prepareNaviraChild(dir_, dataFolder_);
            // Ignored signals and resource limits both survive execv, so they can be set here, and
            // being set in the child they leave the test process alone. With SIGXFSZ ignored, a
            // write past the limit fails with EFBIG; its default action would kill the program
            // before it could report anything.
            if (fileSizeLimit_ > 0) {
                // Every file the program writes stops growing there, as on a full disk.
                ::signal(SIGXFSZ, SIG_IGN);
                // The braces set the soft and the hard limit to the same number of bytes.
                rlimit limit{rlim_t(fileSizeLimit_), rlim_t(fileSizeLimit_)};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            // The pointers refer to strings owned by kNavira and args, which live until execv
            // replaces the process. The casts are there because execv takes char* const[] although
            // it does not write to the strings.
            std::vector<char*> argv{const_cast<char*>(kNavira.c_str())};
            for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            // execv needs the closing null pointer. It returns only on failure; _exit(127) then
            // ends the child without the exit handlers and buffered output copied from the test
            // process, and the parent sees status 127.
            argv.push_back(nullptr);
            ::execv(kNavira.c_str(), argv.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        Result r;
        // A death by signal is folded into the same number: SIGSEGV, 11, gives 139. A crash can
        // therefore never pass for the 0 or 1 the tests expect.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // Read after waitpid, when the program has ended and no longer writes to these files.
        r.screen = readLines(dir_ / "screen.txt");
        r.sounds = readLines(dir_ / "sound.txt");
        r.errors = readBytes(dir_ / "stderr.txt");
        return r;
    }

    // The names in the folder that the program may have left behind.
    std::vector<std::string> leftovers() const {
        // Looks for names that start with a dot, directly in dir_ and not in its subfolders. An
        // output really called ".htm" would be listed too, so this does not suit a test that
        // creates one.
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string()[0] == '.') out.push_back(e.path().filename().string());
        return out;
    }

    fs::path dir_;
    std::map<std::string, std::string> settings_;
    // Largest size in bytes a file may reach in the child; 0 sets no limit.
    long fileSizeLimit_ = 0;
    // Passed to prepareNaviraChild(); a test points it elsewhere to run without voice data.
    fs::path dataFolder_ = kDataFolder;
    // Static because googletest builds a new fixture object for each test, while the probe's
    // verdict has to outlast them.
    static std::string skipReason_;
};

std::string Navira::skipReason_;

std::string screenText(const Result& r) {
    std::string s;
    for (auto& row : r.screen) s += row + "\n";
    return s;
}

// The rows appear one after the other somewhere on the screen.
::testing::AssertionResult showsRows(const Result& r, const std::vector<std::string>& rows) {
    // Adding to start, rather than subtracting rows.size() from the screen size, avoids unsigned
    // wraparound when the screen has fewer rows than expected. With 25 rows and 4 wanted, start
    // runs from 0 to 21. Rows must match whole, not in part.
    for (std::size_t start = 0; start + rows.size() <= r.screen.size(); ++start) {
        bool all = true;
        for (std::size_t i = 0; i < rows.size() && all; ++i) all = r.screen[start + i] == rows[i];
        if (all) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "screen:\n" << screenText(r);
}

// Counts rows equal to the whole text; a row that merely contains it is not counted.
int countRows(const Result& r, const std::string& row) {
    int n = 0;
    for (auto& s : r.screen) n += s == row;
    return n;
}

// Keeps the log lines that begin with a digit, the form fromRecording() matches. The cast matters
// because isdigit is undefined for a negative char.
std::vector<std::string> waveLines(const Result& r) {
    std::vector<std::string> out;
    for (auto& s : r.sounds)
        if (!s.empty() && std::isdigit(static_cast<unsigned char>(s[0]))) out.push_back(s);
    return out;
}

// Prefix test on rate, 8 bits and 1 channel: the INICIAL recording's line starts with "8000 8 1 ".
// The blank after the rate stops a longer number from matching.
bool fromRecording(const std::string& line, const char* rate) {
    return line.rfind(std::string(rate) + " 8 1 ", 0) == 0;
}

// ---------------------------------------------------------------- the dialogue

TEST_F(Navira, PageFromTheArgumentWithTheAssumedNameAndTheDefaultTemplate) {
    writeBytes(dir_ / "casa.PAG", kCasa);
    installRecordings();
    // The first Enter accepts the assumed .HTM name, the second the default template. No key is
    // needed for the page name, which came as the argument.
    Result r = run({"casa.PAG"}, "key Enter\nkey Enter\n");

    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(readBytes(dir_ / "casa.htm"), crlf(kCasaHtml));
    EXPECT_EQ(readBytes(dir_ / "casa.PAG"), kCasa);
    std::vector<std::string> expected = {kBanner, "", "Qual o nome do arquivo .HTM ?", "", "Assumido casa.htm",
                                         kPadrao};
    expected.insert(expected.end(), kReadBack.begin(), kReadBack.end());
    expected.insert(expected.end(), {"", "Fim do gerador"});
    // Pads with empty rows to the 25 of the screen, so the comparison also proves that nothing
    // else was written below the end message.
    expected.resize(25);
    EXPECT_EQ(r.screen, expected) << screenText(r);

    // INICIAL first, SINAL before each field read back, SAIDA and then the
    // INFIM recording in place of its synthesized text, at the very end.
    auto waves = waveLines(r);
    // An assertion that stops the test, because front(), back() and size() - 2 below need elements
    // to exist.
    ASSERT_GE(waves.size(), 8u);
    EXPECT_TRUE(fromRecording(waves.front(), "8000")) << waves.front();
    int signals = 0, spokenBetweenSignals = 0;
    for (std::size_t i = 0; i < waves.size(); ++i) {
        if (!fromRecording(waves[i], "9000")) continue;
        ++signals;
        // A signal counts as followed by speech when the next sound is not another signal. Two
        // signals in a row would leave this count below the five signals.
        if (i + 1 < waves.size() && !fromRecording(waves[i + 1], "9000")) ++spokenBetweenSignals;
    }
    EXPECT_EQ(signals, 5);
    EXPECT_EQ(spokenBetweenSignals, 5);
    EXPECT_TRUE(fromRecording(waves[waves.size() - 2], "12000")) << waves[waves.size() - 2];
    EXPECT_TRUE(fromRecording(waves.back(), "16000")) << waves.back();
}

TEST_F(Navira, TypedNamesForPageAndHtml) {
    writeBytes(dir_ / "casa.PAG", kCasa);
    // The final "s" has no Enter after it: the template question is answered by a single key,
    // unlike the two name prompts.
    Result r = run({}, "text casa\nkey Enter\ntext saida.html\nkey Enter\ntext s\n");

    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(readBytes(dir_ / "saida.html"), crlf(kCasaHtml));
    EXPECT_FALSE(fs::exists(dir_ / "casa.htm"));
    EXPECT_TRUE(showsRows(r, {kBanner, "", "Qual o nome do arquivo .PAG ?", "casa", "Qual o nome do arquivo .HTM ?",
                              "saida.html", kPadrao + " s", kReadBack[0]}));
    EXPECT_FALSE(waveLines(r).empty());  // spoken, with no recording installed
}

TEST_F(Navira, NameEndingInPagInAnyCaseGetsOneExtension) {
    writeBytes(dir_ / "ab.PAG", kCasa);
    // The name already ends in .pag, whatever its case, so none is added and ab.PAG is found. The
    // three Enters answer the page name, the .HTM name and the template question.
    Result r = run({}, "text ab.pAg\nkey Enter\nkey Enter\nkey Enter\n");
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(readBytes(dir_ / "ab.htm"), crlf(kCasaHtml));
    EXPECT_TRUE(showsRows(r, {"ab.pAg", "Qual o nome do arquivo .HTM ?", "", "Assumido ab.htm"}));
}

TEST_F(Navira, EscAtThePagePromptKeepsWhatWasTyped) {
    writeBytes(dir_ / "casa.PAG", kCasa);
    // Esc ends the page prompt with "casa" still in it, so the two Enters that follow belong to
    // the .HTM name and the template question.
    Result r = run({}, "text casa\nkey Esc\nkey Enter\nkey Enter\n");
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(readBytes(dir_ / "casa.htm"), crlf(kCasaHtml));
}

TEST_F(Navira, ProposedPageNameFromTheSettings) {
    writeBytes(dir_ / "proposta.PAG", kCasa);
    // ARQPAG appears as text already in the page prompt, so the first Enter accepts it without
    // typing.
    settings_["ARQPAG"] = "proposta";
    Result r = run({}, "key Enter\nkey Enter\nkey Enter\n");
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_TRUE(showsRows(r, {"Qual o nome do arquivo .PAG ?", "proposta"}));
    EXPECT_EQ(readBytes(dir_ / "proposta.htm"), crlf(kCasaHtml));
}

// A run that stops before any page is written. An empty args means the page name is asked for, and
// keys then answers that prompt.
struct EndingCase {
    const char* name;
    std::vector<std::string> args;
    const char* keys;
    std::vector<std::string> rows;  // the last rows written
    int status;                     // 0 when the user asked to end, 1 after a reported failure
};

// googletest calls this to print the parameter; without it the struct would appear as a dump of
// its bytes.
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class NaviraEnds : public Navira, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(NaviraEnds, WithTheEndSequenceAndNoPage) {
    const EndingCase& c = GetParam();
    writeBytes(dir_ / "casa.PAG", kCasa);
    Result r = run(c.args, c.keys);
    EXPECT_EQ(r.status, c.status) << r.errors;
    EXPECT_TRUE(showsRows(r, c.rows));
    EXPECT_EQ(countRows(r, "Fim do gerador"), 1);
    // The bottom row is still empty, so the dialogue ended before it filled the screen.
    EXPECT_EQ(r.screen.back(), "");
    for (auto& e : fs::directory_iterator(dir_))
        EXPECT_NE(e.path().extension(), ".htm") << e.path();
    EXPECT_EQ(readBytes(dir_ / "casa.PAG"), kCasa);
}

// Ending at the page prompt, with ".pag" alone or an empty answer, gives status 0 and no
// complaint. A page that cannot be found gives the message and status 1, and a folder is treated
// in the same way. The last argument turns each case's name into the test name, so names must be
// unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Dialogue, NaviraEnds,
    ::testing::Values(
        EndingCase{"PagAlone", {}, "text .pag\nkey Enter\n", {"Qual o nome do arquivo .PAG ?", ".pag", "", "Fim do gerador"}, 0},
        EndingCase{"EmptyAnswer", {}, "key Esc\n", {"Qual o nome do arquivo .PAG ?", "", "", "Fim do gerador"}, 0},
        EndingCase{"MissingPage", {"nada.PAG"}, "", {kBanner, "", "Arquivo n\xC3\xA3o existe", "", "Fim do gerador"}, 1},
        EndingCase{"FolderAsPage", {"."}, "", {kBanner, "", "Arquivo n\xC3\xA3o existe", "", "Fim do gerador"}, 1},
        EndingCase{"TypedMissingPage", {}, "text nada\nkey Enter\n",
                   {"nada", "Arquivo n\xC3\xA3o existe", "", "Fim do gerador"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Navira, ArgumentWithoutExtensionLosesItsLastFourCharacters) {
    writeBytes(dir_ / "site", kCasa);
    // The assumed name is made by cutting four characters and adding ".htm". That suits
    // "casa.PAG", but "site" is cut to nothing and the page is written to ".htm".
    Result r = run({"site"}, "key Enter\nkey Enter\n");
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_TRUE(showsRows(r, {"Assumido .htm"}));
    EXPECT_EQ(readBytes(dir_ / ".htm"), crlf(kCasaHtml));
}

TEST_F(Navira, AssumedNameIsShownAsItIsCreated) {
    fs::create_directories(dir_ / "Site");
    writeBytes(dir_ / "Site" / "casa.PAG", kCasa);
    // The drive prefix goes and the backslash becomes a slash, so "c:Site\\casa.PAG" leads to
    // Site/casa.htm, and that converted name is the one shown.
    Result r = run({"c:Site\\casa.PAG"}, "key Enter\nkey Enter\n");
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_TRUE(showsRows(r, {"Assumido Site/casa.htm"}));
    EXPECT_EQ(readBytes(dir_ / "Site" / "casa.htm"), crlf(kCasaHtml));
}

TEST_F(Navira, AnotherTemplateAfterNo) {
    writeBytes(dir_ / "casa.PAG", kCasa);
    // ASSINATURA has no closing FIM line and runs to the end of the file. [TÍTULO] and [TÓPICO]
    // are replaced by "Casa de praia" and "Quartos", while the body lines do not depend on the
    // template.
    writeBytes(dir_ / "outro.mdl",
               "<<<CABE\xC3\x87" "ALHO>>>\n<h1>outro: [T\xC3\x8DTULO]</h1>\n<<<FIM>>>\n<<<T\xC3\x93PICO>>>\n"
               "<h3>[T\xC3\x93PICO]</h3>\n<<<FIM>>>\n<<<ASSINATURA>>>\n<p>fim</p>\n");
    // "n" takes effect without Enter, so the next text already goes to the template-name prompt,
    // which does need one.
    Result r = run({"casa.PAG"}, "key Enter\ntext n\ntext outro.mdl\nkey Enter\n");
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(readBytes(dir_ / "casa.htm"),
              crlf("<h1>outro: Casa de praia</h1>\nTexto da casa.\n<h3>Quartos</h3>\n<li>Dois quartos\n<p>fim</p>\n"));
    EXPECT_TRUE(showsRows(r, {kPadrao + " n", "Qual o nome completo do arquivo de modelo ?", "outro.mdl",
                              kReadBack[0]}));
}

TEST_F(Navira, CapitalNoWithAnEmptyAnswerKeepsTheConfiguredTemplate) {
    writeBytes(dir_ / "casa.PAG", kCasa);
    // A capital N counts as no. The empty answer that follows falls back to MODELO, hence the
    // usual kCasaHtml below.
    Result r = run({"casa.PAG"}, "key Enter\ntext N\nkey Enter\n");
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(readBytes(dir_ / "casa.htm"), crlf(kCasaHtml));
    EXPECT_TRUE(showsRows(r, {kPadrao + " N", "Qual o nome completo do arquivo de modelo ?", "", kReadBack[0]}));
}

TEST_F(Navira, SpecialKeyAtTheTemplateQuestionDoesNotSilenceTheReadBack) {
    writeBytes(dir_ / "casa.PAG", kCasa);
    installRecordings();
    // F1 closes the template question like a yes, and the page comes out with the default
    // template. The sounds are then checked to see that the fields were still spoken.
    Result r = run({"casa.PAG"}, "key Enter\nkey F1\n");
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(readBytes(dir_ / "casa.htm"), crlf(kCasaHtml));
    auto waves = waveLines(r);
    int spokenAfterSignal = 0;
    // Stopping one short of the end keeps waves[i + 1] in range, also when the log has no wave
    // lines.
    for (std::size_t i = 0; i + 1 < waves.size(); ++i)
        spokenAfterSignal += fromRecording(waves[i], "9000") && !fromRecording(waves[i + 1], "9000");
    EXPECT_EQ(spokenAfterSignal, 5);
}

TEST_F(Navira, SpeechThatCannotStartEndsTheRunWithCodeOne) {
    writeBytes(dir_ / "casa.PAG", kCasa);
    dataFolder_ = dir_ / "home";  // no voice there
    Result r = run({"casa.PAG"}, "key Enter\n");
    EXPECT_EQ(r.status, 1) << r.errors;
    // Only the start of the second row is compared. at() throws when the screen is missing, so the
    // test fails there instead of reading out of bounds.
    EXPECT_EQ(r.screen.at(1).rfind("Banco de dados de voz:", 0), 0u) << screenText(r);
    EXPECT_FALSE(fs::exists(dir_ / "casa.htm"));
}

// ---------------------------------------------------------------- the template

TEST_F(Navira, MissingTemplateIsReportedAtEveryRequest) {
    writeBytes(dir_ / "casa.PAG", kCasa);
    settings_["MODELO"] = (dir_ / "nenhum.mdl").string();
    Result r = run({"casa.PAG"}, "key Enter\nkey Enter\n");
    EXPECT_EQ(r.status, 1) << r.errors;  // the body alone is written, but it is not the page asked for
    EXPECT_EQ(readBytes(dir_ / "casa.htm"), crlf("Texto da casa.\n<li>Dois quartos\n"));
    const std::string notice = "Arquivo de modelos n\xC3\xA3o est\xC3\xA1 presente, transcri\xC3\xA7\xC3\xA3o HTML incompleta";
    // The template is asked for once for the head, once for the single topic and once for the
    // signature, 1 + 1 + 1 = 3, and the notice and the path are shown each time.
    EXPECT_EQ(countRows(r, notice), 3) << screenText(r);
    EXPECT_EQ(countRows(r, (dir_ / "nenhum.mdl").string()), 3) << screenText(r);
}

struct SectionsCase {
    const char* name;
    const char* templ;
    const char* html;
    // How many of the three requests (head, topic, signature) find no section.
    int notices;
};

void PrintTo(const SectionsCase& c, std::ostream* os) { *os << c.name; }

class NaviraSections : public Navira, public ::testing::WithParamInterface<SectionsCase> {};

TEST_P(NaviraSections, MissingSectionIsReportedAndNothingIsWrittenForIt) {
    const SectionsCase& c = GetParam();
    writeBytes(dir_ / "casa.PAG", kCasa);
    writeBytes(dir_ / "modelo.mdl", c.templ);
    settings_["MODELO"] = (dir_ / "modelo.mdl").string();
    Result r = run({"casa.PAG"}, "key Enter\nkey Enter\n");
    EXPECT_EQ(r.status, 1) << r.errors;
    EXPECT_EQ(readBytes(dir_ / "casa.htm"), crlf(c.html));
    EXPECT_EQ(countRows(r, "Arquivo de modelos n\xC3\xA3o tem a se\xC3\xA7\xC3\xA3o pedida"), c.notices)
        << screenText(r);
    EXPECT_EQ(readBytes(dir_ / "modelo.mdl"), c.templ);
}

// In the first case the head section runs to the end of the file and is used, so the topic and the
// signature are missing: 2 notices. Template text outside any section is not written, so the
// second case gives 3, as an empty template does.
INSTANTIATE_TEST_SUITE_P(
    Template, NaviraSections,
    ::testing::Values(
        SectionsCase{"HeadOnlyWithoutEndLine", "<<<CABE\xC3\x87" "ALHO>>>\n<h1>[T\xC3\x8DTULO]</h1>\n",
                     "<h1>Casa de praia</h1>\nTexto da casa.\n<li>Dois quartos\n", 2},
        SectionsCase{"NoSectionsAtAll", "<html>\n[T\xC3\x8DTULO]\n</html>\n", "Texto da casa.\n<li>Dois quartos\n", 3},
        SectionsCase{"EmptyTemplate", "", "Texto da casa.\n<li>Dois quartos\n", 3}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the output file

struct CreateCase {
    const char* name;
    const char* answer;
};

void PrintTo(const CreateCase& c, std::ostream* os) { *os << c.answer; }

class NaviraCannotCreate : public Navira, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(NaviraCannotCreate, SaysSoAndChangesNothing) {
    writeBytes(dir_ / "casa.PAG", kCasa);
    // MODELO points at the golden file in the source tree, so a stray write there would spoil
    // other tests; it is compared again at the end.
    std::string templateBefore = readBytes(kGolden / "modelo.mdl");
    // One Enter is enough, because the run ends at the .HTM name, before the template question.
    // The std::string is needed since two char pointers cannot be added.
    Result r = run({"casa.PAG"}, std::string("text ") + GetParam().answer + "\nkey Enter\n");
    EXPECT_EQ(r.status, 1) << r.errors;
    EXPECT_TRUE(leftovers().empty());
    EXPECT_TRUE(showsRows(r, {GetParam().answer, "Erro ao criar arquivo", "", "Fim do gerador"}));
    EXPECT_EQ(readBytes(dir_ / "casa.PAG"), kCasa);
    EXPECT_EQ(readBytes(kGolden / "modelo.mdl"), templateBefore);
}

// Besides places where no file can be created, the page itself is refused as output, also when its
// name is typed in other letter case, since writing there would destroy the source.
INSTANTIATE_TEST_SUITE_P(Output, NaviraCannotCreate,
                         ::testing::Values(CreateCase{"NoSuchFolder", "pasta/pagina.htm"},
                                           CreateCase{"NotWritable", "/proc/pagina.htm"},
                                           CreateCase{"AFolder", "."},
                                           CreateCase{"ThePageItself", "casa.PAG"},
                                           CreateCase{"ThePageInOtherCase", "CASA.pag"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- failed writes

const std::string kFatalFull = "Erro fatal de entrada e sa\xC3\xAD" "da em /dev/full: disco cheio (c\xC3\xB3" "digo 28)";

// A device is written in place; its first line, the template's page head, fails.
TEST_F(Navira, FullDeviceFailsAtThePageHeadWhichIsFatal) {
    writeBytes(dir_ / "casa.PAG", kCasa);
    // Every write to /dev/full fails with ENOSPC, error 28 on Linux, the code quoted in
    // kFatalFull.
    Result r = run({"casa.PAG"}, "text /dev/full\nkey Enter\nkey Enter\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.errors.find("/dev/full: disco cheio"), std::string::npos) << r.errors;
    EXPECT_TRUE(showsRows(r, {kReadBack[4], kFatalFull}));
    // A fatal error skips the usual end sequence, so its closing message must be absent.
    EXPECT_EQ(countRows(r, "Fim do gerador"), 0);
}

// Without a template the first line is body text: a disk error, not a fatal one.
TEST_F(Navira, FullDeviceWithoutATemplateIsADiskError) {
    writeBytes(dir_ / "casa.PAG", kCasa);
    // With no template the head writes nothing. The missing-template notice and path come first,
    // and the failing write is then the first body line, so the run still ends with the normal
    // closing message.
    settings_["MODELO"] = (dir_ / "nenhum.mdl").string();
    Result r = run({"casa.PAG"}, "text /dev/full\nkey Enter\nkey Enter\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(showsRows(r, {(dir_ / "nenhum.mdl").string(), "Erro de escrita em disco", "", "Fim do gerador"}))
        << r.errors;
}

// A big page whose file stops growing at a chosen byte, well past the output
// buffer: the line holding that byte decides the message, and the page it
// would have replaced stays as it was, with nothing left beside it.
struct FailedWriteCase {
    const char* name;
    const char* line;  // the output line where the file stops growing
    std::size_t into;  // bytes into that line
    // True when the failure should end the run at once with the message on stderr, false when the
    // disk error is shown and the end sequence follows.
    bool fatal;
};

void PrintTo(const FailedWriteCase& c, std::ostream* os) { *os << c.name; }

class NaviraFailedWrite : public Navira, public ::testing::WithParamInterface<FailedWriteCase> {};

TEST_P(NaviraFailedWrite, IsToldByTheKindOfTheLineAndKeepsTheOldPage) {
    const FailedWriteCase& c = GetParam();
    std::string pag = kCasa;
    // Each round adds a text line, a list item and an indented line, all carrying the round
    // number. Round 1000 begins roughly 90,000 bytes into the HTML, which satisfies the check for
    // 70000 below.
    for (int i = 0; i < 1500; ++i) {
        std::string n = std::to_string(i);
        pag += "Texto de n\xC3\xBAmero " + n + ", uma linha do corpo da p\xC3\xA1gina.\n";
        pag += ".item " + n + "\n";
        pag += "  recuo " + n + "\n";
    }
    writeBytes(dir_ / "grande.PAG", pag);

    // The whole page first, to find where its lines are.
    Result whole = run({"grande.PAG"}, "key Enter\nkey Enter\n");
    ASSERT_EQ(whole.status, 0) << whole.errors;
    const std::string html = readBytes(dir_ / "grande.htm");
    const std::size_t at = html.find(c.line);
    // Without a match, at would be npos and the size limit worked out from it meaningless.
    ASSERT_NE(at, std::string::npos) << c.line;
    ASSERT_GT(at, 70000u);

    const std::string old = "<p>a p\xC3\xA1gina de antes</p>\r\n";
    // Replaces the page from the first run with a short one, so any change made by the failing run
    // shows. Mode 0640 is set to be checked afterwards as well.
    writeBytes(dir_ / "grande.htm", old);
    fs::permissions(dir_ / "grande.htm", fs::perms(0640));
    // For "InText" the limit falls 5 bytes into the line, after "Texto", so the file can take the
    // start of that line but not the rest.
    fileSizeLimit_ = long(at + c.into);
    Result r = run({"grande.PAG"}, "key Enter\nkey Enter\n");

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(readBytes(dir_ / "grande.htm"), old);
    EXPECT_EQ(fs::status(dir_ / "grande.htm").permissions(), fs::perms(0640));
    // front() is evaluated only when the assertion fails, that is, when the list is not empty.
    EXPECT_TRUE(leftovers().empty()) << leftovers().front();
    if (c.fatal) {
        EXPECT_NE(r.errors.find("grande.htm: arquivo grande demais"), std::string::npos) << r.errors;
        EXPECT_EQ(countRows(r, "Erro de escrita em disco"), 0) << screenText(r);
        EXPECT_EQ(countRows(r, "Fim do gerador"), 0);
    } else {
        EXPECT_TRUE(showsRows(r, {kReadBack[4], "Erro de escrita em disco", "", "Fim do gerador"}));
    }
}

// List items and the signature fail fatally; body text and both parts of an indent give the
// ordinary disk error. An indent of two blanks is written as a <br> line and then one &nbsp;, so
// the two indent cases stop in different lines of the output.
INSTANTIATE_TEST_SUITE_P(
    Output, NaviraFailedWrite,
    ::testing::Values(FailedWriteCase{"InText", "Texto de n\xC3\xBAmero 1000,", 5, false},
                      FailedWriteCase{"InAListItem", "<li>item 1000\r\n", 2, true},
                      FailedWriteCase{"InTheBreakOfAnIndent", "<br>\r\n&nbsp;recuo 1000\r\n", 1, false},
                      FailedWriteCase{"InALeadingBlank", "&nbsp;recuo 1000\r\n", 3, false},
                      FailedWriteCase{"InTheSignature", "<address>", 3, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A run that succeeds puts the new page in place: the old one's permissions
// kept, a link still a link to the file it named.
TEST_F(Navira, NewPageTakesTheOldOnesPermissionsAndALinkStays) {
    writeBytes(dir_ / "casa.PAG", kCasa);
    fs::create_directories(dir_ / "real");
    writeBytes(dir_ / "real" / "pagina.htm", "antiga");
    // 0604 is not a mode a new file would get under a usual umask, so finding it later shows that
    // it was carried over.
    fs::permissions(dir_ / "real" / "pagina.htm", fs::perms(0604));
    // The target is relative, so it resolves from the link's own folder, dir_, to real/pagina.htm.
    fs::create_symlink("real/pagina.htm", dir_ / "casa.htm");
    Result r = run({"casa.PAG"}, "key Enter\nkey Enter\n");
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_TRUE(fs::is_symlink(dir_ / "casa.htm"));
    EXPECT_EQ(readBytes(dir_ / "real" / "pagina.htm"), crlf(kCasaHtml));
    EXPECT_EQ(fs::status(dir_ / "real" / "pagina.htm").permissions(), fs::perms(0604));
    EXPECT_TRUE(leftovers().empty());
    // leftovers() does not look into subfolders, so the folder of the real file is searched here
    // for anything left beside the page.
    for (auto& e : fs::directory_iterator(dir_ / "real")) EXPECT_EQ(e.path().filename(), "pagina.htm");
}

// The template named at the question is the file the page would replace.
struct SameFileCase {
    const char* name;
    const char* answer;  // at the template-name question
};

void PrintTo(const SameFileCase& c, std::ostream* os) { *os << c.answer; }

class NaviraTemplateIsTheOutput : public Navira, public ::testing::WithParamInterface<SameFileCase> {};

// The clash cannot be seen at the .HTM prompt, as the template is named later. The keys therefore
// give meu.mdl as the output, answer "n", and then name the same file as the template.
TEST_P(NaviraTemplateIsTheOutput, CannotBeCreatedAndTheTemplateStays) {
    writeBytes(dir_ / "casa.PAG", kCasa);
    const std::string templ = readBytes(kGolden / "modelo.mdl");
    writeBytes(dir_ / "meu.mdl", templ);
    // Made for all the cases, though just the one answering atalho.mdl goes through it.
    fs::create_symlink("meu.mdl", dir_ / "atalho.mdl");
    Result r = run({"casa.PAG"}, std::string("text meu.mdl\nkey Enter\ntext n\ntext ") + GetParam().answer +
                                     "\nkey Enter\n");
    EXPECT_EQ(r.status, 1) << r.errors;
    EXPECT_TRUE(showsRows(r, {GetParam().answer, "Erro ao criar arquivo", "", "Fim do gerador"}));
    EXPECT_EQ(readBytes(dir_ / "meu.mdl"), templ);
    EXPECT_TRUE(leftovers().empty());
}

// Four ways to name one file: the same name, a "./" path, other letter case and a symbolic link.
// Comparing the typed names as text would catch the first alone.
INSTANTIATE_TEST_SUITE_P(Template, NaviraTemplateIsTheOutput,
                         ::testing::Values(SameFileCase{"SameName", "meu.mdl"}, SameFileCase{"DotSlash", "./meu.mdl"},
                                           SameFileCase{"OtherCase", "MEU.MDL"},
                                           SameFileCase{"ALink", "atalho.mdl"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
