/*
 * Checks how OpenAddress::openAddress() turns a typed address or file name into a program, an
 * argument and a working folder, and that a failed launch is heard. OpenAddressTest replaces the
 * platform's launcher with one that records each request and answers as g_launchWorks says, so
 * nothing is started. OpenAddressLaunch starts real processes, with a small script standing in for
 * xdg-open. Both rely on Installation::SetUp() for the folder tree and the settings file that
 * names the programs.
 */
#include "SpeakingFixture.hpp"

#include "FreshStart.hpp"
#include "speaking/OpenAddress.hpp"

#include <iterator>

namespace {
namespace fs = std::filesystem;

struct Launch {
    std::string program, argument, dir;
    bool operator==(const Launch&) const = default;
};
// At namespace scope because the launcher lambda captures nothing and the tests need to reach both
// the record and the answer.
std::vector<Launch> g_launches;
bool g_launchWorks = true;

// GoogleTest finds this by argument-dependent lookup and uses it to print a Launch when a
// comparison fails.
void PrintTo(const Launch& l, std::ostream* os) { *os << "{" << l.program << " | " << l.argument << " | " << l.dir << "}"; }

// The failure sound as a sound log line: one block of 512 bytes, 8-bit mono at 11025 Hz.
const std::string kBeep = "11025 8 1 512";
}  // namespace

class OpenAddressTest : public fixture::Installation {
protected:
    void SetUp() override {
        // Has to come first: it creates the root folder that writeIni() writes into.
        Installation::SetUp();
        // A test may have left this false, and it outlives the fixture object.
        g_launchWorks = true;
        platform::setLauncher([](const std::string& p, const std::string& a, const std::string& d) {
            g_launches.push_back({p, a, d});
            return g_launchWorks;
        });
        writeIni("[AURIVA]\nPROG.HTM=navegador\nPROG.TXT=editor\nPROG.\xC9XE=nada\n");
    }
    // Anything but exactly one launch gives the question marks, which match no expected value, so
    // both a missing and a doubled launch fail the comparison.
    Launch opened(const std::string& text) {
        g_launches.clear();
        OpenAddress::openAddress(text);
        return g_launches.size() == 1 ? g_launches[0] : Launch{"?", "?", "?"};
    }
};

TEST_F(OpenAddressTest, ProgramsAndArgumentsFollowTheAddressAndExtension) {
    const std::string here = platform::currentFolder();
    // An .exe or .com name, in any case, is itself the program: it gets a full path and no
    // argument. Otherwise the PROG entry for the extension names the program, which starts in the
    // current folder. With no such entry the name goes to xdg-open with an empty folder. The "./"
    // is put before a leading "-" only where the name is passed as an argument; "-jogo.exe"
    // already becomes a full path.
    struct Case {
        std::string text;
        Launch want;
    } cases[] = {
        {"www.exemplo.com.br", {"navegador", "www.exemplo.com.br", here}},
        {"https://exemplo.br", {"navegador", "https://exemplo.br", here}},
        // Capitals are not a web address: the extension rule applies (".BR").
        {"HTTP://EXEMPLO.BR", {"xdg-open", "HTTP://EXEMPLO.BR", ""}},
        {"notas.txt", {"editor", "notas.txt", here}},
        {"jogo.exe", {here + "\\jogo.exe", "", here}},
        {"JOGO.Com", {here + "\\JOGO.Com", "", here}},
        {"c:\\jogos\\jogo.exe", {"c:\\jogos\\jogo.exe", "", here}},
        // A Linux absolute path is a full name already.
        {"/opt/jogos/jogo.exe", {"/opt/jogos/jogo.exe", "", here}},
        {"foto.jpg", {"xdg-open", "foto.jpg", ""}},
        // Only the last extension makes a program: these are documents.
        {"prog.exe.txt", {"xdg-open", "prog.exe.txt", ""}},
        {"jogo.exec", {"xdg-open", "jogo.exec", ""}},
        {"jogos.exe\\leia", {"xdg-open", "jogos.exe\\leia", ""}},
        // No "." at all: the first three characters are the extension.
        {"txtarquivo", {"editor", "txtarquivo", here}},
        // Bytes 224..255 are lowered by 32: .éxe looks for PROG.ÉXE.
        {"a.\xE9xe", {"nada", "a.\xE9xe", here}},
        // A name beginning with "-" would be an option to the program.
        {"-r.txt", {"editor", "./-r.txt", here}},
        {"--help.jpg", {"xdg-open", "./--help.jpg", ""}},
        {"-jogo.exe", {here + "\\-jogo.exe", "", here}},
    };
    for (auto& c : cases) EXPECT_EQ(opened(c.text), c.want) << c.text;
}

TEST_F(OpenAddressTest, WithoutABrowserTheDesktopOpenerGetsAWebAddress) {
    writeIni("[AURIVA]\nPROG.HTM=\n");
    EXPECT_EQ(opened("www.x.br"), (Launch{"xdg-open", "http://www.x.br", ""}));
    EXPECT_EQ(opened("https://x.br/a"), (Launch{"xdg-open", "https://x.br/a", ""}));
    EXPECT_EQ(opened("http://x.br"), (Launch{"xdg-open", "http://x.br", ""}));
}

TEST_F(OpenAddressTest, ShellCharactersReachTheProgramAsOneArgument) {
    // The whole text must reach the launcher as a single string, neither split at the blanks and
    // semicolons nor changed by quoting.
    const std::string nasty = "www.x.br/;rm -rf ~;$(reboot)|`id`&\"'";
    EXPECT_EQ(opened(nasty), (Launch{"navegador", nasty, platform::currentFolder()}));
}

TEST_F(OpenAddressTest, AFailedLaunchIsHeardAndASuccessfulOneIsNot) {
    platform::headless::clearSoundLog();
    opened("notas.txt");
    opened("foto.jpg");
    EXPECT_TRUE(platform::headless::soundLog().empty());
    g_launchWorks = false;
    // One text for each route: the configured editor, the desktop opener, a program run directly
    // and the browser. Each failure must sound exactly once.
    for (const char* text : {"notas.txt", "foto.jpg", "jogo.exe", "www.x.br"}) {
        platform::headless::clearSoundLog();
        opened(text);
        EXPECT_EQ(platform::headless::soundLog(), std::vector<std::string>{kBeep}) << text;
    }
}

// The real launch, with a stand-in for the desktop's opener on PATH.
class OpenAddressLaunch : public fixture::Installation {
protected:
    void SetUp() override {
        Installation::SetUp();
        fs::create_directories(root / "bin");
        // The test's folder goes in front, so its xdg-open is found before an installed one.
        testsupport::setEnv("PATH", (root / "bin").string() + ":" + std::getenv("PATH"));
        writeIni("[AURIVA]\nPROG.HTM=\n");
        platform::headless::clearSoundLog();
    }
    void opener(int exitCode) {
        // The script saves its arguments, joined by blanks, and ends with the wanted code. The
        // stream is a temporary, so the file is closed by the end of this statement; Linux refuses
        // to run a file still open for writing.
        std::ofstream(root / "bin" / "xdg-open")
            << "#!/bin/sh\nprintf '%s' \"$*\" > '" << (root / "aberto.txt").string() << "'\nexit " << exitCode << "\n";
        // A new file has no execute permission, and without it the script could not be started.
        fs::permissions(root / "bin" / "xdg-open", fs::perms::owner_all);
    }
    std::string openedWith() {
        std::ifstream in(root / "aberto.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(OpenAddressLaunch, TheOpenerGetsTheAddressAndItsErrorIsHeard) {
    opener(0);
    OpenAddress::openAddress("www.x.br");
    // Read straight after the call, so the test relies on the opener having finished by the time
    // openAddress() returns.
    EXPECT_EQ(openedWith(), "http://www.x.br");
    EXPECT_TRUE(platform::headless::soundLog().empty());

    opener(4);  // what xdg-open says when it finds nothing to open with
    OpenAddress::openAddress("-leia.pdf");
    EXPECT_EQ(openedWith(), "./-leia.pdf");
    EXPECT_EQ(platform::headless::soundLog(), std::vector<std::string>{kBeep});
}

TEST_F(OpenAddressLaunch, AProgramThatCannotStartIsHeard) {
    // The folder "falta" is never created, so the program's full path leads nowhere.
    OpenAddress::openAddress((root / "falta" / "jogo.exe").string());
    EXPECT_EQ(platform::headless::soundLog(), std::vector<std::string>{kBeep});
}
