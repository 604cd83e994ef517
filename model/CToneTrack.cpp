/*
 * Gives a new tone track its kind, fixed id and name.
 */
#include "CToneTrack.h"

CToneTrack::CToneTrack() : CTrack(TK_TONE)
{
    SetId(STI_TONE);
    SetName(GetSpecialTrackName(STI_TONE));
}
