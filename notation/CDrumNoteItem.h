#pragma once
// A note of a drum staff: it stands on the position the drum assignment gives its note, in the
// voice of that position, and has no key spelling. Cymbal positions (the top line, the spaces
// and lines above it, the space below the staff) take cross heads.
//
// User-interface thread only.
#include "CSingleNoteItem.h"

class CDrumAssign;

class CDrumNoteItem : public CSingleNoteItem {
public:
    static constexpr int kCrossHead = 161;
    static constexpr int kCircledCrossHead = 225;

    explicit CDrumNoteItem(const CStaffPitchMap* staff) : CSingleNoteItem(staff) {}
    CDrumNoteItem(const CDrumNoteItem& other) = default;

    int GetKind() const override { return SIK_DRUM_NOTE; }
    std::unique_ptr<CAbstractScoreItem> Clone() const override { return std::make_unique<CDrumNoteItem>(*this); }
    std::unique_ptr<CSingleNoteItem> CopyAsClass(bool beamGroup) const override;
    // The voice decides, not the event's stem byte: 1 (down) in the lower voice, 0 in the upper.
    int GetEventStem() const override;
    // Up and Down move the note to the next assigned position above or below; false, with
    // nothing changed, for other keys or when no assigned position is left that way. The caller
    // holds the song lock and the undo scope.
    bool OnKeyDown(CScoreCanvas& dc, UINT ch, UINT repeat, UINT flags) override;
    // The event's note and the symbol's key become |note|.
    void SetNoteNumber(int note) override;
    // The key moved by delta (clamped to 0..127) when the note it reaches is assigned; false
    // when it stays.
    bool ShiftKey(int delta);

    // The cross head of a staff step, 0 for an ordinary head.
    static int CrossHeadAt(int step);
    int ChooseGlyph(int length, int stem, bool headSide, bool beamedHead) const override;

protected:
    // A cross head has no stem of its own: it is drawn onto the head's place of the note glyph
    // and, unless a beam group draws the stem, the stem glyph follows at the note's point.
    void DrawHead(CScoreCanvas& dc, POINT at) override;

private:
    const CDrumAssign* Assign() const;
};
