#pragma once
// A note of a beam group: eighths and shorter values that share beams, with the other notes of
// the chords at the same ticks. Every member draws a bare head and a stem that reaches the
// group's common beam line; the group's last member draws the beams, one filled parallelogram
// per level, with stubs where a value has more beams than its neighbour.
//
// User-interface thread only.
#include "CMultiNoteItem.h"

class CScoreCanvas;

// The group's geometry and drawing, for members of any note class.
namespace BeamGroup {
// After the member's note layout: bare head and beam sizes; the last member (members are laid
// out in tick order) places the stems of the whole group on its beam line.
void Layout(CScoreCanvas& dc, CSingleNoteItem& member);
// After the member's note drawing: its stem, and on the last member the group's beams.
void Draw(CScoreCanvas& dc, CSingleNoteItem& member);
// The member's note bounds joined with the other members' and the beams' reach.
RECT Bounds(CScoreCanvas& dc, CSingleNoteItem& member, const RECT& own);
// The triplet number's box over the whole group, and its drawing by the last member.
RECT TupletNumberRect(CScoreCanvas& dc, CSingleNoteItem& member, const RECT& own);
void DrawTupletNumber(CScoreCanvas& dc, CSingleNoteItem& member, const RECT& rect);
}  // namespace BeamGroup

template <class T>
class CBeamNoteItem : public CMultiNoteItem<T> {
    using Base = CMultiNoteItem<T>;

public:
    explicit CBeamNoteItem(const CStaffPitchMap* staff) : Base(staff) {}
    CBeamNoteItem(const CBeamNoteItem& other) : Base(other), m_beam(other.m_beam) {}
    // The plain note's copy, as a member of no group yet.
    explicit CBeamNoteItem(const T& plain) : Base(plain) {}

    int GetKind() const override { return SIK_BEAM_NOTE; }
    std::unique_ptr<CAbstractScoreItem> Clone() const override { return std::make_unique<CBeamNoteItem>(*this); }

    // At the group's first or last tick (chord members share it).
    bool IsFirst() const override { return First()->GetTick() == this->GetTick(); }
    bool IsLast() const override { return Last()->GetTick() == this->GetTick(); }
    bool SameTickAs(const CAbstractScoreItem& item) const { return this->GetTick() == item.GetTick(); }

    SBeamGeometry* GetBeamGeometry() override { return &m_beam; }
    void Layout(CScoreCanvas& dc, int arg) override
    {
        Base::Layout(dc, arg);
        BeamGroup::Layout(dc, *this);
    }
    void Draw(CScoreCanvas& dc) override
    {
        Base::Draw(dc);
        BeamGroup::Draw(dc, *this);
    }
    RECT GetBounds(CScoreCanvas& dc) override { return BeamGroup::Bounds(dc, *this, Base::GetBounds(dc)); }
    RECT GetTupletNumberRect(CScoreCanvas& dc) override
    {
        return BeamGroup::TupletNumberRect(dc, *this, Base::GetTupletNumberRect(dc));
    }
    void DrawTupletNumberAt(CScoreCanvas& dc, const RECT& rect) override { BeamGroup::DrawTupletNumber(dc, *this, rect); }

private:
    SBeamGeometry m_beam;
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

// A copy of the note (a member of a beam group gives its part of class T) in the plain class T
// or in the beam group's class over T.
template <class T>
std::unique_ptr<CSingleNoteItem> NoteOfClass(const T& note, bool beamGroup)
{
    if (beamGroup)
        return std::make_unique<CBeamNoteItem<T>>(note);
    return std::make_unique<T>(note);
}
