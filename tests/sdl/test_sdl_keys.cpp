// Keys, mouse and window events pushed into SDL come out as the messages a
// Windows desktop would send.
#include "SdlFixture.hpp"

#include "platform/desktop/Backend.hpp"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

using namespace sdlfix;
using platform::Window;

namespace {

// Puts hand-made events into SDL's queue, addressed to one window by its SDL id. Nothing reaches
// the window procedure until the test pumps messages, so a whole sequence can be queued first.
struct Pusher {
    Uint32 id;
    void key(bool down, SDL_Scancode sc, SDL_Keycode kc, Uint16 mod) const {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = id;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = kc;
        e.key.keysym.mod = mod;
        // SDL_PushEvent gives 1 when the event was queued, 0 when a filter dropped it and a
        // negative number on failure. A failed ASSERT leaves only this helper; the calling test
        // runs on.
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    // Press and release with the same modifiers held.
    void tap(SDL_Scancode sc, SDL_Keycode kc, Uint16 mod, const char* text = nullptr) const {
        key(true, sc, kc, mod);
        // The text goes between press and release, the place where SDL reports what a key typed.
        if (text) this->text(text);
        key(false, sc, kc, mod);
    }
    void text(const char* utf8) const {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = id;
        // The event starts zeroed and the last byte is never written, so the text stays terminated
        // even when it is cut.
        std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    void window(Uint8 event) const {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = id;
        e.window.event = event;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
};

// press only queues events; the loop in the test pumps them and compares the result with expected.
struct KeyCase {
    const char* name;
    std::function<void(const Pusher&)> press;
    std::vector<std::string> expected;
};

// The modifier's own press already carries its bit and its release carries none, so the last
// message of a case shows no modifier held.
void withMod(const Pusher& p, SDL_Scancode modSc, SDL_Keycode modKc, Uint16 mod, const std::function<void()>& inner) {
    p.key(true, modSc, modKc, mod);
    inner();
    p.key(false, modSc, modKc, 0);
}

}  // namespace

class SdlKeys : public SdlWindow {};

TEST_F(SdlKeys, TranslatesKeysAsWindowsDoes) {
    const std::vector<KeyCase> cases = {
        {"plain letter",
         [](const Pusher& p) { p.tap(SDL_SCANCODE_A, 'a', 0, "a"); },
         {"KEYDOWN 41", "CHAR 97", "KEYUP 41"}},
        {"shift letter",
         [](const Pusher& p) {
             // The letter is released before Shift, so its release still shows S while Shift's own
             // does not.
             withMod(p, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT,
                     [&] { p.tap(SDL_SCANCODE_A, 'a', KMOD_LSHIFT, "A"); });
         },
         {"KEYDOWN 10 S", "KEYDOWN 41 S", "CHAR 65 S", "KEYUP 41 S", "KEYUP 10"}},
        {"ctrl letter gives its control code, not the typed letter",
         [](const Pusher& p) {
             // SDL's text "c" is queued as well, but only CHAR 3 may arrive: C is the third
             // letter, and Ctrl makes that its code.
             withMod(p, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL, [&] { p.tap(SDL_SCANCODE_C, 'c', KMOD_LCTRL, "c"); });
         },
         {"KEYDOWN 11 C", "KEYDOWN 43 C", "CHAR 3 C", "KEYUP 43 C", "KEYUP 11"}},
        {"altgr is ctrl and alt, then the layout's character",
         [](const Pusher& p) {
             // A single Right Alt press has to arrive as Ctrl (11) and Alt (12), and both already
             // show CA. On release Ctrl goes up first, and Alt's release is then a system key. The
             // character is 47, the slash from the layout, not one worked out from Q.
             withMod(p, SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT, [&] { p.tap(SDL_SCANCODE_Q, 'q', KMOD_RALT, "/"); });
         },
         {"KEYDOWN 11 CA", "KEYDOWN 12 CA", "KEYDOWN 51 CA", "CHAR 47 CA", "KEYUP 51 CA", "KEYUP 11", "SYSKEYUP 12"}},
        {"altgr reported as the mode switch",
         [](const Pusher& p) {
             // The same physical key under another key code and modifier bit, as some layouts
             // report it; the messages must not differ from those of Right Alt.
             withMod(p, SDL_SCANCODE_RALT, SDLK_MODE, KMOD_MODE, [&] { p.tap(SDL_SCANCODE_F11, SDLK_F11, KMOD_MODE); });
         },
         {"KEYDOWN 11 CA", "KEYDOWN 12 CA", "KEYDOWN 7A CA", "KEYUP 7A CA", "KEYUP 11", "SYSKEYUP 12"}},
        {"altgr with a key the layout gives nothing for: no character",
         [](const Pusher& p) {
             // The text is just what the key types without AltGr, which counts as no AltGr
             // character, so CHAR 48 must not appear. In the case of Q the text differed from the
             // key and was kept.
             withMod(p, SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT, [&] { p.tap(SDL_SCANCODE_0, '0', KMOD_RALT, "0"); });
         },
         {"KEYDOWN 11 CA", "KEYDOWN 12 CA", "KEYDOWN 30 CA", "KEYUP 30 CA", "KEYUP 11", "SYSKEYUP 12"}},
        {"alt alone makes system keys and no character",
         [](const Pusher& p) {
             // The text "x" is queued but must be dropped, or an Alt shortcut would also type its
             // letter.
             withMod(p, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, [&] { p.tap(SDL_SCANCODE_X, 'x', KMOD_LALT, "x"); });
         },
         {"SYSKEYDOWN 12 A", "SYSKEYDOWN 58 A", "SYSKEYUP 58 A", "SYSKEYUP 12"}},
        {"alt with left or right arrow",
         [](const Pusher& p) {
             withMod(p, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, [&] { p.tap(SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LALT); });
         },
         {"SYSKEYDOWN 12 A", "SYSKEYDOWN 25 A", "SYSKEYUP 25 A", "SYSKEYUP 12"}},
        {"enter, backspace, tab and esc type control codes",
         [](const Pusher& p) {
             // No text event is queued for these keys, so the characters 13, 8, 9 and 27 have to
             // be made from the key press itself.
             p.tap(SDL_SCANCODE_RETURN, SDLK_RETURN, 0);
             p.tap(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0);
             p.tap(SDL_SCANCODE_TAB, SDLK_TAB, 0);
             p.tap(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0);
         },
         {"KEYDOWN D", "CHAR 13", "KEYUP D", "KEYDOWN 8", "CHAR 8", "KEYUP 8", "KEYDOWN 9", "CHAR 9", "KEYUP 9",
          "KEYDOWN 1B", "CHAR 27", "KEYUP 1B"}},
        {"ctrl with enter, backspace and backslash",
         [](const Pusher& p) {
             // Ctrl changes the characters: Enter gives 10 in place of 13, Backspace 127 in place
             // of 8, and backslash 0x5C & 0x1F = 28. The text queued with the backslash must not
             // add a second character.
             withMod(p, SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL, [&] {
                 p.tap(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_RCTRL);
                 p.tap(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_RCTRL);
                 p.tap(SDL_SCANCODE_BACKSLASH, '\\', KMOD_RCTRL, "\\");
             });
         },
         {"KEYDOWN 11 C", "KEYDOWN D C", "CHAR 10 C", "KEYUP D C", "KEYDOWN 8 C", "CHAR 127 C", "KEYUP 8 C",
          "KEYDOWN DC C", "CHAR 28 C", "KEYUP DC C", "KEYUP 11"}},
        {"function and editing keys give no character",
         [](const Pusher& p) {
             p.tap(SDL_SCANCODE_F1, SDLK_F1, 0);
             p.tap(SDL_SCANCODE_F10, SDLK_F10, 0);
             p.tap(SDL_SCANCODE_INSERT, SDLK_INSERT, 0);
             p.tap(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0);
         },
         {"KEYDOWN 70", "KEYUP 70", "KEYDOWN 79", "KEYUP 79", "KEYDOWN 2D", "KEYUP 2D", "KEYDOWN 22", "KEYUP 22"}},
        {"ctrl+pause is ctrl+break",
         [](const Pusher& p) {
             // Ctrl changes the key code itself here: 3, the code of Break, arrives in place of
             // Pause's 0x13, and no character follows.
             withMod(p, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL, [&] { p.tap(SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL); });
         },
         {"KEYDOWN 11 C", "KEYDOWN 3 C", "KEYUP 3 C", "KEYUP 11"}},
        {"a dead key and a letter give one accented character",
         [](const Pusher& p) {
             // The dead key has no usable key code, so its DB must come from the scancode. The
             // accent arrives only with the next key's text, as the single character 225.
             p.tap(SDL_SCANCODE_LEFTBRACKET, SDLK_UNKNOWN, 0);
             p.tap(SDL_SCANCODE_A, 'a', 0, "\xC3\xA1");
         },
         {"KEYDOWN DB", "KEYUP DB", "KEYDOWN 41", "CHAR 225", "KEYUP 41"}},
        {"typed text outside the code page is dropped",
         [](const Pusher& p) {
             // Text without a key press, as an input method may send it, gives characters alone.
             // The omega between the other two must leave no trace, not even a substitute.
             p.text("\xE2\x82\xAC");  // euro sign: 0x80
             p.text("\xCE\xA9");      // omega: none
             p.text("\xC3\xA7");      // c cedilla
         },
         {"CHAR 128", "CHAR 231"}},
        {"keypad follows num lock",
         [](const Pusher& p) {
             // Both taps have the same scancode and key code; only the Num Lock bit decides
             // between the Up arrow (26) and keypad 8 (68), which also types its digit, 56.
             p.tap(SDL_SCANCODE_KP_8, SDLK_KP_8, 0);
             p.tap(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, "8");
         },
         {"KEYDOWN 26", "KEYUP 26", "KEYDOWN 68", "CHAR 56", "KEYUP 68"}},
        {"a letter key of a non-Latin layout keeps its letter",
         [](const Pusher& p) { p.tap(SDL_SCANCODE_SEMICOLON, 0xE7, 0, "\xC3\xA7"); },
         {"KEYDOWN BA", "CHAR 231", "KEYUP BA"}},
    };
    // All cases share one window and one keyboard state, so each has to leave every modifier
    // released.
    Pusher p{sdltest::sdlWindowId(win)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seen().clear();
        c.press(p);
        pump();
        EXPECT_EQ(seen(), c.expected);
        // A modifier left down here would spoil the cases that follow.
        EXPECT_FALSE(keyDown(platform::VK_SHIFT) || keyDown(platform::VK_CONTROL) || keyDown(platform::VK_MENU));
    }
}

TEST_F(SdlKeys, ModifierStateIsThatOfTheKeyBeingHandled) {
    // Everything arrives at once, as from a fast typist; each handler still
    // sees Shift as it was for its own key.
    Pusher p{sdltest::sdlWindowId(win)};
    p.key(true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT);
    p.tap(SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_LSHIFT);
    p.key(false, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 0);
    p.tap(SDL_SCANCODE_INSERT, SDLK_INSERT, 0);
    pump();
    // Shift is already up again in the queue when the first message is handled. Reading the latest
    // state would lose the S of the first Insert.
    EXPECT_EQ(seen(), (std::vector<std::string>{"KEYDOWN 10 S", "KEYDOWN 2D S", "KEYUP 2D S", "KEYUP 10",
                                                 "KEYDOWN 2D", "KEYUP 2D"}));
}

TEST_F(SdlKeys, AltF4AsksToClose) {
    Pusher p{sdltest::sdlWindowId(win)};
    withMod(p, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, [&] { p.tap(SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT); });
    pump();
    // CLOSE stands between F4's press and release because it comes from the default handling of
    // the press.
    EXPECT_EQ(seen(), (std::vector<std::string>{"SYSKEYDOWN 12 A", "SYSKEYDOWN 73 A", "CLOSE", "SYSKEYUP 73 A",
                                                 "SYSKEYUP 12"}));
}

TEST_F(SdlKeys, MouseFocusAndCloseButton) {
    Pusher p{sdltest::sdlWindowId(win)};
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = p.id;
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.x = 5;
    e.button.y = 300;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = p.id;
    // A motion event names the buttons held, not a button that changed; this is where the 2 in the
    // MOUSEMOVE line comes from.
    e.motion.state = SDL_BUTTON_RMASK;
    e.motion.x = 6;
    e.motion.y = 301;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.windowID = p.id;
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.x = 6;
    e.button.y = 301;
    SDL_PushEvent(&e);
    // The rest of the event is still that of the right button's release, so only the button
    // decides that nothing is reported.
    e.button.button = SDL_BUTTON_LEFT;  // the left button is not the magnifier's
    SDL_PushEvent(&e);
    p.window(SDL_WINDOWEVENT_FOCUS_GAINED);
    p.window(SDL_WINDOWEVENT_FOCUS_LOST);
    p.window(SDL_WINDOWEVENT_FOCUS_GAINED);
    p.window(SDL_WINDOWEVENT_CLOSE);
    pump();
    // The first number is the mouse button state: 2 while the right button is held, 0 once it is
    // up. The window was asked for 200 high, yet y 300 and 301 come through unclipped.
    EXPECT_EQ(seen(), (std::vector<std::string>{"RBUTTONDOWN 2 5 300", "MOUSEMOVE 2 6 301", "RBUTTONUP 0 6 301",
                                                 "SETFOCUS", "KILLFOCUS", "SETFOCUS", "CLOSE"}));
    // CLOSE is only a request. The test's procedure notes it and returns, so the window is still
    // there and, after the last focus gain, still active.
    EXPECT_TRUE(isActiveWindow(win));
}

TEST_F(SdlKeys, FocusLossReleasesHeldModifiers) {
    Pusher p{sdltest::sdlWindowId(win)};
    p.window(SDL_WINDOWEVENT_FOCUS_GAINED);
    p.key(true, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL);
    pump();
    EXPECT_TRUE(keyDown(platform::VK_CONTROL));
    // Ctrl's release will go to whichever window has the focus by then, so losing it must release
    // the key here, or Ctrl would stay stuck.
    p.window(SDL_WINDOWEVENT_FOCUS_LOST);
    pump();
    EXPECT_FALSE(keyDown(platform::VK_CONTROL));
    EXPECT_FALSE(isActiveWindow(win));
}

TEST_F(SdlKeys, PostFromAnotherThreadEndsAWait) {
    std::thread t([this] { platform::postMessage(win, platform::WM_STOPSPEECH); });
    // The post may come before or during this wait, and both must end it. Waiting does not take
    // the message, so it is still there for peekMessage.
    platform::waitMessage();
    t.join();
    platform::Message m;
    ASSERT_TRUE(platform::peekMessage(m));
    EXPECT_EQ(m.message, platform::WM_STOPSPEECH);
}

// Each case changes what SDL sees of the desktop (the environment comes back
// by itself); SDL is stopped, as the refused start may have left it running.
class SdlNoDisplay : public ::testing::Test {
protected:
    ~SdlNoDisplay() override { SDL_Quit(); }
};

TEST_F(SdlNoDisplay, UnknownDriverSaysWhy) {
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    std::string why;
    EXPECT_EQ(platform::makeSdlBackend(why), nullptr);
    EXPECT_FALSE(why.empty());
}

TEST_F(SdlNoDisplay, NoDesktopAtAll) {
    // main chose the dummy driver through this variable; without it SDL looks for a desktop by
    // itself.
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::string why;
    EXPECT_EQ(platform::makeSdlBackend(why), nullptr);
    // The reason has to name the variable, so that the user learns what to set.
    EXPECT_NE(why.find("DISPLAY"), std::string::npos) << why;
}

TEST_F(SdlNoDisplay, AnInvisibleFallbackIsNoDisplay) {
    // No X server there and no Wayland socket: SDL would settle for its
    // off-screen driver.
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");
    // Wayland falls back to a default socket name in this folder, so unsetting WAYLAND_DISPLAY
    // alone would not rule it out.
    unsetenv("XDG_RUNTIME_DIR");
    setenv("DISPLAY", ":9999", 1);
    // Without a session bus D-Bus tries to launch one, and leaks doing so.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 0);
    std::string why;
    EXPECT_EQ(platform::makeSdlBackend(why), nullptr);
    EXPECT_FALSE(why.empty());
}

TEST_F(SdlKeys, ExposureAndResizeAskForRepaint) {
    Pusher p{sdltest::sdlWindowId(win)};
    // Drawn outside any paint, to be looked for after the resize. The test's procedure paints
    // nothing, so it never covers this square.
    platform::fillRect(win, {0, 0, 10, 10}, platform::Rgb{255, 0, 0});
    p.window(SDL_WINDOWEVENT_EXPOSED);
    platform::Message m;
    ASSERT_TRUE(platform::peekMessage(m));
    EXPECT_EQ(m.message, platform::WM_PAINT);
    platform::dispatchMessage(m);
    // One paint answers the exposure; if the request stayed open, a message loop would never run
    // dry.
    EXPECT_FALSE(platform::peekMessage(m));

    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = p.id;
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    e.window.data1 = 300;
    e.window.data2 = 250;
    SDL_PushEvent(&e);
    ASSERT_TRUE(platform::peekMessage(m));
    EXPECT_EQ(m.message, platform::WM_PAINT);
    // The new size holds as soon as the message is fetched, before it is dispatched, so a paint
    // handler can rely on clientRect.
    platform::Rect c = platform::clientRect(win);
    EXPECT_EQ(c.right, 300);
    EXPECT_EQ(c.bottom, 250);
    EXPECT_EQ(sdltest::pixel(win, 5, 5).r, 255);  // what was drawn stays until repainted
    // The last pixel of the enlarged area, below the old height of 200 and outside the red square.
    EXPECT_EQ(sdltest::pixel(win, 299, 249).r, 0);
}
