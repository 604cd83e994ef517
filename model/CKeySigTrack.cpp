/*
 * Looks up key signatures in the global map and gives the lane its fixed kind, id and name; no key
 * signature is kept in the track itself.
 */
#include "CKeySigTrack.h"

#include "CKeySigMap.h"
#include "CScale.h"

CKeySigTrack::CKeySigTrack()
{
    SetKind(TK_KEYSIG);
    SetId(STI_KEYSIG);
    SetName(GetSpecialTrackName(STI_KEYSIG));
}

CKeySigEvent* CKeySigTrack::FindEventAt(int tick)
{
    auto it = g_keySigMap.FindByStartTick(tick);
    return it == g_keySigMap.end() ? nullptr : it->second;
}

CKeySigEvent* CKeySigTrack::GetEventAt(int tick)
{
    // Sections are keyed by end, so the first key above the tick is the section containing it.
    auto it = g_keySigMap.upper_bound(tick);
    return it == g_keySigMap.end() ? nullptr : it->second;
}

void CKeySigTrack::ToScale(const CKeySigEvent* event, CScale& scale)
{
    if (!event)
        return;
    scale.SetAccidentals(event->GetKey());
    scale.SetMinor(event->IsMinor());
}

CKeySigMap& GetKeySigMap()
{
    return g_keySigMap;
}
