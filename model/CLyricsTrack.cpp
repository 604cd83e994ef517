#include "CLyricsTrack.h"

CLyricsTrack::CLyricsTrack()
{
    SetKind(TK_LYRICS);
    SetId(STI_LYRICS);
    SetName(GetSpecialTrackName(STI_LYRICS));
}
