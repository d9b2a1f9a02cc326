// The key queue: the bytes every key gives, overflow, Ctrl+Break, the pumps
// and the close request.
#include "test_aucrt_support.hpp"

using namespace aucrt_test;

// Sends scripted keys and posted window messages to the console and checks what reaches its key
// queue or how the program ends. A key gives either one byte or a 0 followed by a code, and both
// forms share one queue of 64 bytes. The tests that end the program run in a child process through
// EXPECT_EXIT, so the exit code can be checked and the test run goes on. The rest cover waiting
// and pausing, the wave-done hook and the window's size limits.
class AuCrtKeys : public ConsoleTest {};

namespace {
struct KeyCase {
    const char* script;
    std::vector<int> bytes;
};
}  // namespace

TEST_F(AuCrtKeys, EveryKeyGivesItsCode) {
    // Function keys count up from a base: F1 ... F12 give 59 ... 70, and with Ctrl 94 ... 105.
    // Ctrl with a letter gives its place in the alphabet, so Ctrl+C is 3. The last row expects
    // cp1252 bytes, where the euro sign is 0x80. Ctrl+Alt+F11 and Ctrl+Alt+F12 are not in the
    // table because they switch the braille mode and queue nothing.
    const KeyCase cases[] = {
        {"key F1", {0, 59}},          {"key F10", {0, 68}},          {"key F11", {0, 69}},
        {"key F12", {0, 70}},         {"key Ctrl+F1", {0, 94}},      {"key Ctrl+F10", {0, 103}},
        {"key Ctrl+F11", {0, 104}},   {"key Ctrl+F12", {0, 105}},    {"key Insert", {0, 82}},
        {"key Shift+Insert", {0, 254}}, {"key Ctrl+Insert", {0, 255}}, {"key Delete", {0, 83}},
        {"key Ctrl+Delete", {0, 83}}, {"key Home", {0, 71}},         {"key Ctrl+Home", {0, 119}},
        {"key End", {0, 79}},         {"key Ctrl+End", {0, 117}},    {"key PgUp", {0, 73}},
        {"key Ctrl+PgUp", {0, 132}},  {"key PgDn", {0, 81}},         {"key Ctrl+PgDn", {0, 118}},
        {"key Up", {0, 72}},          {"key Ctrl+Up", {0, 113}},     {"key Down", {0, 80}},
        {"key Ctrl+Down", {0, 114}},  {"key Left", {0, 75}},         {"key Ctrl+Left", {0, 115}},
        {"key Right", {0, 77}},       {"key Ctrl+Right", {0, 116}},  {"key Shift+F5", {0, 63}},
        // Alt alone is the desktop's, except for Left and Right.
        {"key Alt+Left", {0, 75}},    {"key Alt+Right", {0, 77}},    {"key Alt+Q", {}},
        {"key Alt+F1", {}},
        // Ctrl+Alt (AltGr) letters and digits give the scan codes.
        {"key Ctrl+Alt+Q", {0, 16}},  {"key Ctrl+Alt+A", {0, 30}},   {"key Ctrl+Alt+Z", {0, 44}},
        {"key Ctrl+Alt+M", {0, 50}},  {"key Ctrl+Alt+1", {0, 120}},  {"key Ctrl+Alt+9", {0, 128}},
        {"key Ctrl+Alt+0", {0, 129}}, {"key Ctrl+Alt+F2", {0, 95}},
        // Characters and control keys.
        {"key Enter", {13}},          {"key Ctrl+Enter", {10}},      {"key Backspace", {8}},
        {"key Ctrl+Backspace", {127}}, {"key Esc", {27}},            {"key Tab", {9}},
        {"key Ctrl+C", {3}},          {"key Ctrl+A", {1}},           {"key Ctrl+Z", {26}},
        {"key Shift+A", {'A'}},       {"key Space", {' '}},          {"text aZ9;", {'a', 'Z', '9', ';'}},
        {"text \xC3\xA7\xC3\xA3\xE2\x82\xAC", {0xE7, 0xE3, 0x80}},
    };
    openConsole();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.script);
        EXPECT_EQ(keysOf(std::string(k.script) + "\n"), k.bytes);
    }
}

TEST_F(AuCrtKeys, ExtendedKeysNeedTwoFreeBytes) {
    openConsole();
    // 62 letters leave exactly two free bytes, which F1 fills with 0 and 59; the b after it finds
    // no room and is dropped.
    deliver("text " + std::string(62, 'a') + "\nkey F1\n");
    deliver("text b\n");  // 64 now: the queue is full
    auto keys = drainKeys();
    ASSERT_EQ(keys.size(), 64u);
    EXPECT_EQ(keys[62], 0);
    EXPECT_EQ(keys[63], 59);

    deliver("text " + std::string(63, 'a') + "\n");
    // With one byte free a two-byte key is dropped whole. If its 0 were queued alone, the reader
    // would take the next character for a key code.
    deliver("key F1\nkey Ctrl+Alt+Q\nkey Insert\n");  // all lost at 63
    deliver("text xy\n");                               // x fits, y does not
    keys = drainKeys();
    ASSERT_EQ(keys.size(), 64u);
    EXPECT_EQ(keys[62], 'a');
    EXPECT_EQ(keys[63], 'x');
}

TEST_F(AuCrtKeys, CtrlBreakEndsTheProgramWith255) {
    EXPECT_EXIT(
        {
            openConsole();
            deliver("key Ctrl+Break\n");
        },
        ::testing::ExitedWithCode(255), "");
}

namespace {
// Runs after the console's exit handler (exit handlers run in reverse order).
void reportTitle() {
    std::fprintf(stderr, "title at exit: %s\n", platform::windowTitle(AuCrt::windowHandle()).c_str());
}
}  // namespace

// reportTitle is registered before AuCrt::initialize so that it runs after the console's own
// handler and prints the title which that handler left. It prints to stderr because EXPECT_EXIT
// matches its pattern against that stream.
TEST_F(AuCrtKeys, AbortingRetitlesTheWindow) {
    EXPECT_EXIT(
        {
            std::atexit(reportTitle);
            useSettings("");
            AuCrt::initialize();
            AuCrt::writeText("x");
            deliver("key Ctrl+Break\n");
        },
        ::testing::ExitedWithCode(255), "title at exit: Programa terminado");
}

// The quit message carries 0, yet the exit code must be 255: a quit met while pumping counts as an
// abort, and its own value is not passed on.
TEST_F(AuCrtKeys, QuitMessageInAPumpEndsTheProgramWith255) {
    EXPECT_EXIT(
        {
            openConsole();
            platform::postQuitMessage(0);
            AuCrt::pause(10);
        },
        ::testing::ExitedWithCode(255), "");
}

// Code 0 sets a close request apart from Ctrl+Break, which gives 255. The unread abc in the queue
// does not hold the close back.
TEST_F(AuCrtKeys, CloseRequestEndsTheProgramNormally) {
    EXPECT_EXIT(
        {
            openConsole();
            deliver("text abc\nclose\n");
            std::exit(7);  // not reached: the close came first
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(AuCrtKeys, ReadKeyCodeWaitsAndTakesBytesOneByOne) {
    openConsole();
    // The script is only added here, so it is readKeyCode that has to pump until the key arrives.
    // F3 is 0 and 61; the first call takes the 0 and leaves the 61 for the next.
    platform::headless::addScript("key F3\n");
    EXPECT_EQ(AuCrt::readKeyCode(), 0);
    EXPECT_TRUE(AuCrt::keyWaiting());
    EXPECT_EQ(AuCrt::readKeyCode(), 61);
    // keyWaiting only looks.
    deliver("text q\n");
    EXPECT_TRUE(AuCrt::keyWaiting());
    EXPECT_TRUE(AuCrt::keyWaiting());
    EXPECT_EQ(AuCrt::readKeyCode(), 'q');
}

namespace {
// waveDone leaves its arguments here for the test to compare.
platform::Window hookWindow = 0;
platform::WParam hookDevice = 0;
platform::LParam hookHeader = 0;
void waveDone(platform::Window w, platform::WParam device, platform::LParam header) {
    hookWindow = w;
    hookDevice = device;
    hookHeader = header;
}
}  // namespace

TEST_F(AuCrtKeys, WaveDoneGoesToTheInstalledHookAndWakeUpsAreHarmless) {
    openConsole();
    // With no hook installed this message must simply be dropped. Its values 5 and 77 differ from
    // the later 3 and 1234, so the checks below can only pass on the message sent after the hook
    // was installed.
    platform::postMessage(AuCrt::windowHandle(), platform::MM_WOM_DONE, 5, 77);  // no hook yet
    AuCrt::pumpAllMessages();
    AuCrt::installWaveDoneHook(waveDone);
    platform::postMessage(AuCrt::windowHandle(), platform::WM_STOPSPEECH);
    platform::postMessage(AuCrt::windowHandle(), platform::WM_SYNTHWAKE);
    platform::postMessage(AuCrt::windowHandle(), platform::MM_WOM_DONE, 3, 1234);
    AuCrt::pumpConsoleMessages();
    EXPECT_EQ(hookWindow, AuCrt::windowHandle());
    EXPECT_EQ(hookDevice, 3u);
    EXPECT_EQ(hookHeader, 1234);
    EXPECT_FALSE(AuCrt::keyWaiting());
}

TEST_F(AuCrtKeys, PauseSleepsOnTheClockAndHandlesMessages) {
    openConsole();
    std::uint64_t before = platform::tickMs();
    // The character is already waiting when the pause begins. It must be queued during the pause
    // without making it longer or shorter than 250 ms.
    platform::postMessage(AuCrt::windowHandle(), platform::WM_CHAR, 'm');
    AuCrt::pause(250);
    EXPECT_EQ(platform::tickMs() - before, 250u);
    EXPECT_EQ(drainKeys(), std::vector<int>{'m'});
}

TEST_F(AuCrtKeys, SizeLimitsFollowTheCells) {
    openConsole();
    platform::MinMaxInfo info;
    AuCrt::windowProcedure(AuCrt::windowHandle(), platform::WM_GETMINMAXINFO, 0, reinterpret_cast<platform::LParam>(&info));
    // Cells 24 x 39, frames 4, caption 23; the screen is 1920 x 1080.
    EXPECT_EQ(info.maxSize.x, 1920 + 8);
    EXPECT_EQ(info.maxSize.y, 23 + 25 * 39 + 8);
    EXPECT_EQ(info.maxTrackSize.x, info.maxSize.x);
    EXPECT_EQ(info.maxTrackSize.y, info.maxSize.y);
    // The smallest window still shows 16 columns and 4 rows: 8 + 384 = 392 pixels wide and 8 + 156
    // + 23 = 187 high.
    EXPECT_EQ(info.minTrackSize.x, 8 + 16 * 24);
    EXPECT_EQ(info.minTrackSize.y, 8 + 4 * 39 + 23);
}

TEST_F(AuCrtKeys, SizeLimitsStopAtTheScreen) {
    openConsole("[VIDEO]\nLARGURALETRA=30\nALTURALETRA=50\n");
    platform::MinMaxInfo info;
    AuCrt::windowProcedure(AuCrt::windowHandle(), platform::WM_GETMINMAXINFO, 0, reinterpret_cast<platform::LParam>(&info));
    EXPECT_EQ(info.maxSize.x, 1920 + 8);  // 80 x 30 is wider than the screen
    // 25 rows of 50 pixels with caption and frames would need 23 + 1250 + 8 = 1281, so the limit
    // falls to the screen's height plus both frames, 1088.
    EXPECT_EQ(info.maxSize.y, 1080 + 8);
}

namespace {
int told = 0;
void countKey() { ++told; }
void countKeyToo() { ++told; }
}  // namespace

// The listeners hear of each key as it reaches the queue, once a key however
// many bytes it queues, and never of what queues nothing; the key stays
// queued for its reader.
TEST_F(AuCrtKeys, ListenersAreToldOfEveryKeyThatReachesTheQueue) {
    struct Case {
        const char* script;
        int told;
        std::vector<int> bytes;
    };
    const Case cases[] = {
        {"text a\n", 1, {'a'}},
        {"text ab\n", 2, {'a', 'b'}},
        {"key F1\n", 1, {0, 59}},
        {"key Ctrl+Alt+Q\n", 1, {0, 16}},
        {"key Enter\n", 1, {13}},
        {"key Alt+Q\n", 0, {}},  // the desktop's: nothing queued
        {"key Alt+F1\n", 0, {}},
        {"chord f d\n", 0, {}},  // no braille mode: the letters only, as characters
    };
    openConsole();
    AuCrt::addKeyListener(countKey);
    AuCrt::addKeyListener(countKey);  // kept once
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        told = 0;
        deliver(c.script);
        const int heard = told;
        const std::vector<int> bytes = drainKeys();
        if (std::string(c.script).rfind("chord", 0) == 0) {
            EXPECT_EQ(heard, static_cast<int>(bytes.size()));
            continue;
        }
        EXPECT_EQ(heard, c.told);
        EXPECT_EQ(bytes, c.bytes);
    }
    // Reading keys tells no one.
    deliver("text xyz\n");
    told = 0;
    drainKeys();
    EXPECT_EQ(told, 0);
    // Every listener of the table is told.
    AuCrt::addKeyListener(countKeyToo);
    deliver("text q\n");
    EXPECT_EQ(told, 2);
}

TEST_F(AuCrtKeys, ListenersHearNothingOfKeysTheFullQueueDrops) {
    openConsole();
    deliver("text " + std::string(63, 'a') + "\n");
    AuCrt::addKeyListener(countKey);
    told = 0;
    deliver("key F1\n");  // needs two bytes
    EXPECT_EQ(told, 0);
    deliver("text b\n");  // the last byte
    EXPECT_EQ(told, 1);
    deliver("text c\n");
    EXPECT_EQ(told, 1);
    const std::uint8_t two[] = {0, 60};
    EXPECT_FALSE(AuCrt::queueKeys(two, 2));
    EXPECT_EQ(told, 1);
    EXPECT_EQ(drainKeys().size(), 64u);
    // A display's keys are keys too.
    EXPECT_TRUE(AuCrt::queueKeys(two, 2));
    EXPECT_EQ(told, 2);
}

TEST_F(AuCrtKeys, InBrailleModeAChordIsToldWhenItsCharacterIsQueued) {
    openConsole("[BRAILLE]\nMODO=2\n");
    AuCrt::addKeyListener(countKey);
    told = 0;
    // The letter's character is dropped; its release, with no dot key held,
    // is an empty chord: a space.
    deliver("text a\n");
    EXPECT_EQ(told, 1);
    EXPECT_EQ(drainKeys(), (std::vector<int>{' '}));
    told = 0;
    deliver("chord j l\n");  // the capital sign queues nothing
    EXPECT_EQ(told, 0);
    deliver("chord f d\n");
    EXPECT_EQ(told, 1);
    EXPECT_EQ(drainKeys(), (std::vector<int>{'B'}));
}
