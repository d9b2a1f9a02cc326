// Turns SDL keyboard events into the key messages a Windows desktop sends:
// key-down with virtual-key codes, then the character (if any), key-up.
#pragma once

#include "platform/desktop/Platform.hpp"

#include <SDL.h>

#include <set>
#include <vector>

namespace platform::sdl {

class KeyTranslator {
public:
    // Appends the messages for one SDL_KEYDOWN, SDL_KEYUP or SDL_TEXTINPUT.
    void translate(const SDL_Event&, Window target, std::vector<Message>& out);
    // Keyboard focus went away: nothing is held any more.
    void reset();
    bool keyDown(int virtualKey) const;

    // The virtual key of a physical key; 0 when it has none.
    static int virtualKey(SDL_Scancode, SDL_Keycode, bool numLock, bool ctrl);

private:
    bool shift() const { return (mods_ & KMOD_SHIFT) != 0; }
    bool altGr() const { return (mods_ & (KMOD_RALT | KMOD_MODE)) != 0; }
    // AltGr is Ctrl and Alt held together, as on Windows.
    bool ctrl() const { return (mods_ & KMOD_CTRL) != 0 || altGr(); }
    bool alt() const { return (mods_ & KMOD_LALT) != 0 || altGr(); }
    // Alt without Ctrl makes the desktop's system keys.
    bool system() const { return alt() && !ctrl(); }

    void updateMods(const SDL_KeyboardEvent&, bool down);
    void keyEvent(const SDL_KeyboardEvent&, bool down, Window target, std::vector<Message>& out);
    void textEvent(const char* utf8, Window target, std::vector<Message>& out);

    Uint16 mods_ = 0;
    std::set<int> held_;
    // The key that the next typed text belongs to, for the AltGr filter.
    SDL_Keycode lastKey_ = 0;
};

}  // namespace platform::sdl
