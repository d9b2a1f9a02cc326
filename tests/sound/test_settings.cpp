#include "FreshStart.hpp"
#include "TestFolder.hpp"
#include "platform/desktop/Platform.hpp"
#include "sound/Settings.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using testsupport::setEnv;

// Every place AURIVA.INI may be found lies in a scratch folder of the test.
class IniLookup : public ::testing::Test {
protected:
    // Creates the four folders but no file in them, so a test begins with nothing to find and adds
    // the places it needs.
    void SetUp() override {
        root_ = testsupport::testFolder("ini");
        for (auto d : {"win", "home", "data", "start"}) fs::create_directories(root_ / d);
        setEnv("AURIVA_WINDIR", (root_ / "win").string());
        setEnv("HOME", (root_ / "home").string());
        setEnv("AURIVA_HOME", (root_ / "data").string());
        // The start folder is recorded with a trailing backslash, the form in which the program
        // keeps folders.
        Settings::setStartFolder((root_ / "start").string() + "\\");
    }

    // Writes over any earlier file in that folder. Binary mode keeps the line ends as given, and
    // the temporary stream closes at the end of the statement, so the text is on disk before the
    // next lookup.
    void ini(const fs::path& folder, const std::string& text) {
        fs::create_directories(folder);
        std::ofstream(folder / "AURIVA.INI", std::ios::binary) << text;
    }
    fs::path root_;
};

TEST_F(IniLookup, TheWindowsFolderComesBeforeTheStartFolder) {
    // Files are added from the last place to the first, so after each step the newcomer must win
    // over those already there.
    ini(root_ / "start", "[NAVIRA]\r\nTITULO=do inicio\r\n");
    EXPECT_EQ(Settings::readIniValue("NAVIRA", "TITULO"), "do inicio");
    ini(root_ / "data", "[NAVIRA]\r\nTITULO=da instalacao\r\n");
    EXPECT_EQ(Settings::readIniValue("NAVIRA", "TITULO"), "da instalacao");
    ini(root_ / "home/.config/auriva", "[NAVIRA]\r\nAUTOR=eu\r\n");
    EXPECT_EQ(Settings::readIniValue("NAVIRA", "TITULO"), "da instalacao");  // the user's file leaves it out
    // Section and key are matched without letter case.
    EXPECT_EQ(Settings::readIniValue("navira", "autor"), "eu");
    ini(root_ / "win", "[NAVIRA]\r\nTITULO=do windows\r\n");
    EXPECT_EQ(Settings::readIniValue("NAVIRA", "TITULO"), "do windows");
    EXPECT_EQ(Settings::readIniValue("NAVIRA", "AUTOR"), "");  // a helper's file stands alone
}

TEST_F(IniLookup, AFolderWithAccentsInItsNameIsFound) {
    const fs::path home = root_ / "jo\xC3\xA3o";
    setEnv("HOME", home.string());
    ini(home / ".config/auriva", "[NAVIRA]\r\nTITULO=p\xC3\xA1gina\r\n");
    // The file holds the accented letter as UTF-8, C3 A1; the value comes back with the single
    // byte E1.
    EXPECT_EQ(Settings::readIniValue("NAVIRA", "TITULO"), "p\xE1gina");
}

TEST_F(IniLookup, EveryLookupReadsTheFileAgain) {
    ini(root_ / "win", "[AURIVA]\r\nX=1\r\n");
    EXPECT_EQ(Settings::readIniValue("", "X"), "1");  // empty section: AURIVA
    ini(root_ / "win", "[AURIVA]\r\nX=2\r\n");
    EXPECT_EQ(Settings::readIniValue("AURIVA", "X"), "2");
    // With the file gone the value is gone too: nothing is remembered from the lookups before.
    fs::remove(root_ / "win/AURIVA.INI");
    EXPECT_EQ(Settings::readIniValue("AURIVA", "X"), "");
}

TEST_F(IniLookup, AtStandsForTheProgramsFolder) {
    ini(root_ / "win",
        "[AURIVA]\r\nPGMAURIVA=c:\\orafon\r\n"
        "[T]\r\nalone=@\r\nsub=@\\som\\letras\r\nmail=a@b.com.br\r\ninner=x@\\y\r\ntail=x@\r\n"
        "twice=@@\\\r\nslash=x@/y\r\n");
    const std::pair<const char*, const char*> cases[] = {
        {"alone", "c:\\orafon"},
        {"sub", "c:\\orafon\\som\\letras"},
        {"mail", "a@b.com.br"},
        {"inner", "xc:\\orafon\\y"},
        {"tail", "x@"},
        {"twice", "c:\\orafonc:\\orafon\\"},
        {"slash", "x@/y"},
    };
    for (auto& [key, want] : cases) EXPECT_EQ(Settings::readIniValue("T", key), want) << key;
}

TEST_F(IniLookup, TheStartFolderStandsInForAMissingProgramsFolder) {
    // Taken without the trailing backslash it was recorded with: the value supplies its own, and
    // the result must not have two.
    const std::string start = (root_ / "start").string();
    // No key, an empty key, and a folder that itself begins with @ all count as having no programs
    // folder. The last gives start\som, not start\pgm\som.
    for (const char* programs : {"", "PGMAURIVA=\r\n", "PGMAURIVA=@\\pgm\r\n"}) {
        ini(root_ / "win", std::string("[AURIVA]\r\n") + programs + "[T]\r\nk=@\\som\r\n");
        EXPECT_EQ(Settings::readIniValue("T", "k"), start + "\\som") << programs;
    }
    // The folder put in is not examined again.
    ini(root_ / "win", "[AURIVA]\r\nPGMAURIVA=c:\\a@\\b\r\n[T]\r\nk=@\r\n");
    // The folder contains "@\" itself. Replacing inside the inserted text would put the folder
    // into itself again, so it goes in as written.
    EXPECT_EQ(Settings::readIniValue("T", "k"), "c:\\a@\\b");
}

TEST_F(IniLookup, BeforeTheStartFolderIsRecordedAtHasNothingToStandFor) {
    Settings::setStartFolder("");
    ini(root_ / "win", "[T]\r\nk=@\\som\r\n");
    // With an empty start folder the @ is replaced by nothing and the rest of the value stays.
    EXPECT_EQ(Settings::readIniValue("T", "k"), "\\som");
}

TEST_F(IniLookup, OddFilesGiveValuesOrNothing) {
    // This key stands before any header and so belongs to no section; neither T nor the default
    // section may find it.
    std::string text = "k=before any section\r\n[T]\r\n";
    text += "long=" + std::string(5000, 'v') + "\r\n";
    // The length 9 counts the literal's closing zero byte, so the value ends in a zero that a
    // plain C string would have lost.
    text += std::string("bin=\x01\x02\xFF\xFE", 9) + "\r\n";
    text += "dup=first\r\ndup=second\r\nnoequals\r\n=novalue\r\n";
    // Again the length is given, since the text would otherwise end at the first zero. The header
    // after it lacks its bracket.
    text += std::string("\0\0\0", 3) + "\r\n[T\r\nafter=broken header\r\n";
    ini(root_ / "win", text);
    EXPECT_EQ(Settings::readIniValue("T", "k"), "");
    // A value is cut to 254 characters, here from 5000.
    EXPECT_EQ(Settings::readIniValue("T", "long"), std::string(254, 'v'));
    // Of two equal keys in a section the first one counts.
    EXPECT_EQ(Settings::readIniValue("T", "dup"), "first");
    EXPECT_EQ(Settings::readIniValue("T", "noequals"), "");
    EXPECT_EQ(Settings::readIniValue("T", "missing"), "");
    // The empty section name means AURIVA, not the lines above the first header.
    EXPECT_EQ(Settings::readIniValue("", "k"), "");
    EXPECT_FALSE(Settings::readIniValue("T", "bin").empty());
}

// The user's folder is XDG_CONFIG_HOME's when that is an absolute path, and
// HOME's .config otherwise.
TEST_F(IniLookup, TheUsersFolderFollowsXdgConfigHome) {
    ::unsetenv("AURIVA_WINDIR");
    ini(root_ / "data", "[T]\r\nk=data\r\n");
    ini(root_ / "home/.config/auriva", "[T]\r\nk=home\r\n");
    ini(root_ / "xdg/auriva", "[T]\r\nk=xdg\r\n");
    // XDG_CONFIG_HOME has not been set yet, so the file under HOME is the user's.
    EXPECT_EQ(Settings::readIniValue("T", "k"), "home");
    setEnv("XDG_CONFIG_HOME", (root_ / "xdg").string());
    EXPECT_EQ(Settings::readIniValue("T", "k"), "xdg");
    setEnv("XDG_CONFIG_HOME", "xdg");  // relative: not a place, as the XDG rules say
    EXPECT_EQ(Settings::readIniValue("T", "k"), "home");
    setEnv("XDG_CONFIG_HOME", (root_ / "empty").string());
    // An absolute folder replaces HOME's .config even when it holds no file: the lookup goes on to
    // the installed file, not back to "home".
    EXPECT_EQ(Settings::readIniValue("T", "k"), "data");
}

// A user's file holds only what it changes; each key it leaves out, or a whole
// section, comes from the installed file; a key given empty is set.
TEST_F(IniLookup, AUsersFileFallsBackKeyByKeyToTheInstalledOne) {
    ::unsetenv("AURIVA_WINDIR");
    ini(root_ / "data",
        "[TRADUTOR]\r\nVELOCIDADE=3\r\nSAPI=N\r\n[NAVIRA]\r\nTITULO=instalado\r\nLOGOTIPO=logo.gif\r\n"
        "[VIDEO]\r\nCORLETRA=15\r\n");
    // Section and key in small letters must still override the installed ones in capitals, and the
    // empty LOGOTIPO must hide logo.gif.
    ini(root_ / "home/.config/auriva", "[tradutor]\r\nvelocidade=5\r\n[NAVIRA]\r\nLOGOTIPO=\r\n");
    const struct {
        const char *section, *key, *want;
    } cases[] = {
        {"TRADUTOR", "VELOCIDADE", "5"}, {"TRADUTOR", "SAPI", "N"},    {"NAVIRA", "TITULO", "instalado"},
        {"NAVIRA", "LOGOTIPO", ""},      {"VIDEO", "CORLETRA", "15"}, {"VIDEO", "CORFUNDO", ""},
    };
    for (auto& c : cases) EXPECT_EQ(Settings::readIniValue(c.section, c.key), c.want) << c.section << " " << c.key;
    // The direct readers see the same, with their own default where no file has the key.
    EXPECT_EQ(platform::getProfileString("VIDEO", "CORLETRA", "7", "AURIVA.INI"), "15");
    // The caller's default comes in when neither file has the key; readIniValue answers the same
    // question with an empty string.
    EXPECT_EQ(platform::getProfileString("VIDEO", "CORFUNDO", "0", "AURIVA.INI"), "0");
    const std::string user = (root_ / "home/.config/auriva/AURIVA.INI").string();
    const std::string installed = (root_ / "data/AURIVA.INI").string();
    EXPECT_EQ(Settings::sourceOf("TRADUTOR", "VELOCIDADE"), user);
    // An empty value counts as set, so its source is the user's file although the installed one
    // has a text for it.
    EXPECT_EQ(Settings::sourceOf("NAVIRA", "LOGOTIPO"), user);
    EXPECT_EQ(Settings::sourceOf("TRADUTOR", "SAPI"), installed);
    EXPECT_EQ(platform::profileSource("VIDEO", "CORFUNDO", "AURIVA.INI"), "");
}

// Any letter case of the name will do; of two that differ only in case, the
// exact name is read.
TEST_F(IniLookup, TheFileNameMatchesWithoutLetterCase) {
    std::ofstream(root_ / "win/auriva.ini") << "[T]\r\nk=minusculas\r\n";
    EXPECT_EQ(Settings::readIniValue("T", "k"), "minusculas");
    EXPECT_EQ(Settings::sourceOf("T", "k"), (root_ / "win/auriva.ini").string());
    // Two names that differ in letter case now share the folder, which takes a file system that
    // keeps them apart.
    ini(root_ / "win", "[T]\r\nk=exato\r\n");
    EXPECT_EQ(Settings::readIniValue("T", "k"), "exato");
    // A file directly in HOME is no place of its own; the one that counts is in .config/auriva
    // below it.
    std::ofstream(root_ / "home/Auriva.Ini") << "";
    fs::create_directories(root_ / "home/.config/auriva");
    std::ofstream(root_ / "home/.config/auriva/Auriva.ini") << "[T]\r\nj=casa\r\n";
    ::unsetenv("AURIVA_WINDIR");
    EXPECT_EQ(Settings::readIniValue("T", "j"), "casa");
}

// A name that is there but cannot be read as a file is passed over for the
// next place, and named on stderr once a run.
TEST_F(IniLookup, AFileThatCannotBeReadIsPassedOver) {
    fs::create_directories(root_ / "win/AURIVA.INI");  // a folder
    ini(root_ / "home/.config/auriva", "[T]\r\nk=casa\r\n");
    ini(root_ / "data", "[T]\r\nk=dados\r\n");
    ::testing::internal::CaptureStderr();
    // The unreadable name in the Windows folder does not stand alone as a file there would: the
    // search goes on to the user's folder.
    EXPECT_EQ(Settings::readIniValue("T", "k"), "casa");
    EXPECT_EQ(Settings::readIniValue("T", "k"), "casa");
    fs::remove(root_ / "home/.config/auriva/AURIVA.INI");
    // A pipe has a name but no writer. An ordinary blocking open for reading would wait for one,
    // so a lookup that tried it would hang the test.
    ASSERT_EQ(::mkfifo((root_ / "home/.config/auriva/AURIVA.INI").c_str(), 0600), 0);
    EXPECT_EQ(Settings::readIniValue("T", "k"), "dados");
    EXPECT_EQ(Settings::readIniValue("T", "k"), "dados");
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string folderLine = (root_ / "win/AURIVA.INI").string() + " n\xC3\xA3o pode ser lido";
    const std::string fifoLine = (root_ / "home/.config/auriva/AURIVA.INI").string() + " n\xC3\xA3o pode ser lido";
    EXPECT_NE(err.find(folderLine), std::string::npos) << err;
    // The first and last find agree, so the name appears once, although all four lookups passed
    // over it.
    EXPECT_EQ(err.find(folderLine), err.rfind(folderLine)) << err;
    EXPECT_NE(err.find(fifoLine), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
}

// Root reads every file: the case of a file its owner may not read is tried
// by a child that gives root up.
TEST_F(IniLookup, AFileWithoutReadPermissionIsPassedOver) {
    ini(root_ / "win", "[T]\r\nk=fechado\r\n");
    ini(root_ / "data", "[T]\r\nk=dados\r\n");
    fs::permissions(root_ / "win/AURIVA.INI", fs::perms::none);
    // The child may run as another user, who must be able to pass through these folders and create
    // err.txt in the root one.
    fs::permissions(root_, fs::perms::all);
    for (auto d : {"win", "home", "data", "start"}) fs::permissions(root_ / d, fs::perms::all);
    const std::string err = (root_ / "err.txt").string();
    // Text still in the buffers would be copied by the fork and could be written by both
    // processes.
    fflush(nullptr);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Assertions made in the child would not reach the parent's test result, so it reports by exit
    // code: 3 for the change of user, 4 for the redirection, 5 for a wrong value.
    if (child == 0) {
        // The group goes first: once the user is no longer root, changing the group is refused. A
        // run without root skips this, as the file's mode already shuts out its owner.
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        if (!std::freopen(err.c_str(), "w", stderr)) ::_exit(4);
        // Two lookups, so that the single line expected below also proves the notice is not
        // repeated.
        const bool ok = Settings::readIniValue("T", "k") == "dados" && Settings::readIniValue("T", "k") == "dados";
        // _exit does not flush the C streams, so the notice is pushed out by hand.
        std::fflush(stderr);
        ::_exit(ok ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(err);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find((root_ / "win/AURIVA.INI").string()), std::string::npos) << lines[0];
}

// Within a run the places are not searched again for every key while nothing
// in them changed. A file made meanwhile in an earlier place is read all the
// same, and one taken away is no longer.
TEST(IniLookupInARun, AFileMadeOrTakenAwayMeanwhileIsSeenAtTheNextKey) {
    const fs::path root = testsupport::testFolder("ini-run");
    setEnv("AURIVA_WINDIR", (root / "win").string());  // not there yet
    setEnv("HOME", (root / "home").string());
    const std::string installed = Settings::readIniValue("NAVIRA", "MODELO");  // the suite's data folder
    ASSERT_FALSE(installed.empty());
    EXPECT_EQ(Settings::readIniValue("NAVIRA", "MODELO"), installed);
    fs::create_directories(root / "win");
    std::ofstream(root / "win/AURIVA.INI", std::ios::binary) << "[NAVIRA]\r\nMODELO=outro.mdl\r\n";
    EXPECT_EQ(Settings::readIniValue("NAVIRA", "MODELO"), "outro.mdl");
    fs::remove(root / "win/AURIVA.INI");
    EXPECT_EQ(Settings::readIniValue("NAVIRA", "MODELO"), installed);
    fs::create_directories(root / "home/.config/auriva");
    std::ofstream(root / "home/.config/auriva/AURIVA.INI", std::ios::binary) << "[NAVIRA]\r\nAUTOR=eu\r\n";
    EXPECT_EQ(Settings::readIniValue("NAVIRA", "AUTOR"), "eu");
    EXPECT_EQ(Settings::readIniValue("NAVIRA", "MODELO"), installed);
}
