#include "CKeySigTrack.h"

CKeySigTrack::CKeySigTrack()
{
    SetKind(TK_KEYSIG);
    SetId(STI_KEYSIG);
    SetName(GetSpecialTrackName(STI_KEYSIG));
}
