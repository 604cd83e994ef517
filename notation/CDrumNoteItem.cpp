#include "CDrumNoteItem.h"

#include <algorithm>
#include <cstdlib>

#include "CBeamNoteItem.h"
#include "CDrumAssign.h"
#include "CDrumPitchMap.h"
#include "CMidiEvent.h"
#include "CScoreCanvas.h"
#include "NoteValueTable.h"
#include "WinTypes.h"

namespace {
// The arrow keys' virtual-key codes.
constexpr UINT kDrumKeyUp = 38;
constexpr UINT kDrumKeyDown = 40;
}  // namespace

std::unique_ptr<CSingleNoteItem> CDrumNoteItem::CopyAsClass(bool beamGroup) const
{
    return NoteOfClass(*this, beamGroup);
}

int CDrumNoteItem::GetEventStem() const
{
    return GetStaff() && GetStaff()->IsStemDown(GetEventNote()) ? 1 : 0;
}

const CDrumAssign* CDrumNoteItem::Assign() const
{
    const auto* map = dynamic_cast<const CDrumPitchMap*>(GetStaff());
    return map ? &map->GetAssign() : nullptr;
}

int CDrumNoteItem::CrossHeadAt(int step)
{
    switch (step) {
    case 8: case 10: case 11: case -2: return kCrossHead;
    case 9: return kCircledCrossHead;
    default: return 0;
    }
}

int CDrumNoteItem::ChooseGlyph(int length, int stem, bool headSide, bool beamedHead) const
{
    if (GetStaff())
        if (const int step = GetStaff()->NoteToStep(GetDisplayNote()); step != CStaffPitchMap::kNoStep)
            if (const int cross = CrossHeadAt(step))
                return cross;
    return CSingleNoteItem::ChooseGlyph(length, stem, headSide, beamedHead);
}

void CDrumNoteItem::DrawHead(CScoreCanvas& dc, POINT at)
{
    const int glyph = GetHeadGlyph();
    if (glyph != kCrossHead && glyph != kCircledCrossHead) {
        CSingleNoteItem::DrawHead(dc, at);
        return;
    }
    // The cross glyph holds the head alone, at the left of its cell: a note glyph whose head
    // lies right of its stem (stem down, or stem up with the head across) has it a head further.
    const bool headRight = (GetStem() != 0) != (GetValue32() != 0);
    dc.DrawNoteGlyph(at.x + (headRight ? GetHeadWidth() : 0), at.y, glyph);
    // A beam group's member gets its stem from the group.
    if (GetKind() == SIK_BEAM_NOTE)
        return;
    if (const int stem = GetStemGlyph(GetLength(), GetStem(), GetValue32() != 0))
        dc.DrawNoteGlyph(at.x, at.y, stem);
}

void CDrumNoteItem::SetNoteNumber(int note)
{
    CMidiEvent* event = GetEvent();
    if (!event)
        return;
    event->SetA(std::min(std::abs(note), 127));
    ComputeSpelling(*event);
}

bool CDrumNoteItem::ShiftKey(int delta)
{
    const CDrumAssign* assign = Assign();
    const int key = GetEventNote();
    const int target = std::clamp(key + delta, 0, 127);
    if (!assign || !GetEvent() || target == key || assign->FindPosition(target) == CDrumAssign::kNoPosition)
        return false;
    SetNoteNumber(target);
    return true;
}

bool CDrumNoteItem::OnKeyDown(CScoreCanvas&, UINT ch, UINT, UINT)
{
    const CDrumAssign* assign = Assign();
    if ((ch != kDrumKeyUp && ch != kDrumKeyDown) || !assign || !GetEvent())
        return false;
    const int from = assign->FindPosition(GetEventNote());
    if (from == CDrumAssign::kNoPosition)
        return false;
    // Unassigned positions hold no drum to move to: they are passed over.
    const int direction = ch == kDrumKeyUp ? 1 : -1;
    for (int position = from + direction; position >= 0 && position < CDrumAssign::kPositions; position += direction) {
        const int note = CDrumAssign::ValueToNote(assign->GetNote(position));
        if (note >= 0) {
            SetNoteNumber(note);
            return true;
        }
    }
    return false;
}
