#pragma once
// The built-in tone and drum-set names of GM, GS and XG modules.
#include "CString.h"

// mode (EResetKind): 2 GS, 3 XG, anything else GM. Channel 9 is named by drum set (GM: "GM
// Drums"). A negative bank byte counts as 0; a negative program, or one no record matches, gives
// "---".
CString GetGMToneName(int channel, int bankMsb, int bankLsb, int program, int mode);
