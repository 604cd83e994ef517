/*
 * Passes the reset to the port-table entry, if there is one, and looks tones up with both banks
 * forced to 0.
 */
#include "CMidiInstGM.h"

#include "CPortEntry.h"
#include "GMToneNames.h"

void CMidiInstGM::Initialize(int portIndex, int)
{
    if (CPortEntry* entry = GetPortEntry(portIndex))
        entry->ResetGM();
}

CString CMidiInstGM::GetToneName(int channel, int, int, int program, int) const
{
    return GetGMToneName(channel, 0, 0, program, RESET_GM);
}
