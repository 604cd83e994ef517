#pragma once
// The texts of the MIDI port results (string ids 9000 to 9099).
#include "WinTypes.h"

// The text of string id, or null when the table has none.
const char* LoadDirectMusicString(UINT id);
