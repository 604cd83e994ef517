#pragma once
// The classic key-state queries for the modifier keys and the mouse buttons: the high bit
// (0x8000) of the answer is set while the key is held. Answers for Shift, Control and Alt
// (VK_SHIFT, VK_CONTROL, VK_MENU) and the buttons (VK_LBUTTON, VK_RBUTTON, VK_MBUTTON); for the lock
// keys (VK_CAPITAL, VK_NUMLOCK, VK_SCROLL) the low bit (0x0001) is set while the lock is on, as the
// X server's keyboard indicators say (off on other platforms); other keys answer 0. Tests hold keys through the hook. User-interface thread.
#include <cstdint>
#include <functional>

#include "WinTypes.h"

using SHORT = std::int16_t;

// While an input message is delivered, the keys as that message's event found them (so a key
// released before its message is handled still counts, as accelerators need); otherwise as they
// are now.
SHORT GetKeyState(int virtKey);
// The keys as they are now, whatever message is being handled.
SHORT GetAsyncKeyState(int virtKey);

namespace kiv {

// Replaces the window system's answer (an empty function restores it).
void SetKeyStateHook(std::function<SHORT(int virtKey)> hook);

}  // namespace kiv
