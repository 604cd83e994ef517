/*
 * Keeps the two-way tie chain between note symbols and lays out, draws and invalidates the curves
 * along it. LinkNext and LinkPrevious call each other until both sides agree, and the unlinking
 * methods clear a neighbour's pointer if it still points here. Layout stores an anchor relative to
 * the row origin; DrawTie adds the current origin back and needs the anchors of both ends, so both
 * pieces must be laid out first.
 */
#include "CSingleNoteItem.h"

#include <typeinfo>

#include "CBeamNoteItem.h"
#include "CMidiEvent.h"
#include "CScoreCanvas.h"
#include "CScoreRowLayout.h"

CSingleNoteItem::~CSingleNoteItem()
{
    Unlink();
}

std::unique_ptr<CAbstractScoreItem> CSingleNoteItem::Clone() const
{
    return std::make_unique<CSingleNoteItem>(*this);
}

std::unique_ptr<CSingleNoteItem> CSingleNoteItem::CopyAsClass(bool beamGroup) const
{
    return NoteOfClass(*this, beamGroup);
}

void CSingleNoteItem::LinkNext(CSingleNoteItem* piece)
{
    // Ends the mutual recursion: the call coming back from LinkPrevious finds the link already
    // set.
    if (m_pTieNext == piece)
        return;
    // With a pseudo tie from tick 0 to 480, linking 960 to the first piece hands it on to the one
    // at 480, while linking 240 gives 0, 240, 480. A piece at tick 480 itself replaces the old
    // one.
    if (m_pTieNext && piece && m_pTieNext->IsPseudoTie()) {
        if (piece->GetTick() > m_pTieNext->GetTick()) {
            m_pTieNext->LinkNext(piece);
            return;
        }
        if (piece->GetTick() < m_pTieNext->GetTick())
            piece->LinkNext(m_pTieNext);
    }
    UnlinkNext();
    m_pTieNext = piece;
    if (piece)
        piece->LinkPrevious(this);
}

void CSingleNoteItem::LinkPrevious(CSingleNoteItem* piece)
{
    if (m_pTiePrevious == piece)
        return;
    UnlinkPrevious();
    m_pTiePrevious = piece;
    if (piece)
        piece->LinkNext(this);
}

void CSingleNoteItem::Unlink()
{
    // Saved first, since the two calls below clear both members.
    CSingleNoteItem* previous = m_pTiePrevious;
    CSingleNoteItem* next = m_pTieNext;
    UnlinkPrevious();
    UnlinkNext();
    if (previous && next)
        previous->LinkNext(next);
}

void CSingleNoteItem::UnlinkNext()
{
    // The raw setters can leave one-sided links, so a neighbour that points elsewhere keeps its
    // link.
    if (m_pTieNext && m_pTieNext->m_pTiePrevious == this)
        m_pTieNext->m_pTiePrevious = nullptr;
    m_pTieNext = nullptr;
}

void CSingleNoteItem::UnlinkPrevious()
{
    if (m_pTiePrevious && m_pTiePrevious->m_pTieNext == this)
        m_pTiePrevious->m_pTieNext = nullptr;
    m_pTiePrevious = nullptr;
}

void CSingleNoteItem::DetachTies()
{
    UnlinkPrevious();
    UnlinkNext();
}

bool CSingleNoteItem::IsPseudoTie() const
{
    return m_pTiePrevious && m_pTiePrevious->GetEvent() == GetEvent();
}

CString CSingleNoteItem::Describe() const
{
    const auto serial = [](const CSingleNoteItem* piece) {
        return piece && piece->GetEvent() ? piece->GetEvent()->GetSerial() : -1;
    };
    return FormatString("%s\r\nTie(From:%d To:%d isPseudo:%d)", COneNoteItem::Describe().c_str(), serial(m_pTiePrevious),
                        serial(m_pTieNext), IsPseudoTie() ? 1 : 0);
}

void CSingleNoteItem::Layout(CScoreCanvas& dc, int arg)
{
    COneNoteItem::Layout(dc, arg);
    // An untied piece keeps its earlier anchor, at first INT_MAX, which DrawTie takes as not laid
    // out.
    if (!IsTied() || !GetRow())
        return;
    const POINT origin = GetRow()->GetRowOrigin();
    const RECT head = GetHeadRect();
    m_tieAnchor = POINT{head.left + GetHeadOffset() - origin.x, (GetStem() ? head.top : head.bottom) - origin.y};
}

void CSingleNoteItem::DrawTie(CScoreCanvas& dc, const CSingleNoteItem& first, const CSingleNoteItem& second)
{
    if (first.GetTick() == second.GetTick() || first.m_tieAnchor.x == INT_MAX || second.m_tieAnchor.x == INT_MAX)
        return;
    const POINT origin = GetRow()->GetRowOrigin();
    const POINT a{first.m_tieAnchor.x + origin.x, first.m_tieAnchor.y + origin.y};
    POINT b{second.m_tieAnchor.x + origin.x, second.m_tieAnchor.y + origin.y};
    // Pieces whose stems differ: the first piece's side holds for the whole curve.
    if (first.GetStem() != second.GetStem())
        b.y = a.y;
    const int bend = first.GetStem() ? -first.GetHeadHeight() : first.GetHeadHeight();
    // Ends at x 100 and 180 put the control points at 120 and 160.
    const int quarter = (b.x - a.x) / 4;
    const POINT curve[4] = {a, {a.x + quarter, a.y + bend}, {b.x - quarter, b.y + bend}, b};
    dc.DrawBezier(curve, GetDrawColor(dc));
}

void CSingleNoteItem::Draw(CScoreCanvas& dc)
{
    if (GetLength() < 1)
        return;
    COneNoteItem::Draw(dc);
    if (GetFlag39() || !GetRow())
        return;
    // A middle piece draws just the curve ahead; the one behind comes from the previous piece.
    if (m_pTieNext)
        DrawTie(dc, *this, *m_pTieNext);
    else if (m_pTiePrevious)
        DrawTie(dc, *m_pTiePrevious, *this);
}

bool CSingleNoteItem::PaintsAsDrawn(const CAbstractScoreItem& drawn, const CScoreCanvas& dc) const
{
    // The exact type is tested because a subclass would pass a cast; the static_cast below relies
    // on it.
    if (typeid(*this) != typeid(CSingleNoteItem) || typeid(drawn) != typeid(CSingleNoteItem))
        return false;
    const auto& other = static_cast<const CSingleNoteItem&>(drawn);
    // A tie reaches another note, and a note being entered draws its own sign.
    if (IsTied() || other.IsTied() || GetFlag39() || other.GetFlag39() || GetLength() < 1)
        return false;
    return PaintsHeadAs(other, dc);
}

void CSingleNoteItem::Invalidate(CScoreCanvas& dc, bool erase)
{
    COneNoteItem::Invalidate(dc, erase);
    // Naming the base version matters: a virtual call would run this override in the neighbour,
    // which would call back here without end.
    if (m_pTiePrevious)
        m_pTiePrevious->COneNoteItem::Invalidate(dc, erase);
    if (m_pTieNext)
        m_pTieNext->COneNoteItem::Invalidate(dc, erase);
}

bool CSingleNoteItem::ShowsAccidental() const
{
    if (!GetFlag39() && m_pTiePrevious && m_pTiePrevious->GetDisplayNote() == GetDisplayNote())
        return false;
    return COneNoteItem::ShowsAccidental();
}
