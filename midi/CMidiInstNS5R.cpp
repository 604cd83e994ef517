/*
 * Follows the requested kind for the reset and passes the caller's mode on for tone names; the
 * stored mode plays no part in naming.
 */
#include "CMidiInstNS5R.h"

#include "CPortEntry.h"
#include "GMToneNames.h"

void CMidiInstNS5R::Initialize(int portIndex, int kind)
{
    // Kept before the entry is looked up, so the mode changes even when the port has no entry.
    m_nMode = kind;
    CPortEntry* entry = GetPortEntry(portIndex);
    if (!entry)
        return;
    if (kind == RESET_GM)
        entry->ResetGM();
    else if (kind == RESET_GS)
        entry->ResetGS();
    else
        entry->ResetXG();
}

CString CMidiInstNS5R::GetToneName(int channel, int bankMsb, int bankLsb, int program, int mode) const
{
    return GetGMToneName(channel, bankMsb, bankLsb, program, mode);
}
