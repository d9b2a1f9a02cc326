// What registers with the message pumps from above: thread messages by
// number, and input sources that end a wait and that the key script's line
// of their name waits for.
#include "platform/desktop/Platform.hpp"
#include "platform/desktop/headless/Headless.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace {

std::vector<Message> handled;
LParam recordThreadMessage(const Message& m) {
    handled.push_back(m);
    return 7;
}
LParam otherHandler(const Message&) { return 8; }

// A source as the braille display is one: its answers set by the test.
struct FakeSource {
    static inline bool ready = false, owed = false;
    static inline std::vector<unsigned> waits;
    static void add() {
        InputSource s;
        s.name = "braille";
        s.ready = [] { return ready; };
        s.contentOwed = [] { return owed; };
        s.waitForInput = [](unsigned ms) {
            waits.push_back(ms);
            owed = false;  // its content shown, the source's key came
            return true;
        };
        addInputSource(s);
    }
};

// The messages the program is handed until the key script is used up.
std::vector<std::uint32_t> pumpScript(Window w) {
    std::vector<std::uint32_t> got;
    for (int guard = 0; guard < 50; ++guard) {
        Message m;
        while (peekMessage(m, w))
            if (m.message != WM_PAINT) got.push_back(m.message);
        if (headless::scriptLinesLeft() == 0 && !got.empty()) break;
        waitMessage();
    }
    return got;
}

}  // namespace

TEST(Pump, ThreadMessagesGoToTheHandlerOfTheirNumber) {
    handled.clear();
    EXPECT_EQ(dispatchMessage({0, 0x8A55, 1, 2}), 0);  // nothing registered: nothing happens
    setThreadMessageHandler(0x8A55, recordThreadMessage);
    postMessage(0, 0x8A56, 3, 4);
    postMessage(0, 0x8A55, 5, 6);
    std::vector<LParam> answers;
    Message m;
    while (peekMessage(m)) answers.push_back(dispatchMessage(m));
    EXPECT_EQ(answers, (std::vector<LParam>{0, 7}));
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].wParam, 5u);
    EXPECT_EQ(handled[0].lParam, 6);
    // Registered again, the number gets the new handler; a reset forgets both.
    setThreadMessageHandler(0x8A55, otherHandler);
    EXPECT_EQ(dispatchMessage({0, 0x8A55, 0, 0}), 8);
    platform::reset();
    EXPECT_EQ(dispatchMessage({0, 0x8A55, 0, 0}), 0);
    EXPECT_EQ(handled.size(), 1u);
}

TEST(Pump, AReadySourceEndsAWaitBeforeTheNextScriptLine) {
    FakeSource::ready = true;
    FakeSource::add();
    headless::addScript("key A\n");
    waitMessage();
    Message m;
    EXPECT_FALSE(peekMessage(m));
    EXPECT_EQ(headless::scriptLinesLeft(), 1u);
    FakeSource::ready = false;
    waitMessage();
    EXPECT_EQ(headless::scriptLinesLeft(), 0u);
    ASSERT_TRUE(peekMessage(m));
    EXPECT_EQ(m.message, WM_KEYDOWN);
}

// The line waits for the source's next input; a source that is owed the
// program's content first gets it: the line comes once more.
TEST(Pump, TheScriptsBrailleLineWaitsForTheSourceOfThatName) {
    const Window w = createWindow("t", 400, 300, nullptr);
    headless::addScript("braille\n");
    EXPECT_EQ(pumpScript(w), std::vector<std::uint32_t>{WM_NULL});  // none registered: no wait

    FakeSource::ready = false;
    FakeSource::owed = true;
    FakeSource::waits.clear();
    FakeSource::add();
    headless::addScript("braille\n");
    EXPECT_EQ(pumpScript(w), (std::vector<std::uint32_t>{WM_NULL, WM_NULL}));
    EXPECT_EQ(FakeSource::waits, std::vector<unsigned>{10000});
}
