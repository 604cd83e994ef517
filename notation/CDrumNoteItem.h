#pragma once
// A note of a drum staff: it stands on the position the drum assignment gives its note, in the
// voice of that position, and has no key spelling.
//
// User-interface thread only.
#include "CSingleNoteItem.h"

class CDrumNoteItem : public CSingleNoteItem {
public:
    explicit CDrumNoteItem(const CStaffPitchMap* staff) : CSingleNoteItem(staff) {}
    CDrumNoteItem(const CDrumNoteItem& other) = default;

    int GetKind() const override { return SIK_DRUM_NOTE; }
    std::unique_ptr<CAbstractScoreItem> Clone() const override { return std::make_unique<CDrumNoteItem>(*this); }
    // The voice decides, not the event's stem byte: 1 (down) in the lower voice, 0 in the upper.
    int GetEventStem() const override;
};
