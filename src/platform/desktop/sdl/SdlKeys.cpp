/*
 * Turns SDL key and text events into the window messages a Windows program expects, appended to
 * the caller's vector. A key event first refreshes the modifier state, then finds its virtual key,
 * posts the key message and adds control characters such as Enter or Ctrl+C; printable characters
 * come only from text events. Both paths share the modifiers, and the last key pressed is what
 * typed text is compared with under Ctrl+Alt. Events must therefore be fed in the order SDL
 * delivers them.
 */
#include "SdlKeys.hpp"

#include <cstring>
#include <string>

namespace platform::sdl {

namespace {

// F13 to F24 and the keypad digits are computed as offsets from their first code, so those two
// values must stay the start of consecutive runs.
constexpr int VK_CLEAR = 0x0C;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_SNAPSHOT = 0x2C;
constexpr int VK_LWIN = 0x5B;
constexpr int VK_RWIN = 0x5C;
constexpr int VK_APPS = 0x5D;
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F13 = 0x7C;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
constexpr int VK_ABNT_C1 = 0xC1;
constexpr int VK_ABNT_C2 = 0xC2;
constexpr int VK_OEM_102 = 0xE2;
constexpr int VK_PROCESSKEY = 0xE5;

// The modifier bit a key itself stands for, 0 for an ordinary key. The position is tried first, so
// Right Alt gives KMOD_RALT even when the layout names it SDLK_MODE; both bits count as AltGr.
Uint16 modOf(SDL_Scancode sc, SDL_Keycode kc) {
    switch (sc) {
    case SDL_SCANCODE_LSHIFT: return KMOD_LSHIFT;
    case SDL_SCANCODE_RSHIFT: return KMOD_RSHIFT;
    case SDL_SCANCODE_LCTRL: return KMOD_LCTRL;
    case SDL_SCANCODE_RCTRL: return KMOD_RCTRL;
    case SDL_SCANCODE_LALT: return KMOD_LALT;
    case SDL_SCANCODE_RALT: return KMOD_RALT;
    case SDL_SCANCODE_MODE: return KMOD_MODE;
    default: break;
    }
    // A layout may put AltGr (ISO_Level3_Shift) on another physical key.
    return kc == SDLK_MODE ? KMOD_MODE : 0;
}

// Builds the lParam: a repeat count of 1, bit 29 for Alt, bit 30 for a key that was already down,
// bit 31 for a release. A release sets bits 30 and 31 together, so a plain key-up is 0xC0000001.
LParam keyFlags(bool alt, bool repeat, bool up) {
    LParam l = 1;
    if (alt) l |= LParam(1) << 29;
    if (repeat || up) l |= LParam(1) << 30;
    if (up) l |= LParam(1) << 31;
    return l;
}

// One code point of UTF-8 text as a Windows-1252 byte; -1 when it has none.
int toCp1252(const std::string& utf8) {
    std::string b = utf8ToCp1252(utf8);
    if (b.size() != 1) return -1;
    // A "?" made from any other text is taken as the mark for a character without a Windows-1252
    // byte.
    if (b == "?" && utf8 != "?") return -1;
    return static_cast<unsigned char>(b[0]);
}

}  // namespace

// The order of the tests decides: the layout's letter, then runs of positions, then single keys,
// then the position's letter. On a French layout the key at position Q has keycode 'a' and so
// gives 'A'. ctrl matters only for Pause, numLock only for the keypad.
int KeyTranslator::virtualKey(SDL_Scancode sc, SDL_Keycode kc, bool numLock, bool ctrl) {
    // Letters follow the layout, as Windows' virtual keys do.
    if (kc >= 'a' && kc <= 'z') return static_cast<int>(kc - 'a' + 'A');
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return VK_F1 + (sc - SDL_SCANCODE_F1);
    if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24) return VK_F13 + (sc - SDL_SCANCODE_F13);
    // SDL places 0 after 9 in its scancodes, so 0 has a case of its own below; the third key gives
    // '1' + 2 = '3'.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
    // Keypad 5 gives 0x60 + 1 + 4 = 0x65 here. Without Num Lock the keypad falls through to the
    // navigation cases of the switch.
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9 && numLock) return VK_NUMPAD0 + 1 + (sc - SDL_SCANCODE_KP_1);
    switch (sc) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: case SDL_SCANCODE_RETURN2: return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    // Ctrl+Pause is Ctrl+Break.
    case SDL_SCANCODE_PAUSE: return ctrl ? VK_CANCEL : VK_PAUSE;
    case SDL_SCANCODE_CANCEL: return VK_CANCEL;
    case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
    case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL: return VK_CONTROL;
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT: case SDL_SCANCODE_MODE: return VK_MENU;
    case SDL_SCANCODE_LGUI: return VK_LWIN;
    case SDL_SCANCODE_RGUI: return VK_RWIN;
    case SDL_SCANCODE_APPLICATION: return VK_APPS;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
    case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
    case SDL_SCANCODE_PRINTSCREEN: return VK_SNAPSHOT;
    // Punctuation goes by position with the codes of the US layout, whatever character the user's
    // layout types there.
    case SDL_SCANCODE_SEMICOLON: return 0xBA;
    case SDL_SCANCODE_EQUALS: return 0xBB;
    case SDL_SCANCODE_COMMA: return 0xBC;
    case SDL_SCANCODE_MINUS: return 0xBD;
    case SDL_SCANCODE_PERIOD: return 0xBE;
    case SDL_SCANCODE_SLASH: return 0xBF;
    case SDL_SCANCODE_GRAVE: return 0xC0;
    case SDL_SCANCODE_LEFTBRACKET: return 0xDB;
    case SDL_SCANCODE_BACKSLASH: case SDL_SCANCODE_NONUSHASH: return 0xDC;
    case SDL_SCANCODE_RIGHTBRACKET: return 0xDD;
    case SDL_SCANCODE_APOSTROPHE: return 0xDE;
    case SDL_SCANCODE_NONUSBACKSLASH: return VK_OEM_102;
    case SDL_SCANCODE_INTERNATIONAL1: return VK_ABNT_C1;
    case SDL_SCANCODE_KP_COMMA: return VK_ABNT_C2;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
    case SDL_SCANCODE_KP_0: return numLock ? VK_NUMPAD0 : VK_INSERT;
    case SDL_SCANCODE_KP_PERIOD: return numLock ? VK_DECIMAL : VK_DELETE;
    case SDL_SCANCODE_KP_1: return VK_END;
    case SDL_SCANCODE_KP_2: return VK_DOWN;
    case SDL_SCANCODE_KP_3: return VK_NEXT;
    case SDL_SCANCODE_KP_4: return VK_LEFT;
    case SDL_SCANCODE_KP_5: return VK_CLEAR;
    case SDL_SCANCODE_KP_6: return VK_RIGHT;
    case SDL_SCANCODE_KP_7: return VK_HOME;
    case SDL_SCANCODE_KP_8: return VK_UP;
    case SDL_SCANCODE_KP_9: return VK_PRIOR;
    default: break;
    }
    // A letter key whose layout gives no Latin letter keeps its position's letter.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
    // A key that only types (an input method's or a remapped one).
    if (kc > 0 && !(kc & SDLK_SCANCODE_MASK)) return VK_PROCESSKEY;
    // keyEvent sends no message at all for a key that gives 0.
    return 0;
}

// Key-ups that go to another window do not arrive here, so a key kept in this state would seem
// held for good. No key-up messages are made for the keys forgotten.
void KeyTranslator::reset() {
    mods_ = 0;
    held_.clear();
    lastKey_ = 0;
}

// Modifiers are answered from mods_, so AltGr reports both VK_CONTROL and VK_MENU as down; the
// other keys are looked up in held_.
bool KeyTranslator::keyDown(int vk) const {
    switch (vk) {
    case VK_SHIFT: return shift();
    case VK_CONTROL: return ctrl();
    case VK_MENU: return alt();
    default: return held_.count(vk) > 0;
    }
}

void KeyTranslator::updateMods(const SDL_KeyboardEvent& e, bool down) {
    // The event's own modifier is applied whether or not SDL already did.
    mods_ = e.keysym.mod;
    // Only this key's own bit changes: releasing left Shift while right Shift is held clears
    // KMOD_LSHIFT, and shift() stays true.
    Uint16 own = modOf(e.keysym.scancode, e.keysym.sym);
    if (down) mods_ |= own;
    else mods_ &= ~own;
}

void KeyTranslator::translate(const SDL_Event& e, Window target, std::vector<Message>& out) {
    switch (e.type) {
    case SDL_KEYDOWN: keyEvent(e.key, true, target, out); break;
    case SDL_KEYUP: keyEvent(e.key, false, target, out); break;
    case SDL_TEXTINPUT: textEvent(e.text.text, target, out); break;
    default: break;
    }
}

void KeyTranslator::keyEvent(const SDL_KeyboardEvent& e, bool down, Window target, std::vector<Message>& out) {
    // This has to come first, because the tests below expect this key to be counted already: on
    // the release of the last Alt, alt() is false by then.
    updateMods(e, down);
    SDL_Scancode sc = e.keysym.scancode;
    SDL_Keycode kc = e.keysym.sym;
    auto post = [&](std::uint32_t msg, int vk) {
        out.push_back({target, msg, static_cast<WParam>(vk), keyFlags(alt(), e.repeat != 0, !down)});
    };

    // AltGr reaches the program as Ctrl and then Alt, as on Windows.
    if (modOf(sc, kc) & (KMOD_RALT | KMOD_MODE)) {
        // Reads the raw Ctrl bits, since ctrl() is also true for AltGr itself. A Ctrl key really
        // held has sent its own messages, so none are made up for it.
        bool realCtrl = (mods_ & KMOD_CTRL) != 0;
        if (down) {
            // Holding AltGr sends Ctrl once, while Alt repeats with the keyboard.
            if (!realCtrl && !e.repeat) post(WM_KEYDOWN, VK_CONTROL);
            post(WM_KEYDOWN, VK_MENU);
            held_.insert(VK_MENU);
        } else {
            if (!realCtrl) post(WM_KEYUP, VK_CONTROL);
            // The made-up Ctrl has just been released, so Alt goes up as a lone Alt would, with a
            // system message; a real Ctrl still held makes it an ordinary one.
            post(realCtrl ? WM_KEYUP : WM_SYSKEYUP, VK_MENU);
            if (!alt()) held_.erase(VK_MENU);
        }
        return;
    }

    int vk = virtualKey(sc, kc, (mods_ & KMOD_NUM) != 0, ctrl());
    if (!vk) return;
    if (!down) {
        // Alt's own bit is gone when it is released, so system() alone would miss it; the first
        // half covers that case, the second another key let go while Alt is held.
        bool sys = (vk == VK_MENU && !ctrl()) || system();
        post(sys ? WM_SYSKEYUP : WM_KEYUP, vk);
        if (vk != VK_SHIFT && vk != VK_CONTROL && vk != VK_MENU) held_.erase(vk);
        return;
    }

    held_.insert(vk);
    lastKey_ = kc;
    // F10 is a system key on Windows; here it reaches the program like the
    // other function keys, so the key tables hold for it.
    post(system() ? WM_SYSKEYDOWN : WM_KEYDOWN, vk);
    // Alt without Ctrl makes no character, and textEvent drops any text that comes with it.
    if (system()) return;

    int ch = -1;
    // Ctrl+Alt and AltGr are left out because a layout may type a character with them, which
    // arrives as text.
    bool plainCtrl = (mods_ & KMOD_CTRL) != 0 && !alt();
    if (plainCtrl) {
        // Ctrl+C gives 'C' - 'A' + 1 = 3. The virtual key is used, so Shift and Caps Lock make no
        // difference.
        if (vk >= 'A' && vk <= 'Z') ch = vk - 'A' + 1;
        else if (vk == VK_RETURN) ch = 10;
        else if (vk == VK_BACK) ch = 127;
        else if (vk == VK_SPACE) ch = 32;
        else if (kc == '[') ch = 27;
        else if (kc == '\\') ch = 28;
        else if (kc == ']') ch = 29;
    } else if (!ctrl()) {
        // SDL sends no text for these control keys, so their characters are made here. Space is
        // not among them, as it arrives as text.
        if (vk == VK_RETURN) ch = 13;
        else if (vk == VK_BACK) ch = 8;
        else if (vk == VK_TAB) ch = 9;
        else if (vk == VK_ESCAPE) ch = 27;
    }
    if (ch >= 0) out.push_back({target, WM_CHAR, static_cast<WParam>(ch), keyFlags(false, e.repeat != 0, false)});
}

// Posts one WM_CHAR for each code point that has a printable Windows-1252 byte, since one event
// may carry several characters; the others are skipped.
void KeyTranslator::textEvent(const char* utf8, Window target, std::vector<Message>& out) {
    // Alt alone gives no characters; Ctrl alone gives the control codes made above.
    if (system()) return;
    if ((mods_ & KMOD_CTRL) != 0 && !alt()) return;
    bool ctrlAlt = ctrl() && alt();
    std::size_t n = std::strlen(utf8);
    for (std::size_t i = 0; i < n;) {
        std::size_t len = 1;
        unsigned char b = static_cast<unsigned char>(utf8[i]);
        if (b >= 0xF0) len = 4;
        else if (b >= 0xE0) len = 3;
        else if (b >= 0xC0) len = 2;
        // A sequence cut short at the end of the text is dropped rather than read past its end.
        if (i + len > n) break;
        std::string one(utf8 + i, len);
        i += len;
        int c = toCp1252(one);
        // Control codes are made by keyEvent; letting them through here too would deliver them
        // twice.
        if (c < 0 || c < 32 || c == 127) continue;
        // A desktop that only knows Alt types the key's own character with
        // Ctrl+Alt; Windows gives none there unless the layout has one.
        if (ctrlAlt && c < 128 && lastKey_ > 0 && lastKey_ < 128) {
            // With lastKey_ 'q' (113) the capital is 113 - 32 = 81, so both "q" and "Q" are
            // dropped, while the "@" a German layout types with AltGr+Q passes.
            int base = static_cast<int>(lastKey_);
            int upper = (base >= 'a' && base <= 'z') ? base - 32 : base;
            if (c == base || c == upper) continue;
        }
        out.push_back({target, WM_CHAR, static_cast<WParam>(c), 1});
    }
}

}  // namespace platform::sdl
