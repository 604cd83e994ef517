#pragma once
// A note of a beam group: eighths and shorter values that share beams, with the other notes of
// the chords at the same ticks. The stems and beams are laid out and drawn by the score view.
//
// User-interface thread only.
#include "CMultiNoteItem.h"

template <class T>
class CBeamNoteItem : public CMultiNoteItem<T> {
    using Base = CMultiNoteItem<T>;

public:
    explicit CBeamNoteItem(const CStaffPitchMap* staff) : Base(staff) {}
    CBeamNoteItem(const CBeamNoteItem& other) : Base(other) {}

    int GetKind() const override { return SIK_BEAM_NOTE; }
    std::unique_ptr<CAbstractScoreItem> Clone() const override { return std::make_unique<CBeamNoteItem>(*this); }

    // At the group's first or last tick (chord members share it).
    bool IsFirst() const override { return First()->GetTick() == this->GetTick(); }
    bool IsLast() const override { return Last()->GetTick() == this->GetTick(); }
    bool SameTickAs(const CAbstractScoreItem& item) const { return this->GetTick() == item.GetTick(); }

private:
    const CSingleNoteItem* First() const
    {
        const CSingleNoteItem* item = this;
        while (item->GetGroupPrevious())
            item = item->GetGroupPrevious();
        return item;
    }
    const CSingleNoteItem* Last() const
    {
        const CSingleNoteItem* item = this;
        while (item->GetGroupNext())
            item = item->GetGroupNext();
        return item;
    }
};
