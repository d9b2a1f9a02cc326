// The auriva-keys program, run under the headless backend with a key script:
// the screen it leaves shows the bytes of every key.
#include "test_aucrt_support.hpp"

#include <sys/wait.h>

#include <sstream>

using namespace aucrt_test;

// Starts the real key-display program as a child process, feeds it a key script through
// environment variables and compares the screen file it leaves with the expected lines. check
// joins a table of keys into one script, runTool writes the files, runs the program and reads the
// screen back, and check then compares exit code, header and lines. The tables must stay short
// enough for one screen. The last test calls the program directly, without a script, to see how it
// answers to backend names.
class AuCrtKeysTool : public ConsoleTest {};

namespace {

struct Run {
    // Stays -1 unless the command ended normally, so a crash can't pass for exit code 0.
    int exitCode = -1;
    std::string header;
    std::vector<std::string> lines;  // what follows the header, blank rows dropped
};

Run runTool(const std::string& script, const std::string& ini = "", const std::string& tag = "run") {
    std::string dir = useSettings(ini);
    // The tag keeps the files of several runs within one test apart.
    std::string keys = dir + "/" + tag + ".keys", screen = dir + "/" + tag + ".screen";
    // The temporary stream is closed at the end of this statement, so the script is completely on
    // disk before the program starts.
    std::ofstream(keys, std::ios::binary) << script;
    // An old screen file must go first. Otherwise a run that wrote nothing would be judged by the
    // picture of an earlier one.
    std::filesystem::remove(screen);
    std::string command = "AURIVA_PLATFORM=headless AURIVA_KEYS='" + keys + "' AURIVA_SCREEN='" + screen +
                          "' '" AURIVA_KEYS_BIN "' >/dev/null 2>&1";
    Run run;
    int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // If the program left no file, header and lines stay empty and the header comparison in check
    // fails.
    std::ifstream in(screen);
    std::string line;
    std::getline(in, run.header);
    while (std::getline(in, line))
        if (!line.empty()) run.lines.push_back(line);
    return run;
}

// One script line per key and the line the tool should print for it.
struct Expect {
    // An empty printed means that the key must leave no line at all.
    std::string script, printed;
};

void check(const std::vector<Expect>& table, const std::string& ini = "", const std::string& tag = "run") {
    // The header and 23 lines take 24 of the 25 rows, which leaves one for the cursor after the
    // last line feed. A longer table would scroll the header away, so it has to be split over
    // several runs.
    ASSERT_LE(table.size(), 23u);  // the header must stay on the screen
    std::string script;
    std::vector<std::string> want;
    for (const auto& e : table) {
        script += e.script + "\n";
        if (!e.printed.empty()) want.push_back(e.printed);
    }
    Run run = runTool(script, ini, tag);
    EXPECT_EQ(run.exitCode, 0);  // the used-up script closes the window
    EXPECT_EQ(run.header, "Teclas: feche a janela para terminar.");
    EXPECT_EQ(run.lines, want);
}

}  // namespace

TEST_F(AuCrtKeysTool, PlainExtendedKeys) {
    std::vector<Expect> t;
    // F1 is 59 and F12 is 70. With the eleven keys below the table has 23 entries, just the limit.
    for (int f = 1; f <= 12; ++f) t.push_back({"key F" + std::to_string(f), "0 " + std::to_string(58 + f)});
    t.insert(t.end(), {{"key Insert", "0 82"}, {"key Shift+Insert", "0 254"}, {"key Delete", "0 83"},
                       {"key Home", "0 71"},   {"key End", "0 79"},          {"key PgUp", "0 73"},
                       {"key PgDn", "0 81"},   {"key Up", "0 72"},           {"key Down", "0 80"},
                       {"key Left", "0 75"},   {"key Right", "0 77"}});
    check(t);
}

TEST_F(AuCrtKeysTool, CtrlExtendedKeys) {
    std::vector<Expect> t;
    for (int f = 1; f <= 12; ++f) t.push_back({"key Ctrl+F" + std::to_string(f), "0 " + std::to_string(93 + f)});
    t.insert(t.end(), {{"key Ctrl+Insert", "0 255"}, {"key Ctrl+Delete", "0 83"}, {"key Ctrl+Home", "0 119"},
                       {"key Ctrl+End", "0 117"},    {"key Ctrl+PgUp", "0 132"},  {"key Ctrl+PgDn", "0 118"},
                       {"key Ctrl+Up", "0 113"},     {"key Ctrl+Down", "0 114"},  {"key Ctrl+Left", "0 115"},
                       {"key Ctrl+Right", "0 116"},  {"key Alt+Left", "0 75"}});
    check(t);
}

TEST_F(AuCrtKeysTool, CtrlAltLettersAndDigits) {
    // Indexed by letter, A first. The codes follow the key's place on the keyboard, not the
    // alphabet: Q, W and E are 16, 17 and 18.
    const int codes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                           49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    std::vector<Expect> first, second;
    for (int i = 0; i < 13; ++i)
        first.push_back({std::string("key Ctrl+Alt+") + char('A' + i), "0 " + std::to_string(codes[i])});
    // The digit row runs from 1 to 0, so 1 is 120, 9 is 128 and 0 comes last with 129. With the 13
    // letters before them the ten digits fill the 23 lines.
    for (int d = 0; d <= 9; ++d)
        first.push_back({"key Ctrl+Alt+" + std::to_string(d), "0 " + std::to_string(d == 0 ? 129 : 119 + d)});
    for (int i = 13; i < 26; ++i)
        second.push_back({std::string("key Ctrl+Alt+") + char('A' + i), "0 " + std::to_string(codes[i])});
    check(first, "", "first");
    check(second, "", "second");
}

TEST_F(AuCrtKeysTool, CharactersAndControlKeys) {
    check({{"key Alt+Right", "0 77"},
           {"key Alt+Q", ""},  // Alt alone with a letter is the desktop's
           {"key Enter", "13"},
           {"key Ctrl+Enter", "10"},
           {"key Backspace", "8"},
           {"key Ctrl+Backspace", "127"},
           {"key Esc", "27"},
           {"key Tab", "9"},
           {"key Ctrl+C", "3"},
           {"key Space", "32"},
           {"text \xC3\xA9", "233"},
           {"key Shift+A", "65"}});
}

TEST_F(AuCrtKeysTool, BrailleChordsInModeOne) {
    const std::string table = platform::utf8ToCp1252(
        " a,b'k;l^cif\xC3\xADmsp~e:h*o!r\xC2\xAC" "djg\xC3\xA3ntq\xC3\xBD\xC3\xA2?\xC3\xAA-u\"v"
        "{\xC3\xAE\xC3\xB5\xC3\xA0\xC3\xB3x\xC3\xA8\xC3\xA7$\xC3\xBB\xC3\xBF\xC3\xBC}z=\xC3\xA1"
        "_\xC3\xB4w\xC3\xAF#y\xC3\xBA\xC3\xA9");
    static const char* keys[6] = {"f", "d", "s", "j", "k", "l"};
    // 63 patterns don't fit on one screen, so each run takes 21: 1 ... 21, 22 ... 42 and 43 ...
    // 63.
    for (int part = 0; part < 3; ++part) {
        std::vector<Expect> t;
        for (int p = 1 + part * 21; p <= 21 + part * 21; ++p) {
            std::string line = "chord";
            for (int dot = 0; dot < 6; ++dot)
                if (p & (1 << dot)) line += std::string(" ") + keys[dot];
            // Without the cast a byte above 127 could print as a negative number: é must be 233.
            t.push_back({line, std::to_string(static_cast<unsigned char>(table[p]))});
        }
        SCOPED_TRACE(part);
        check(t, "[BRAILLE]\nMODO=1\n", "part" + std::to_string(part));
    }
}

TEST_F(AuCrtKeysTool, BrailleModeKeysAndSigns) {
    const std::string cap = "chord j l", num = "chord s j k l";
    // The script is one session, so each line depends on the mode and signs left by those before
    // it. Two capital signs give A and B until the space; the number sign turns a and j into 1 and
    // 0 until the tilde. Back in mode 1 the same two sign chords print their own characters, 123
    // and 35.
    check({{"key Ctrl+Alt+F11", ""},
           {"key Ctrl+Alt+F11", ""},  // mode 2: signs
           {cap, ""},
           {cap, ""},
           {"chord f", "65"},
           {"chord f d", "66"},
           {"chord space", "32"},
           {num, ""},
           {"chord f", "49"},
           {"chord d j k", "48"},
           {"chord k", "126"},
           {"chord space f d", "2"},
           {"key Ctrl+Alt+F11", ""},  // mode 1: signs are characters
           {cap, "123"},
           {num, "35"},
           {"key Ctrl+Alt+F12", ""},
           {"text f", "102"}});
}

// The backend is looked up by name. An empty name is the SDL window, which
// here has no display to open; an unknown name is refused before any backend
// is tried.
TEST_F(AuCrtKeysTool, BackendChosenByName) {
    // known tells the two failures apart: a known name gets as far as the missing display, an
    // unknown one is answered with the names that exist. The match is exact, so "Headless" is
    // unknown. Both end with exit code 2.
    const struct {
        const char* value;
        bool known;
        std::vector<const char*> says;
    } cases[] = {
        {"", true, {"Sem tela", "AURIVA_PLATFORM=headless"}},
        {"sdl", true, {"Sem tela"}},
        {"gtk", false, {"gtk", "sdl", "headless"}},
        {"Headless", false, {"Headless", "sdl", "headless"}},
    };
    const std::string err = useSettings("") + "/stderr.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("AURIVA_PLATFORM=") + c.value);
        // The display variables are removed so that the SDL cases fail in the same way on a
        // desktop. SDL_VIDEODRIVER goes too, since it could select a driver that needs no display.
        std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER AURIVA_PLATFORM='" +
                              std::string(c.value) + "' '" AURIVA_KEYS_BIN "' >/dev/null 2>'" + err + "'";
        int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
        std::ifstream in(err);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        // The message must be a single line. The assertion also protects the uses of lines[0]
        // below, which would be out of range if nothing had been printed.
        ASSERT_EQ(lines.size(), 1u);
        for (const char* word : c.says) EXPECT_NE(lines[0].find(word), std::string::npos) << lines[0];
        EXPECT_EQ(lines[0].find("Sem tela") != std::string::npos, c.known) << lines[0];
    }
}
