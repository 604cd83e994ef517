#pragma once
// The classic key-state query for the modifier keys: the high bit (0x8000) of the answer is set
// while the key is held. Answers for Shift, Control and Alt (VK_SHIFT, VK_CONTROL, VK_MENU) from
// the window system; other keys answer 0. Tests hold keys through the hook. User-interface thread.
#include <cstdint>
#include <functional>

#include "WinTypes.h"

using SHORT = std::int16_t;

SHORT GetKeyState(int virtKey);

namespace kiv {

// Replaces the window system's answer (an empty function restores it).
void SetKeyStateHook(std::function<SHORT(int virtKey)> hook);

}  // namespace kiv
