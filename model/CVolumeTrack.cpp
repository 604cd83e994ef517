#include "CVolumeTrack.h"

CVolumeTrack::CVolumeTrack()
{
    SetKind(TK_VOLUME);
    SetId(STI_VOLUME);
    SetName(GetSpecialTrackName(STI_VOLUME));
}
