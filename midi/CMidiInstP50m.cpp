/*
 * Resets the module with the GM message whatever kind is asked for, and reads tone names straight
 * from a table whose order is the program number: program 4 is "dark piano".
 */
#include "CMidiInstP50m.h"

#include <iterator>

#include "CPortEntry.h"

namespace {

const char* const kToneNames[] = {
    "bright piano s+s", "bright piano s", "bright piano m+s", "bright piano m", "dark piano",
    "grand piano s+s", "grand piano s", "grand piano m+s", "grand piano m", "dance",
    "honkytonk", "hybrid piano", "cp80, mono", "cp80, mono s", "cp80+chorus",
    "dx ep", "dx pad", "dx ep+chorus", "roads", "roads+chorus",
    "soft roads", "hard roads", "dyno", "resonant dyno", "dyno+chorus",
    "wurli", "clavi", "clavi+wah", "no sound",
};

}  // namespace

void CMidiInstP50m::Initialize(int portIndex, int)
{
    if (CPortEntry* entry = GetPortEntry(portIndex))
        entry->ResetGM();
}

CString CMidiInstP50m::GetToneName(int, int, int, int program, int) const
{
    if (program < 0 || program >= int(std::size(kToneNames)))
        return "???";
    return kToneNames[program];
}
