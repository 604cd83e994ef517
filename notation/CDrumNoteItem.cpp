#include "CDrumNoteItem.h"

#include "CStaffPitchMap.h"

int CDrumNoteItem::GetEventStem() const
{
    return GetStaff() && GetStaff()->IsStemDown(GetEventNote()) ? 1 : 0;
}
