#include "CBeatTrack.h"

#include "CBeatMap.h"
#include "CPart.h"

CBeatTrack::CBeatTrack() : CMusicTrack(TK_BEAT)
{
    SetId(STI_BEAT);
    SetName(GetSpecialTrackName(STI_BEAT));
}

void CBeatTrack::Store(CArchive& ar) const
{
    CMusicTrack::Store(ar);
    CBeatMap::GetGlobal()->Store(ar);
}

void CBeatTrack::Load(CArchive& ar)
{
    CMusicTrack::Load(ar);
    CBeatMap::GetGlobal()->Load(ar);
}
