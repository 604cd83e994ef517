/*
 * Sends the XG reset for any kind through the port-table entry, if there is one, and looks tones
 * up as RESET_XG.
 */
#include "CMidiInstXG.h"

#include "CPortEntry.h"
#include "GMToneNames.h"

void CMidiInstXG::Initialize(int portIndex, int)
{
    if (CPortEntry* entry = GetPortEntry(portIndex))
        entry->ResetXG();
}

CString CMidiInstXG::GetToneName(int channel, int bankMsb, int bankLsb, int program, int) const
{
    return GetGMToneName(channel, bankMsb, bankLsb, program, RESET_XG);
}
