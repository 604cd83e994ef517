/*
 * Gives a memo track its own kind, special id and name.
 */
#include "CCodeNameTrack.h"

CCodeNameTrack::CCodeNameTrack()
{
    SetKind(TK_CODE_NAME);
    SetId(STI_CODE_NAME);
    SetName(GetSpecialTrackName(STI_CODE_NAME));
}
