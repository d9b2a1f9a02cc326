// The bytes the console's key queue hands out. An ordinary key is one byte,
// its character or control code; a special key is kExtended followed by one
// of the codes below. Everything that reads keys relies on these values.
#pragma once

#include <cstdint>

namespace KeyCodes {

using Code = std::uint8_t;

// ---------------------------------------------------------------- ordinary keys

constexpr Code kExtended = 0;  // the first byte of a special key
constexpr Code kCtrlC = 3;
constexpr Code kCtrlD = 4;
constexpr Code kBackspace = 8;
constexpr Code kTab = 9;
constexpr Code kCtrlEnter = 10;
constexpr Code kCtrlK = 11;
constexpr Code kCtrlL = 12;
constexpr Code kEnter = 13;
constexpr Code kCtrlS = 19;
constexpr Code kCtrlU = 21;
constexpr Code kCtrlV = 22;
constexpr Code kCtrlY = 25;
constexpr Code kEsc = 27;
constexpr Code kCtrlBackslash = 28;
constexpr Code kSpace = 32;
constexpr Code kCtrlBackspace = 127;

// ---------------------------------------------------------------- special keys

// F11 and F12 follow F10 in both sequences, not the usual PC codes.
constexpr Code kF1 = 59;
constexpr Code kF2 = 60;
constexpr Code kF3 = 61;
constexpr Code kF4 = 62;
constexpr Code kF5 = 63;
constexpr Code kF6 = 64;
constexpr Code kF7 = 65;
constexpr Code kF8 = 66;
constexpr Code kF9 = 67;
constexpr Code kF10 = 68;
constexpr Code kF11 = 69;
constexpr Code kF12 = 70;

constexpr Code kCtrlF1 = 94;
constexpr Code kCtrlF2 = 95;
constexpr Code kCtrlF3 = 96;
constexpr Code kCtrlF4 = 97;
constexpr Code kCtrlF5 = 98;
constexpr Code kCtrlF6 = 99;
constexpr Code kCtrlF7 = 100;
constexpr Code kCtrlF8 = 101;
constexpr Code kCtrlF9 = 102;
constexpr Code kCtrlF10 = 103;
constexpr Code kCtrlF11 = 104;
constexpr Code kCtrlF12 = 105;

constexpr Code kHome = 71;
constexpr Code kUp = 72;
constexpr Code kPageUp = 73;
constexpr Code kLeft = 75;
constexpr Code kRight = 77;
constexpr Code kEnd = 79;
constexpr Code kDown = 80;
constexpr Code kPageDown = 81;
constexpr Code kInsert = 82;
constexpr Code kDelete = 83;  // with Ctrl too

constexpr Code kCtrlUp = 113;
constexpr Code kCtrlDown = 114;
constexpr Code kCtrlLeft = 115;
constexpr Code kCtrlRight = 116;
constexpr Code kCtrlEnd = 117;
constexpr Code kCtrlPageDown = 118;
constexpr Code kCtrlHome = 119;
constexpr Code kCtrlPageUp = 132;
constexpr Code kShiftInsert = 254;
// A routing key of the braille display; AuBraille::takeRoute() says where to.
constexpr Code kBrailleRoute = 240;
constexpr Code kCtrlInsert = 255;

// Ctrl+Alt (AltGr) with a letter gives the letter's PC scan code.
constexpr Code kAltQ = 16;
constexpr Code kAltW = 17;
constexpr Code kAltE = 18;
constexpr Code kAltR = 19;
constexpr Code kAltT = 20;
constexpr Code kAltY = 21;
constexpr Code kAltU = 22;
constexpr Code kAltI = 23;
constexpr Code kAltO = 24;
constexpr Code kAltP = 25;
constexpr Code kAltA = 30;
constexpr Code kAltS = 31;
constexpr Code kAltD = 32;
constexpr Code kAltF = 33;
constexpr Code kAltG = 34;
constexpr Code kAltH = 35;
constexpr Code kAltJ = 36;
constexpr Code kAltK = 37;
constexpr Code kAltL = 38;
constexpr Code kAltZ = 44;
constexpr Code kAltX = 45;
constexpr Code kAltC = 46;
constexpr Code kAltV = 47;
constexpr Code kAltB = 48;
constexpr Code kAltN = 49;
constexpr Code kAltM = 50;

// Ctrl+Alt with a digit: 1 ... 9 in order, then 0.
constexpr Code kAlt1 = 120;
constexpr Code kAlt9 = 128;
constexpr Code kAlt0 = 129;

}  // namespace KeyCodes
