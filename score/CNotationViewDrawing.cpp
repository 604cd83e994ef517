// CNotationView's painting: the rows, the ruler and the grid into the off-screen bitmap, in the
// linear layout and system by system in the folded one.
#include "CNotationView.h"

#include "CAbstractScoreTrack.h"
#include "CBarIterator.h"
#include "CCaret.h"
#include "CDC.h"
#include "CKivDoc.h"
#include "CKivViewGridDrawer.h"
#include "CKivViewRulerDrawer.h"
#include "CNotationRulerDrawer.h"
#include "CScoreTrackSet.h"
#include "CTrack.h"
#include "DrawHelpers.h"

#include <algorithm>

namespace {

constexpr COLORREF kBackground = RGB(255, 255, 255);
// The band before the staves (and before a lyric lane): background with grid lines.
constexpr int kBandHeight = 10;

bool IsLyricRow(const CAbstractScoreTrack* row) { return row->GetTrack() && row->GetTrack()->GetKind() == TK_LYRICS; }

}  // namespace

void CNotationView::OnDraw(CDC* dc)
{
    CDC* memory = m_surface.GetDC();
    CRect clip;
    if (!memory || dc->GetClipBox(&clip) == NULLREGION || clip.IsRectEmpty())
        return;
    // The paint context is prepared for the scroll position: its clip is in layout coordinates.
    const CPoint scroll = GetScrollPosition();
    CRect client = clip;
    client.OffsetRect(-scroll.x, -scroll.y);
    // The layout pass runs when a change is done, before the paint that shows it: a paint that
    // finds one still pending comes in the middle of a change (a message loop under it), and
    // the window shows the picture it had until the pass has run and it paints again. While a
    // print job holds the print layout the screen keeps showing that picture too.
    if (IsLayoutPending())
        m_bPaintAwaitsLayout = true;
    else if (!IsPrinting()) {
        const int saved = memory->SaveDC();
        memory->IntersectClipRect(&client);
        if (IsFolded())
            DrawFolded(memory, client);
        else
            DrawLinear(memory, client);
        memory->RestoreDC(saved);
    }
    dc->BitBlt(clip.left, clip.top, clip.Width(), clip.Height(), memory, client.left, client.top, SRCCOPY);
}

const SScoreFontMeasures* CNotationView::GetPaintMeasures(CDC* dc)
{
    return m_fontMeasures.basis == CDCScoreCanvas::FontBasis(dc, GetScoreFont(), GetTextFont()) ? &m_fontMeasures : nullptr;
}

void CNotationView::DrawLinear(CDC* dc, const CRect& clip)
{
    const CPoint scroll = GetScrollPosition();
    CRect area = clip;
    area.OffsetRect(scroll);
    CDCScoreCanvas canvas(dc, GetScoreFont(), GetTextFont(), GetPaintMeasures(dc));
    STickRange range;
    std::vector<CAbstractScoreTrack*> rows;
    CollectLanesToPaint(canvas, area, range, rows);
    const int originX = GetOrigin().x;
    range.from = BarStartTick(XToBar(area.left - originX));
    range.to = BarStartTick(std::min(XToBar(area.right - originX), kLastBar) + 1) - 1;
    DrawRows(dc, canvas, area, range, rows);
    DrawRuler(dc, clip);
    const int bottom = kRulerHeight + (m_pRowSet ? m_pRowSet->GetTotalHeight() : 0) - scroll.y;
    if (bottom < m_clientRect.bottom) {
        CRect below(0, std::max(bottom, int(kRulerHeight)), m_clientRect.right, m_clientRect.bottom);
        dc->FillSolidRect(&below, kBackground);
    }
    if (m_pCaret) {
        CDrawOffsetScope offset(dc, CPoint(-scroll.x, -scroll.y));
        m_pCaret->Draw(dc);
    }
}

void CNotationView::DrawRows(CDC* dc, CScoreCanvas& canvas, const CRect& area, const STickRange& range,
                             const std::vector<CAbstractScoreTrack*>& rows)
{
    if (!m_pRowSet)
        return;
    const CPoint scroll = GetScrollPosition();
    const int width = m_clientRect.Width();
    CKivDoc* doc = GetKivDoc();
    const bool gridLines = doc && doc->GetGridShown() != 0;
    const auto& conductor = m_pRowSet->GetConductorRows();
    const auto& notation = m_pRowSet->GetNotationRows();

    auto band = [&](int top, int height) {
        if (top >= area.bottom || top + height <= area.top)
            return;
        CDrawOffsetScope offset(dc, CPoint(-scroll.x, -scroll.y));
        canvas.FillRect(CRect(scroll.x, top, scroll.x + width, top + height), kBackground);
        CKivViewGridDrawer grid(dc, 0);
        grid.SetRect(CRect(scroll.x + GetHeaderWidth(), top, scroll.x + width, top + height));
        grid.SetGridLines(gridLines);
        WalkBars(grid, range);
    };
    // The rows draw the bars the area meets, from the bar the window shows first.
    CScoreDrawnPartScope drawn(canvas, {range.from, range.to, BarStartTick(GetFirstVisibleBar())});
    // Every row the paint's area meets is painted there: the picture kept off-screen is only as
    // good as the last paint of each of its pixels (where the position line stood, a symbol
    // moved elsewhere), whatever made the area part of the paint.
    auto paint = [&](CAbstractScoreTrack* row) {
        const CRect rect = row->GetRect();
        {
            // The label: the header strip stays where it is while the bars scroll.
            CDrawOffsetScope offset(dc, CPoint(0, -scroll.y));
            const CRect whole(0, rect.top, width, rect.bottom);
            CScoreClipScope clip(canvas, whole);
            canvas.FillRect(whole, kBackground);
            row->DrawAtLeft(canvas);
        }
        {
            CDrawOffsetScope offset(dc, CPoint(-scroll.x, -scroll.y));
            const CRect bars(scroll.x + GetHeaderWidth(), rect.top, scroll.x + width, rect.bottom);
            {
                CScoreClipScope clip(canvas, bars);
                CKivViewGridDrawer grid(dc, 0);
                grid.SetRect(bars);
                grid.SetGridLines(gridLines);
                WalkBars(grid, range);
            }
            CScoreClipScope clip(canvas, WithLeadRoom(bars));
            row->Refresh(canvas);
        }
    };

    int lastBottom = kRulerHeight;
    for (CAbstractScoreTrack* row : conductor)
        if (std::find(rows.begin(), rows.end(), row) != rows.end()) {
            paint(row);
            lastBottom = row->GetRect().bottom;
        }
    if (!conductor.empty())
        lastBottom = conductor.back()->GetRect().bottom;
    bool first = true;
    for (CAbstractScoreTrack* row : notation) {
        if (first || IsLyricRow(row)) {
            const int top = first && IsLyricRow(row) ? row->GetRect().bottom + 1 : lastBottom;
            band(top, kBandHeight);
            first = false;
        }
        if (std::find(rows.begin(), rows.end(), row) != rows.end())
            paint(row);
        lastBottom = row->GetRect().bottom;
        // The stack leaves a gap under a lyric lane that no row covers: whatever stood there
        // before the lane was ticked (a staff's caption) would stay.
        if (IsLyricRow(row))
            band(lastBottom, CScoreTrackSet::kGapAfterLyrics);
    }
}

// The first tick shown stands at the header's edge, and the symbols there reach left of it into
// the room their bar keeps before its first tick: the row's content shows over that much of the
// header. The bar line before the bar lies left of the room, and the grid keeps to the bars.
CRect CNotationView::WithLeadRoom(CRect bars) const
{
    bars.left -= GetBarLeadRoom();
    return bars;
}

void CNotationView::DrawRuler(CDC* dc, const CRect& clip)
{
    const CPoint scroll = GetScrollPosition();
    const int width = m_clientRect.Width();
    {
        const int saved = dc->SaveDC();
        dc->IntersectClipRect(GetHeaderWidth(), 0, width, kRulerHeight);
        CDrawOffsetScope offset(dc, CPoint(-scroll.x, 0));
        CKivViewRulerDrawer ruler(dc, kRulerHeight);
        ruler.SetRect(CRect(0, 0, 1, 1));
        ruler.SetNumberHeight(m_nRulerNumberHeight);
        WalkBars(ruler, GetVisibleTickRange());
        dc->RestoreDC(saved);
    }
    const CRect corner(0, 0, GetHeaderWidth(), kRulerHeight);
    dc->FillRect(&corner, static_cast<CBrush*>(GetStockGdiObject(LTGRAY_BRUSH)));
    DrawLineColor(dc, CPoint(0, kRulerHeight - 1), CPoint(GetHeaderWidth(), kRulerHeight - 1), RGB(0, 0, 0));
}

void CNotationView::DrawFolded(CDC* dc, const CRect& clip)
{
    dc->FillSolidRect(&clip, kBackground);
    CDCScoreCanvas canvas(dc, GetScoreFont(), GetTextFont(), GetPaintMeasures(dc));
    int first = 0, last = 0;
    GetVisibleSystems(first, last);
    for (int s = first; s >= 0 && s <= last; ++s)
        DrawSystem(dc, canvas, s, clip);
    if (m_pCaret) {
        const CPoint scroll = GetScrollPosition();
        CDrawOffsetScope offset(dc, CPoint(-scroll.x, -scroll.y));
        m_pCaret->Draw(dc);
    }
}

namespace {

// Drives the ruler and the grid of a system with one walk over its bars.
class CSystemVisitor : public CGridVisitor {
public:
    CSystemVisitor(CGridVisitor& ruler, CGridVisitor& grid) : m_ruler(ruler), m_grid(grid) {}
    void Begin(CBarIterator& it) override { m_ruler.Begin(it), m_grid.Begin(it); }
    void OnBarLine(CBarIterator& it) override { m_ruler.OnBarLine(it), m_grid.OnBarLine(it); }
    void OnGridLine(CBarIterator& it) override { m_ruler.OnGridLine(it), m_grid.OnGridLine(it); }
    void OnBeatLine(CBarIterator& it) override { m_ruler.OnBeatLine(it), m_grid.OnBeatLine(it); }
    void OnBarEnd(CBarIterator& it) override { m_ruler.OnBarEnd(it), m_grid.OnBarEnd(it); }
    int End(CBarIterator& it) override { return m_ruler.End(it), m_grid.End(it); }

private:
    CGridVisitor& m_ruler;
    CGridVisitor& m_grid;
};

}  // namespace

void CNotationView::DrawSystem(CDC* dc, CScoreCanvas& canvas, int system, const CRect& clip)
{
    const CPoint scroll = GetScrollPosition();
    const int width = m_clientRect.Width();
    const STickRange ticks = GetSystemTicks(system);
    const int top = system * m_nSystemHeight - scroll.y;
    if (top >= clip.bottom || top + m_nSystemHeight <= clip.top)
        return;
    // Rows and rulers draw in the linear layout; the offset puts the system's first bar at the
    // header's edge and the system's top where it stands.
    const CPoint content(GetHeaderWidth() - GetOrigin().x - TickToX(ticks.from) - scroll.x, top);
    {
        CDrawOffsetScope offset(dc, content);
        CNotationRulerDrawer ruler(dc, kRulerHeight);
        ruler.SetRect(CRect(0, 0, 1, 1));
        ruler.SetNumberHeight(m_nRulerNumberHeight);
        CKivViewGridDrawer grid(dc, 0);
        grid.SetRect(CRect(-content.x + GetHeaderWidth(), kRulerHeight, -content.x + width, m_nSystemHeight));
        CKivDoc* doc = GetKivDoc();
        grid.SetGridLines(doc && doc->GetGridShown() != 0);
        CSystemVisitor both(ruler, grid);
        WalkBars(both, ticks);
    }
    if (!m_pRowSet)
        return;
    for (CAbstractScoreTrack* row : m_pRowSet->GetDisplayedRows()) {
        const CRect rect = row->GetRect();
        if (rect.bottom + top <= clip.top || rect.top + top >= clip.bottom)
            continue;
        CScoreDrawnPartScope drawn(canvas, {ticks.from, ticks.to, ticks.from});
        const int rowTop = std::max(int(rect.top), kRulerHeight);
        const int rowBottom = std::min(int(rect.bottom), m_nSystemHeight);
        {
            CDrawOffsetScope offset(dc, CPoint(0, top));
            CScoreClipScope label(canvas, CRect(0, rowTop, width, rowBottom));
            row->DrawAtLeft(canvas);
        }
        {
            // A system ends at its last bar line: staff lines and what runs on (a tie into the
            // next system) stop there, not at the window's edge.
            CDrawOffsetScope offset(dc, content);
            const int end = std::min(width - content.x, GetOrigin().x + TickToX(ticks.to) + 1);
            CScoreClipScope bars(canvas, WithLeadRoom(CRect(GetHeaderWidth() - content.x, rowTop, end, rowBottom)));
            row->Refresh(canvas);
        }
    }
}

void CNotationView::InvertClipRect(CDC* dc, CRect layout)
{
    layout.NormalizeRect();
    if (layout.IsRectEmpty() || !dc)
        return;
    // The lane area of the client, in the coordinates the context draws in now.
    CRect lanes = m_clientRect;
    lanes.left = GetHeaderWidth();
    if (!IsFolded())
        lanes.top = kRulerHeight;
    lanes.OffsetRect(-dc->GetDrawOffset().x, -dc->GetDrawOffset().y);
    CRect shown;
    if (shown.IntersectRect(layout, lanes))
        InvertRectAt(dc, &shown);
}
