#pragma once
// The bytes of a short MIDI message packed into a 32-bit value (status byte lowest).
#include <cstddef>

#include "WinTypes.h"

namespace kiv {

// The length of a message that starts with status (1 to 3); 0 for a data byte, F0 and F7, which
// do not start a short message.
size_t ShortMessageLength(BYTE status);

// Unpacks a short message into bytes (room for 3); answers its length, 0 when it is not one.
size_t UnpackShortMessage(DWORD message, BYTE* bytes);

}  // namespace kiv
