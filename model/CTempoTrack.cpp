#include "CTempoTrack.h"

#include "CTempoMap.h"

CTempoTrack::CTempoTrack()
{
    SetKind(TK_TEMPO);
    SetId(STI_TEMPO);
    SetName(GetSpecialTrackName(STI_TEMPO));
}

void CTempoTrack::Store(CArchive& ar) const
{
    CMidiTrack::Store(ar);
    g_tempoMap.Store(ar);
}

void CTempoTrack::Load(CArchive& ar)
{
    CMidiTrack::Load(ar);
    g_tempoMap.Load(ar);
}
