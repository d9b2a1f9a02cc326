// Our Portuguese data against golden files: the normalised text and the
// phoneme lines of each sentence, so a change to the rules shows its effect.
// AURIVA_UPDATE_GOLDEN=1 rewrites the expected file after a deliberate change.
#include "TtsFixture.hpp"
#include "tts/uttsInic.hpp"
#include "tts/uttsPortug.hpp"
#include "tts/uttsPreproc.hpp"
#include "tts/uttsProsodia.hpp"

#include <cstdio>
#include <cstdlib>
#include <sstream>

using ttstest::u;
using ttstest::w;

namespace {

// Folder of the data files, given by the build as a macro; the users below add the slash
// themselves.
const std::string data = ZANFOTTS_DATA;

// Fills the tables that the in-process calls below read, so it must run before NormalizeText or
// mbrolaLines. A failed ASSERT leaves only this helper: the test is marked failed, but its body
// goes on.
void loadOurData() {
    ASSERT_TRUE(uttsInic::LoadLexicon(data + "/portug.nrl", data + "/portug.exc"));
    ASSERT_TRUE(uttsPreproc::LoadAbbreviations(data + "/portug.abr"));
    ASSERT_TRUE(uttsProsodia::LoadProsody(data + "/portug.pro"));
    ASSERT_TRUE(uttsProsodia::LoadDiphoneList(data + "/portug.dfn"));
}

// Runs the whole front end in this process: normalise, tokenise, assign patterns, transcribe, then
// time and pitch. Text goes in and lines come out in Windows-1252, hence w() and u() around the
// calls.
std::vector<std::string> mbrolaLines(const std::string& text, double pitch = 1.0, double duration = 1.0) {
    auto tokens = uttsProsodia::Tokenize(uttsPreproc::NormalizeText(text));
    return uttsProsodia::TimeAndPitch(uttsPortug::Transcribe(uttsProsodia::AssignPatterns(tokens)), pitch, duration);
}

// Returns UTF-8. A file that cannot be read gives an empty string, so callers have to check for
// that where it matters.
std::string readAll(const std::string& path) {
    auto content = platform::readTextFile(path);
    return content ? u(*content) : std::string();
}

// Collects standard output only and drops the exit status. Commands that need more ask the shell
// for it, with 2>&1 or an echo of $?.
std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

}  // namespace

TEST(Golden, OurSentences) {
    loadOurData();
    std::istringstream sentences(readAll(std::string(TTS_GOLDEN_DIR) + "/frases.txt"));
    std::string sentence, actual;
    while (std::getline(sentences, sentence)) {
        // Blank lines and those starting with # are not sentences; the empty test comes first,
        // before the first character is looked at.
        if (sentence.empty() || sentence[0] == '#') continue;
        // Each sentence leaves a "== " line with its text, a "-- " line with the normalised form,
        // then its phoneme lines. The comparison below finds its place by the "== " mark.
        actual += "== " + sentence + "\n";
        actual += "-- " + u(uttsPreproc::NormalizeText(w(sentence))) + "\n";
        for (auto& line : mbrolaLines(w(sentence))) actual += u(line) + "\n";
    }
    // Catches a missing or empty sentence file, and stands before the rewrite so that an empty
    // result cannot replace the golden file.
    ASSERT_FALSE(actual.empty());
    std::string expectedPath = std::string(TTS_GOLDEN_DIR) + "/frases.esperado";
    if (const char* update = std::getenv("AURIVA_UPDATE_GOLDEN"); update && *update == '1') {
        std::ofstream(expectedPath, std::ios::binary) << actual;
        // Leaves the test here as skipped, so a rewriting run does not count as a comparison that
        // passed.
        GTEST_SKIP() << "golden file rewritten";
    }
    std::string expected = readAll(expectedPath);
    // Compared line by line so that a failure names the sentence and the line.
    std::istringstream a(actual), e(expected);
    std::string la, le, current;
    int lineNo = 0;
    while (true) {
        // Both streams are read in every round, whatever the other gives. Joining the reads with
        // && would skip the second at the end of the first.
        bool ha = static_cast<bool>(std::getline(a, la)), he = static_cast<bool>(std::getline(e, le));
        ++lineNo;
        if (!ha && !he) break;
        if (ha && la.rfind("== ", 0) == 0) current = la;
        // "<end>" stands in for the side that ran out, so a missing or surplus line also fails,
        // and current still names the last sentence seen.
        ASSERT_EQ(ha ? la : "<end>", he ? le : "<end>") << "line " << lineNo << " in " << current;
    }
}

TEST(Golden, EmptyTextGivesNoPhonemes) {
    loadOurData();
    // The text is two blanks, and not even a pause line may be printed.
    EXPECT_EQ(run(std::string("AURIVA_PLATFORM=headless '") + AURIVA_SAY + "' --tts-phonemes --dir '" + data +
                  "' '  '"),
              "");
}

TEST(Golden, SayCommandNamesTheFilesFromTheSettings) {
    loadOurData();
    // A copy of our data under another base name, found through DIR (no final
    // separator) and BASE of the settings file.
    namespace fs = std::filesystem;
    fs::path dir = testsupport::testFolder("say-data");
    fs::path ini = testsupport::testFolder("say-ini");
    // The test folder may still hold copies from an earlier run, hence overwrite_existing.
    for (const char* ext : {".nrl", ".exc", ".abr", ".pro", ".dfn"})
        fs::copy_file(data + "/portug" + ext, dir / (std::string("outra") + ext), fs::copy_options::overwrite_existing);
    // The stream is a temporary, closed at the end of this statement, so the settings are on disk
    // before any command runs.
    std::ofstream(ini / "AURIVA.INI") << "[ZANFOTTS]\r\nDIR=" << dir.string() << "\r\nBASE=outra\r\n";

    // Shared by the commands below that use these settings. In the last of them --dir has to win
    // over the DIR found here.
    std::string command = "AURIVA_PLATFORM=headless AURIVA_WINDIR='" + ini.string() + "' '" + AURIVA_SAY + "' ";
    std::string expected;
    // The factors repeat the command's own scales: pitch 2 gives 13 / 11, about 1.18, and speed 3
    // gives 0.8 - 0.2 = 0.6.
    for (auto& line : mbrolaLines(w("O Sr. Silva chegou às 7 horas?"), (2.0 + 11) / 11, 0.8 - 3.0 / 15))
        expected += u(line) + "\n";
    EXPECT_EQ(run(command + "--tts-phonemes --pitch 2 --speed 3 'O Sr. Silva chegou às 7 horas?'"), expected);
    EXPECT_EQ(run(command + "--tts-normalize 'Sr. X'"), "senhor xis\n");
    // With no DIR the installation's data folder holds the files.
    fs::path empty = testsupport::testFolder("say-no-ini");
    EXPECT_EQ(run("AURIVA_PLATFORM=headless AURIVA_WINDIR='" + empty.string() + "' '" + AURIVA_SAY +
                  "' --tts-normalize 'Sr. X'"),
              "senhor xis\n");
    // Without the data the command fails and says why.
    EXPECT_EQ(run(command + "--tts-phonemes --dir /nonexistent oi 2>&1"), "Erro na base de dados de português\n");
}

TEST(Golden, SayCommandNamesTheDataFileThatFailed) {
    // Our data with one file missing at a time; the text is the start-up's own.
    namespace fs = std::filesystem;
    const fs::path root = testsupport::testFolder("say-missing");
    // An empty settings folder, so that only --dir decides where the data comes from.
    const fs::path noIni = root / "ini";
    fs::create_directories(noIni);
    const struct {
        const char* missing;
        const char* error;
    } cases[] = {
        {".exc", "Erro na base de dados de português\n"},
        {".abr", "Erro no arquivo de abreviaturas\n"},
        {".pro", "Erro no arquivo de prosódia\n"},
        {".dfn", "Erro no arquivo de prosódia\n"},
    };
    for (const auto& c : cases) {
        // The + 1 steps over the dot: ".exc" gives the folder "semexc". Each case has its own
        // folder, so a file copied for one cannot fill the gap in another.
        const fs::path dir = root / (std::string("sem") + (c.missing + 1));
        fs::create_directories(dir);
        for (const char* ext : {".nrl", ".exc", ".abr", ".pro", ".dfn"})
            if (std::string(ext) != c.missing)
                fs::copy_file(data + "/portug" + ext, dir / (std::string("portug") + ext),
                              fs::copy_options::overwrite_existing);
        // A reader may say more before; the command's own last word is the text.
        const std::string out = run("AURIVA_PLATFORM=headless AURIVA_WINDIR='" + noIni.string() + "' '" +
                                    AURIVA_SAY + "' --tts-phonemes --dir '" + dir.string() +
                                    "' oi 2>&1; echo \"rc=$?\"");
        // Only the end is compared: the error text directly followed by exit status 1, which the
        // shell echoes because run() drops it.
        EXPECT_TRUE(out.ends_with(std::string(c.error) + "rc=1\n")) << c.missing << ": " << out;
    }
}

TEST(Golden, WorstCaseInputsGiveWellFormedLines) {
    loadOurData();
    std::string everyByte;
    // Starts at 1 to leave out the zero byte. The counter is an int because a char could not reach
    // 256.
    for (int c = 1; c < 256; ++c) everyByte += static_cast<char>(c);
    const std::string inputs[] = {
        everyByte,
        std::string(5000, '-'),
        std::string(20000, 'a'),
        std::string(3000, 'b') + ".",
        std::string(2000, '.'),
        "1.000.000.000.000.000.000.000,000.5",
        std::string(400, '0') + "1" + std::string(400, '9') + "º",
        "- 5 -5 --5 5- 5-- 1o. 2a 3os 4as. a.b.c. ...a",
        "\x01\x02\x1f\x7f\x81\x8d\x8f\x90\x9d",
    };
    for (auto& text : inputs) {
        auto lines = mbrolaLines(text, 1.0, 0.8);
        ASSERT_FALSE(lines.empty());
        for (auto& l : lines) {
            // Empty lines and those starting with ; carry no phoneme.
            if (l.empty() || l[0] == ';') continue;
            // name duration [position frequency]
            std::istringstream in(l);
            std::string name;
            // Stays -1 when the line ends after the name, so a missing duration fails the check
            // below.
            long duration = -1;
            in >> name >> duration;
            EXPECT_FALSE(name.empty()) << l;
            EXPECT_GE(duration, 0) << l;
            long position = 0, hz = 0;
            // The pair is optional, but a position needs a frequency: "a 80" passes, "a 80 50"
            // does not. Only the first pair is looked at.
            if (in >> position) {
                EXPECT_TRUE(in >> hz) << l;
                EXPECT_GT(hz, 0) << l;
            }
        }
    }
}
