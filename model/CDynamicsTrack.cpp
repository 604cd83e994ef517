/*
 * Marks an ordinary MIDI track with a special id and name.
 */
#include "CDynamicsTrack.h"

CDynamicsTrack::CDynamicsTrack()
{
    SetKind(TK_MIDI);
    SetId(STI_DYNAMICS);
    SetName(GetSpecialTrackName(STI_DYNAMICS));
}
