#pragma once
// A note symbol bound to one note event and chained to the neighbouring pieces of its tie: the
// pieces of a note cut at bar lines or into note values (a pseudo tie: both bind one event) and
// notes tied across events. Links are plain pointers that both sides keep; a piece that goes
// away joins its neighbours.
//
// Showing a song never changes it: linking pieces here never ties events in the song.
//
// User-interface thread only.
#include <climits>

#include "COneNoteItem.h"

// The stem and beams of a member of a beam group, from its last layout. Points are in layout
// coordinates; the thickness and gap are negative with the stem down (further beams stack up
// from the stem's end). The partial beams are bit masks over the levels (bit 1 the second beam):
// a level the member's value has and neither neighbour shares is a stub on the side given.
struct SBeamGeometry {
    int beamLine = 0;
    POINT stemTop{0, 0};
    POINT stemBottom{0, 0};
    int thickness = 0;
    int thicknessAbs = 0;
    int gap = 0;
    int beamCount = 0;
    unsigned char stubsLeft = 0;
    unsigned char stubsRight = 0;
};

class CTabNoteItem;

class CSingleNoteItem : public COneNoteItem {
public:
    explicit CSingleNoteItem(const CStaffPitchMap* staff) : COneNoteItem(staff) {}
    // No tie links.
    CSingleNoteItem(const CSingleNoteItem& other) : COneNoteItem(other) {}
    // The note as a TAB note of either class (plain or beamed), else null: the TAB row asks
    // this of every symbol it makes, where a cast would cost a walk of the class hierarchy.
    virtual CTabNoteItem* AsTabNote() { return nullptr; }
    const CTabNoteItem* AsTabNote() const { return const_cast<CSingleNoteItem*>(this)->AsTabNote(); }
    // Unlink: the neighbours are joined.
    ~CSingleNoteItem() override;

    int GetKind() const override { return SIK_SINGLE_NOTE; }
    std::unique_ptr<CAbstractScoreItem> Clone() const override;
    // A copy as Clone makes it, of the note's plain class or of the beam group's note over it
    // (a member of a beam group gives its plain class's part).
    virtual std::unique_ptr<CSingleNoteItem> CopyAsClass(bool beamGroup) const;
    // True unless the piece continues its own event (the first piece of a note is untied even
    // when it is tied on).
    bool IsUntied() const override { return !IsPseudoTie(); }

    // Makes the piece the next one. A pseudo-tie chain already following this piece keeps its
    // order by tick: a later piece is appended to it, an earlier one goes in front of it.
    void LinkNext(CSingleNoteItem* piece);
    void LinkPrevious(CSingleNoteItem* piece);
    // One side only.
    void SetNextRaw(CSingleNoteItem* piece) { m_pTieNext = piece; }
    void SetPreviousRaw(CSingleNoteItem* piece) { m_pTiePrevious = piece; }
    // With both neighbours they are linked to each other; otherwise the one link is cleared.
    void Unlink();
    void UnlinkNext();
    void UnlinkPrevious();
    // Drops both links and the neighbours' links here without joining the neighbours: for a
    // chain that goes as a whole, or a piece whose place another symbol takes.
    void DetachTies();
    bool HasNext() const { return m_pTieNext != nullptr; }
    bool HasPrevious() const { return m_pTiePrevious != nullptr; }
    bool IsTied() const { return m_pTieNext || m_pTiePrevious; }
    // The previous piece exists and binds the same event.
    bool IsPseudoTie() const;
    CSingleNoteItem* GetPrevious() const { return m_pTiePrevious; }
    CSingleNoteItem* GetNext() const { return m_pTieNext; }

    // Beam and chord groups (CMultiNoteItem): the neighbouring members; a plain note has none.
    virtual CSingleNoteItem* GetGroupPrevious() const { return nullptr; }
    virtual CSingleNoteItem* GetGroupNext() const { return nullptr; }
    virtual void SetGroupPrevious(CSingleNoteItem* item) {}
    virtual void SetGroupNext(CSingleNoteItem* item) {}
    // A piece tied from the piece before on the same step takes no sign of its own: the sign of
    // the tie's first piece holds on.
    bool ShowsAccidental() const override;
    // A beam group's member answers its stem and beams; other notes none.
    virtual SBeamGeometry* GetBeamGeometry() { return nullptr; }

    CString Describe() const override;

    // The note, then the tie's anchor of a tied piece: under the head with the stem up, over it
    // with the stem down, relative to the row origin.
    void Layout(CScoreCanvas& dc, int arg) override;
    // Nothing for a piece without length; else the note and, unless the piece is being entered,
    // its tie: towards the next piece, or from the previous one when there is no next.
    void Draw(CScoreCanvas& dc) override;
    // A plain note (not of a subclass, which draws more than its head) without ties, drawn right
    // after a note of the same class that paints the same.
    bool PaintsAsDrawn(const CAbstractScoreItem& drawn, const CScoreCanvas& dc) const override;
    // The neighbouring pieces too: a tie's curve spans both.
    void Invalidate(CScoreCanvas& dc, bool erase) override;
    POINT GetTieAnchor() const { return m_tieAnchor; }

protected:
    void DrawTie(CScoreCanvas& dc, const CSingleNoteItem& first, const CSingleNoteItem& second);

private:
    CSingleNoteItem* m_pTiePrevious = nullptr;
    CSingleNoteItem* m_pTieNext = nullptr;
    POINT m_tieAnchor{INT_MAX, INT_MAX};
};

// The note symbol of an item of a note kind (2 to 6), else null.
inline CSingleNoteItem* AsNoteItem(CAbstractScoreItem* item)
{
    return item && item->IsNoteKind() ? static_cast<CSingleNoteItem*>(item) : nullptr;
}
inline const CSingleNoteItem* AsNoteItem(const CAbstractScoreItem* item)
{
    return item && item->IsNoteKind() ? static_cast<const CSingleNoteItem*>(item) : nullptr;
}
