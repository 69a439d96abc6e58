// Whether a key is held right now, asked by Windows-style virtual-key code (tools and the
// canvas ask for Shift, Ctrl, Alt, Space and Escape).
#pragma once

namespace neet {

constexpr int kVkBack = 0x08;
constexpr int kVkTab = 0x09;
constexpr int kVkReturn = 0x0D;
constexpr int kVkShift = 0x10;
constexpr int kVkControl = 0x11;
constexpr int kVkAlt = 0x12;
constexpr int kVkEscape = 0x1B;
constexpr int kVkSpace = 0x20;
constexpr int kVkDelete = 0x2E;

// The virtual-key code of a Qt key (letters, digits, F1-F12, arrows, the keys the tools and
// chords know); -1 for any other key.
int VirtualKeyOf(int qtKey);

// True while the key is held, on any thread, as the input events the application has seen since
// the tracker was installed tell it: a key's press and release; Shift, Ctrl and Alt also from
// the modifiers of every key, mouse-button, wheel and tablet event the window system sends. Every
// key counts as released once the application loses the keyboard. Nothing polls the window
// system. False without a GUI application.
bool IsKeyDown(int virtualKey);

// Starts watching the application's key events; call on the GUI thread once the application
// exists. IsKeyDown installs it on first use too, but then misses keys already held.
void InstallKeyStateTracker();

}  // namespace neet
