/*
 * Resets a port through its table entry and names tones by the GS rules, whatever mode the caller
 * passes.
 */
#include "CMidiInstGS.h"

#include "CPortEntry.h"
#include "GMToneNames.h"

void CMidiInstGS::Initialize(int portIndex, int kind)
{
    CPortEntry* entry = GetPortEntry(portIndex);
    if (!entry)
        return;
    // Any kind other than RESET_GM, XG included, ends as a GS reset.
    if (kind == RESET_GM)
        entry->ResetGM();
    else
        entry->ResetGS();
}

CString CMidiInstGS::GetToneName(int channel, int bankMsb, int bankLsb, int program, int) const
{
    return GetGMToneName(channel, bankMsb, bankLsb, program, RESET_GS);
}
