// A braille display reached through BRLTTY's BrlAPI. The program shows one
// line of text with a cursor and reads the display's keys; BRLTTY turns the
// text into dots with its own table. Without a BRLTTY nothing happens and
// nothing is said: speech goes on alone. A lost connection is taken up again
// when BRLTTY comes back, tried at most once a second (of the platform clock
// and of the world, where a headless run's sleeps count) and never waited for.
#pragma once

#include <cstdint>
#include <string>

namespace platform::braille {

struct Key {
    enum Kind {
        Route,     // a routing key: value is the cell, 0 the leftmost
        Dots,      // typed on the braille keyboard: value bits 0-7 are dots 1-8
        Chord,     // the same, with the space bar held (value 0: space alone)
        PanLeft,   // the display's window one width back
        PanRight,  // and forward
        Char,      // a character (Windows-1252) from a display that types them
        Special,   // a special key: value is its virtual-key code
    };
    Kind kind = Route;
    int value = 0;
};

// The program wants a display: connects when BRLTTY runs, and later when it
// starts. Honours BRLAPI_HOST and BRLAPI_AUTH as every client does. The
// first try goes on beside the program; connected() and stop() wait for it,
// the rest see no display until it is over, and a display it found then asks
// for its content as after a reconnection. The display becomes the message
// pump's input source "braille" (wantsPoll, contentOwed, waitForKey below).
void start();
// Gives the display back to BRLTTY and stops trying.
void stop();
bool connected();
// Cells of the display; 0 while none is known.
int width();

// What the display shows: text (Windows-1252) from its first cell, the
// cursor on cell `cursor` (0-based; -1 none). Written only when it changes,
// and again after a reconnection.
void show(const std::string& text, int cursor);

// Takes the next key from the display without waiting. Also notices a lost
// connection and tries again when a second has passed. After a reconnection
// or a new width the caller's next show() should be written afresh:
// contentWanted() tells so once.
bool readKey(Key& out);
bool contentWanted();

// Whether readKey() has something to do now (a key waits, or a new try is
// due): the program's waits return for it, as for a message.
bool wantsPoll();

// Waits, in real time and at most `milliseconds`, until a key from the
// display is there to read (for scripted runs that act on the display).
bool waitForKey(unsigned milliseconds);
// For the same runs: whether a display is connected whose content the
// caller has not been asked for yet (contentWanted() will say so). The first
// try, made beside the program's start-up, is waited for.
bool contentOwed();

// As at program start: the display given back, nothing wanted.
void reset();

}  // namespace platform::braille
