/*
 * Sets up the memo lane with its fixed kind, id and name.
 */
#include "CMemoTrack.h"

CMemoTrack::CMemoTrack()
{
    SetKind(TK_MEMO);
    SetId(STI_MEMO);
    SetName(GetSpecialTrackName(STI_MEMO));
}
