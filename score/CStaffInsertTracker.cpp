#include "CStaffInsertTracker.h"

#include <algorithm>

#include "CAbstractScoreItem.h"
#include "CCaret.h"
#include "CKivDoc.h"
#include "CKivMultiTrView.h"
#include "CKivSong.h"
#include "CMainFrameLink.h"
#include "CMidiEvent.h"
#include "CScoreCanvas.h"
#include "CStaveNotationTrack.h"

namespace {

constexpr COLORREF kTickLineColour = RGB(255, 0, 0);
// The edit state a symbol's colour greys for.
constexpr WORD kGreyState = 2;

}  // namespace

CStaffInsertTracker::~CStaffInsertTracker() = default;

void CStaffInsertTracker::Attach(std::unique_ptr<CAbstractScoreItem> symbol)
{
    m_pSymbol = std::move(symbol);
    m_bPlaced = false;
    SetEnabled(false);
}

void CStaffInsertTracker::Detach()
{
    m_pSymbol.reset();
    m_bShown = false;
    m_bEnabled = false;
}

void CStaffInsertTracker::SetEnabled(bool enabled)
{
    m_bEnabled = enabled;
    if (CMidiEvent* event = m_pSymbol ? m_pSymbol->GetEvent() : nullptr) {
        event->SetState(enabled ? 0 : kGreyState);
        event->SetSelected(enabled);
    }
}

void CStaffInsertTracker::Begin(CScoreCanvas& dc, CPoint point, bool draw)
{
    if (m_pSymbol)
        m_pSymbol->SetFlag39(true);
    if (CCaret* caret = m_row.GetView()->GetCaret(); caret && caret->IsShown()) {
        caret->Hide();
        caret->Invalidate();
    }
    SetEnabled(false);
    m_bShown = true;
    if (draw && m_row.HitTest(&dc, point) && Move(dc, point))
        Invalidate(dc);
}

void CStaffInsertTracker::Track(CScoreCanvas& dc, CPoint point)
{
    if (m_bShown && m_row.HitTest(&dc, point) && Move(dc, point))
        Invalidate(dc);
}

void CStaffInsertTracker::End(CScoreCanvas& dc)
{
    const bool wasShown = m_bShown;
    m_bShown = false;
    if (m_pSymbol) {
        Invalidate(dc);
        m_pSymbol->SetFlag39(false);
    }
    // The locator showed where the symbol would go: it shows the song's position again.
    if (wasShown && m_bPlaced)
        if (CKivSong* song = m_row.GetSong())
            ShowInLocator(song->GetPosition(CSong::POS_CURRENT));
    if (CCaret* caret = m_row.GetView()->GetCaret(); wasShown && caret && !caret->IsShown()) {
        caret->Show();
        caret->Invalidate();
    }
}

bool CStaffInsertTracker::Move(CScoreCanvas& dc, CPoint point)
{
    m_lastPoint = point;
    if (!m_pSymbol)
        return false;
    // Marks go where clicked, repeat marks onto a beat and the others on the grid; notes and
    // rests where the input method puts them.
    const int kind = m_pSymbol->GetKind();
    const bool mark = kind == SIK_DYNAMICS || kind == SIK_ACCENT;
    CStaveNotationTrack::SNotePosition pos;
    const bool hit = kind == SIK_REPEAT ? m_row.HitNotePositionSnapped(dc, point, pos)
                     : mark             ? m_row.HitGridPosition(dc, point, pos)
                                        : m_row.HitNotePosition(dc, point, pos);
    if (!hit)
        return false;
    // Only a note's event is keyed by the staff position (an expression mark's first data byte
    // is its controller).
    CMidiEvent* event = m_pSymbol->IsNoteKind() ? m_pSymbol->GetEvent() : nullptr;
    const bool changed = !m_bPlaced || m_pSymbol->GetTick() != pos.tick || (event && event->GetA() != pos.key);
    if (changed) {
        if (m_bPlaced)
            Invalidate(dc);
        m_bPlaced = true;
        m_nLastTick = pos.tick;
        if (event) {
            event->SetTick(pos.tick);
            event->SetA(pos.key);
            event->SetEnh(0);
            // Spelled again for its new place.
            m_pSymbol->SetEvent(event);
        } else if (CMidiEvent* other = m_pSymbol->GetEvent()) {
            other->SetTick(pos.tick);
        }
        m_pSymbol->SetTick(pos.tick);
        {
            CScoreFontScope font(dc, CScoreCanvas::EFont::Score);
            m_pSymbol->LayoutInRow(dc, 0);
        }
        ShowInLocator(m_pSymbol->GetTick());
    }
    // A repeat mark lays itself out on its measure's edge, away from the pointer's tick.
    SetEnabled(m_row.PlaceInputItem(dc, m_pSymbol.get()) && m_row.GetView()->IsTickVisible(m_nLastTick) &&
               (kind == SIK_REPEAT || m_nLastTick == m_pSymbol->GetTick()));
    return changed;
}

void CStaffInsertTracker::ShowInLocator(int tick) const
{
    if (CKivDoc* doc = m_row.GetView()->GetKivDoc())
        doc->GetFrame().SetLocatorPosition(tick);
}

void CStaffInsertTracker::Draw(CScoreCanvas& dc)
{
    if (!IsShown() || !m_bPlaced)
        return;
    const int tick = m_pSymbol->GetTick();
    const STickRange range = m_row.GetDrawnTicks(dc);
    if (tick < range.from || tick > range.to)
        return;
    {
        CScoreFontScope font(dc, CScoreCanvas::EFont::Score);
        m_pSymbol->Draw(dc);
    }
    const CRect row = m_row.GetRect();
    const int x = m_row.TickToRowX(nullptr, tick);
    dc.DrawLine(POINT{x, row.top}, POINT{x, row.bottom - 1}, kTickLineColour);
}

void CStaffInsertTracker::Invalidate(CScoreCanvas& dc)
{
    if (!m_pSymbol || !m_bPlaced)
        return;
    // Ledger lines and accidentals reach past the head's bounds: half their size each way.
    CRect rect(m_pSymbol->GetBounds(dc));
    rect.InflateRect(std::max(1, rect.Width() / 2), std::max(1, rect.Height() / 2));
    const CRect row = m_row.GetRect();
    const int x = m_row.TickToRowX(nullptr, m_pSymbol->GetTick());
    rect.UnionRect(rect, CRect(x - 1, row.top, x + 2, row.bottom));
    m_row.GetView()->InvalidateLayoutRect(rect, false);
}
