// CKivMultiTrView's rows, layout, painting and update hints.
#include "CKivMultiTrView.h"

#include "CAbstractScoreTrack.h"
#include "CCaret.h"
#include "CClientDC.h"
#include "CDCScoreCanvas.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CSandwichCaret.h"
#include "CScoreTrackSet.h"
#include "CUpdateHint.h"
#include "CViewMetrics.h"
#include "DrawHelpers.h"
#include "EKivHint.h"
#include "GridItem.h"
#include "KivResourceIds.h"

#include <algorithm>
#include <utility>

CKivMultiTrView::CKivMultiTrView()
{
    // The range takes in whatever ids lie between the two, so the zoom commands must stay
    // contiguous and no unrelated command may be numbered among them.
    HandleCommandRange(ID_ZOOM_HORZ_IN, ID_ZOOM_VERT_OUT, &CKivMultiTrView::OnZoom);
    HandleNotify(CAbstractScoreTrack::kInPlaceEditId, NM_INPLACE_ENDEDIT, &CKivMultiTrView::OnEndInPlaceEdit);
}

CKivMultiTrView::~CKivMultiTrView() = default;

std::unique_ptr<CAbstractScoreTrack> CKivMultiTrView::CreateRow(CTrack&) { return nullptr; }

// Compares addresses and never dereferences the row, so it can be called while the row is being
// torn down. A pointer kept here after deletion would be used by the next mouse or timer message.
void CKivMultiTrView::ForgetRow(CAbstractScoreTrack* row)
{
    if (m_pPressedRow == row)
        m_pPressedRow = nullptr;
    if (m_pHoverRow == row)
        m_pHoverRow = nullptr;
    if (m_pEditingRow == row)
        m_pEditingRow = nullptr;
    if (m_pTimerRow == row) {
        m_pTimerRow = nullptr;
        // Without a window there is no timer to stop, but the pointer is still dropped.
        if (m_hWnd)
            KillTimer(kRowTimerId);
    }
}

void CKivMultiTrView::StartRowTimer(CAbstractScoreTrack* row, UINT elapse)
{
    if (!m_hWnd)
        return;
    m_pTimerRow = row;
    // Setting a timer with an id already in use replaces it, so a second row's request takes over
    // and the first row's callback is lost.
    SetTimer(kRowTimerId, elapse);
}

void CKivMultiTrView::OnTimer(UINT_PTR id)
{
    if (id != kRowTimerId) {
        CKivView::OnTimer(id);
        return;
    }
    // A window timer repeats until it is killed, so this is what makes it one-shot.
    KillTimer(kRowTimerId);
    // The pointer is cleared before the callback, so a row that starts a new timer inside
    // OnRowTimer keeps it.
    CAbstractScoreTrack* row = std::exchange(m_pTimerRow, nullptr);
    if (row) {
        SClientCanvas client(this);
        row->OnRowTimer(client.canvas);
    }
}

std::unique_ptr<CDCScoreCanvas> CKivMultiTrView::MakeCanvas(CDC* dc)
{
    return std::make_unique<CDCScoreCanvas>(dc, GetScoreFont(), GetTextFont());
}

CScoreTrackSet& CKivMultiTrView::EnsureRowSet()
{
    // The set is made on first use, which is why other methods test m_pRowSet for null before they
    // touch rows.
    if (!m_pRowSet) {
        m_pRowSet = std::make_unique<CScoreTrackSet>(this);
        m_pRowSet->SetOrigin(GetOrigin());
    }
    return *m_pRowSet;
}

void CKivMultiTrView::SetScoreMargins(int top, int bottom)
{
    m_nScoreTopMargin = top;
    m_nScoreBottomMargin = bottom;
}

void CKivMultiTrView::RaiseScoreMargins(int lineSpacing)
{
    // Margins only grow here. With a line spacing of 8, margins of 5 and 30 become 8 and 30, since
    // 3 * 8 is below 30.
    m_nScoreTopMargin = std::max(m_nScoreTopMargin, lineSpacing);
    m_nScoreBottomMargin = std::max(m_nScoreBottomMargin, 3 * lineSpacing);
}

// ---- Layout ----

BOOL CKivMultiTrView::LayoutBars(CDC* dc, int bars)
{
    const BOOL result = CKivView::LayoutBars(dc, bars);
    // Rows cache what they measured with the score font: a new font is a new layout.
    LOGFONT lf{};
    const int height = m_scoreFont.GetLogFont(&lf) ? int(lf.lfHeight) : 0;
    // The counter moves only when the height differs. A missing font counts as height 0, the
    // initial value, so it causes no relayout at the start.
    if (height != m_nLastScoreFontHeight) {
        m_nLastScoreFontHeight = height;
        ++m_nLayoutCounter;
    }
    return result;
}

CSize CKivMultiTrView::GetLayoutSize(CDC*) const
{
    if (!m_pRowSet)
        return CSize(0, 0);
    int widest = 0;
    for (CAbstractScoreTrack* row : m_pRowSet->GetDisplayedRows())
        widest = std::max(widest, int(row->GetExtent().cx));
    const int client = m_clientRect.Width();
    int width = widest;
    // The division below needs a client width above zero; before the window has a size the widest
    // row is used as it is.
    if (client > 0) {
        // The room past bar 999 is rounded up to whole client widths.
        const long long last = GetBarX(kLastBar);
        // Adds to the last bar's x the widest row in client widths, rounded up, less that x in
        // client widths, rounded down. With a client of 800, a last bar at 10000 and a widest row
        // of 10500 this is 10000 + 800 * (14 - 12) = 11600. The long long arithmetic keeps the
        // product from overflowing.
        width = int(last + (long long)client * ((client + (long long)widest - 1) / client - last / client));
    }
    return CSize(width, m_pRowSet->GetOrigin().y + m_pRowSet->GetTotalHeight());
}

void CKivMultiTrView::GetCaretSpan(CDC*, int& top, int& bottom) const
{
    // Without a current row the arguments are left untouched, so callers must initialise them.
    if (CAbstractScoreTrack* row = m_pRowSet ? m_pRowSet->GetCurrentRow() : nullptr) {
        const CRect rect = row->GetRect();
        top = rect.top;
        bottom = rect.bottom;
    }
}

std::unique_ptr<CCaret> CKivMultiTrView::CreateCaret() { return std::make_unique<CSandwichCaret>(this, 2, true); }

void CKivMultiTrView::ResetScrollSizes()
{
    SetScrollSizes(MM_TEXT, GetLayoutSize(), CSize(0, 0), CSize(GetBarWidth(0), 0));
}

void CKivMultiTrView::OnBarWidthsChanged(int, int)
{
    ResetScrollSizes();
    // Rows are measured through a client context, which needs a window.
    if (m_pRowSet && m_hWnd) {
        SClientCanvas client(this);
        m_pRowSet->RecalcRows(client.canvas);
    }
    RequestLayout();
    Redraw(true);
}

CPoint CKivMultiTrView::GetCaretColumnTop(int spanTop) const
{
    return CPoint(m_pCaret ? m_pCaret->GetTop().x : 0, spanTop);
}

void CKivMultiTrView::UpdateCaretBars()
{
    // Gives null both for a missing caret and for one of another type, which has no bars to set.
    auto* caret = dynamic_cast<CSandwichCaret*>(m_pCaret.get());
    if (!caret || !m_hWnd)
        return;
    // Invalidated here at the old place and again at the end at the new one, so that both get
    // repainted.
    caret->Invalidate();
    int top = 0, bottom = 0;
    GetCaretSpan(nullptr, top, bottom);
    const CPoint at = GetCaretColumnTop(top);
    // The span includes its bottom line: 100 to 149 is 50 high. Without a current row it is 0 to
    // 0, a height of 1.
    caret->SetPosition(at, bottom - top + 1);
    CAbstractScoreTrack* row = m_pRowSet ? m_pRowSet->GetCurrentRow() : nullptr;
    const CSize bars = row ? row->GetLabelExtent() : CSize(0, 0);
    caret->SetBars(bars.cx, bars.cy);
    caret->SetPosition(at, bottom - top + 1);
    caret->Invalidate();
}

void CKivMultiTrView::CancelHoverRow()
{
    CAbstractScoreTrack* hover = m_pHoverRow;
    // Forgotten before the row is called, so nothing reached from LaneCancelMode sees it as the
    // hover row.
    m_pHoverRow = nullptr;
    if (!hover || !m_hWnd)
        return;
    CPoint cursor;
    // No mouse message supplies a point here, so the cursor is read in screen coordinates and
    // converted to client and then layout coordinates.
    GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    SClientCanvas client(this);
    LaneCancelMode(hover, client.canvas, ClientToLayout(cursor));
}

void CKivMultiTrView::BuildLanes()
{
    if (!m_hWnd)
        return;
    CScoreTrackSet& rows = EnsureRowSet();
    // Hover and editing must end before Rebuild, which replaces the rows they point to.
    CancelHoverRow();
    // An open editor is ended while its row surely still exists.
    EndLaneEdit();
    {
        SClientCanvas client(this);
        rows.Rebuild(client.canvas, CScoreTrackSet::BUILD_CONDUCTOR | CScoreTrackSet::BUILD_NOTATION);
    }
    // Has to follow Rebuild, because the sizes are taken from the new rows' extents.
    ResetScrollSizes();
    // The containers lay themselves out again at their own size.
    if (CWnd* parent = GetParent()) {
        CRect client;
        parent->GetClientRect(&client);
        // SendMessage returns after the parent has handled the size, so the caret below is placed
        // in the finished layout.
        parent->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
    }
    UpdateCaretBars();
}

void CKivMultiTrView::RelayoutLanes(CScoreCanvas& dc)
{
    if (!m_pRowSet)
        return;
    // Unlike BuildLanes this keeps the row objects. The selection is cleared before the rows are
    // recalculated.
    m_pRowSet->ClearSelection(dc);
    m_pRowSet->RecalcRows(dc);
}

void CKivMultiTrView::InvalidateLayoutRect(CRect layout, bool erase)
{
    if (!m_hWnd)
        return;
    CRect rect = LayoutRectToClient(layout);
    // With a client 800 wide, -50..900 becomes 0..800, while 900..950 collapses to 800..800, which
    // is empty and invalidates nothing. Top and bottom are not clamped.
    rect.left = std::clamp(int(rect.left), int(m_clientRect.left), int(m_clientRect.right));
    rect.right = std::clamp(int(rect.right), int(m_clientRect.left), int(m_clientRect.right));
    if (!rect.IsRectEmpty())
        InvalidateRect(&rect, erase ? TRUE : FALSE);
}

void CKivMultiTrView::InvalidateLane(CAbstractScoreTrack* row)
{
    if (!row || !m_hWnd)
        return;
    CRect rect = LayoutRectToClient(row->GetRect());
    CRect visible;
    if (visible.IntersectRect(rect, m_clientRect))
        InvalidateRect(&visible, TRUE);
}

int CKivMultiTrView::GetRowFirstTick(CAbstractScoreTrack*)
{
    return XToTick(ClientToLayout(CPoint(0, 0)).x - GetOrigin().x);
}

void CKivMultiTrView::GetLaneLineSpan(const CScoreCanvas& dc, int& left, int& right) const
{
    // While painting, the canvas offset is the negated scroll position: scrolled by 500 with a
    // client 800 wide, the line runs from 500 to 1300.
    left = -dc.GetDrawOffset().x;
    right = left + m_clientRect.Width();
}

// ---- Window life ----

void CKivMultiTrView::OnInitialUpdate()
{
    CKivView::OnInitialUpdate();
    // Set before BuildLanes, since rows use the margins when they are laid out.
    m_nScoreTopMargin = GetMetrics().GetCellHeight() / 4;
    BuildLanes();
    // The context must exist before RebuildSurface, which returns at once without one. That also
    // makes a resize triggered by BuildLanes harmless to the surface.
    m_surface.CreateContext(this);
    RebuildSurface();
}

void CKivMultiTrView::RebuildSurface()
{
    if (!m_surface.HasContext())
        return;
    CRect client;
    GetClientRect(&client);
    // An empty client area keeps the previous bitmap.
    if (client.IsRectEmpty())
        return;
    m_surface.Rebuild(this);
}

void CKivMultiTrView::OnSize(UINT type, int cx, int cy)
{
    if (type != SIZE_MINIMIZED && cx > 0 && cy > 0)
        RebuildSurface();
    CKivView::OnSize(type, cx, cy);
    // Refreshed before GetLayoutSize is called, because that rounds the width with m_clientRect.
    GetClientRect(&m_clientRect);
    if (m_pRowSet)
        SetScrollSizes(MM_TEXT, GetLayoutSize());
    if (type != SIZE_MINIMIZED)
        RequestLayout();
}

void CKivMultiTrView::OnHScroll(UINT code, UINT pos, CWnd* scrollBar)
{
    // An open in-place edit is ended before the rows scroll away beneath it; OnVScroll does the
    // same.
    EndLaneEdit();
    CKivView::OnHScroll(code, pos, scrollBar);
}

void CKivMultiTrView::OnVScroll(UINT code, UINT pos, CWnd* scrollBar)
{
    EndLaneEdit();
    CKivView::OnVScroll(code, pos, scrollBar);
}

// ---- Painting ----

void CKivMultiTrView::CollectLanesToPaint(CScoreCanvas&, const CRect& rect, STickRange& range,
                                          std::vector<CAbstractScoreTrack*>& rows)
{
    // Filled in even when there are no rows, because OnDraw also draws the grid from it.
    range = RectToTickRange(rect, false);
    rows.clear();
    if (!m_pRowSet)
        return;
    for (CAbstractScoreTrack* row : m_pRowSet->GetDisplayedRows()) {
        const CRect r = row->GetRect();
        // The comparison is strict: for a rectangle from 100 to 200, a row at 50..100 merely
        // touches it and is left out.
        if (r.bottom > rect.top && r.top < rect.bottom)
            rows.push_back(row);
    }
}

void CKivMultiTrView::DrawLanes(CScoreCanvas& dc, const STickRange& range, const std::vector<CAbstractScoreTrack*>& rows)
{
    for (CAbstractScoreTrack* row : rows) {
        // The range must be set before Refresh, so that the row draws for this paint and not for
        // the last one.
        row->SetTickRange(range);
        row->Refresh(dc);
    }
}

void CKivMultiTrView::OnDraw(CDC* dc)
{
    CDC* memory = m_surface.GetDC();
    CRect clip;
    if (!memory || dc->GetClipBox(&clip) == NULLREGION || clip.IsRectEmpty())
        return;
    const CPoint scroll = GetScrollPosition();
    CRect area = clip;
    // Turns the clip into layout coordinates, and the offset below turns drawing back. Scrolled by
    // 300, a clip of 100..200 selects layout 400..500, which lands on 100..200 of the bitmap.
    area.OffsetRect(scroll);
    {
        CDrawOffsetScope offset(memory, CPoint(-scroll.x, -scroll.y));
        CDCScoreCanvas canvas(memory, GetScoreFont(), GetTextFont());
        STickRange range;
        std::vector<CAbstractScoreTrack*> rows;
        CollectLanesToPaint(canvas, area, range, rows);
        // OnEraseBkgnd paints nothing, so this fill is what removes the old picture. The order
        // then matters: grid, rows over it, caret on top.
        canvas.FillRect(area, RGB(255, 255, 255));
        DrawGrid(memory, range);
        DrawLanes(canvas, range, rows);
        if (m_pCaret)
            m_pCaret->Draw(memory);
    }
    // Runs after the block has ended the drawing offset, so source and target share client
    // coordinates and only the clip is copied.
    dc->BitBlt(clip.left, clip.top, clip.Width(), clip.Height(), memory, clip.left, clip.top, SRCCOPY);
}

// ---- Update hints ----

void CKivMultiTrView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject)
{
    if (sender == this)
        return;
    CKivDoc* doc = GetKivDoc();
    switch (CHintParam(hint).code) {
    case KIVHINT_BARS:
    case KIVHINT_TRACK_SELECTED:
        // While the player runs the hint is dropped, not queued: the rows stay as they are until a
        // later hint rebuilds them.
        if (doc && !doc->IsBusy(CKivDoc::BUSY_PLAYING)) {
            BuildLanes();
            Redraw(false);
        }
        break;
    case KIVHINT_TRACK_NAME: Invalidate(TRUE); break;
    case KIVHINT_SCORE_HEIGHTS:
        // A null or different hint object yields null, and the hint is then ignored.
        if (auto* heights = dynamic_cast<CUpdateHintResizeScoreHeight*>(hintObject)) {
            // The caret is hidden while the rows move and shown again once they are restacked.
            if (m_pCaret)
                m_pCaret->Hide();
            SetScoreMargins(heights->top, heights->bottom);
            if (m_pRowSet && m_hWnd) {
                SClientCanvas client(this);
                m_pRowSet->Layout(client.canvas);
            }
            RequestLayout();
            if (m_pCaret)
                m_pCaret->Show();
            // The tick stays the same, but it is set again because the new margins can change the
            // row span the caret covers.
            SetCaretTick(GetCaretTick());
            Redraw(true);
        }
        break;
    case KIVHINT_BEFORE_EDIT_REQUEST:
        if (m_pRowSet)
            m_pRowSet->NotifyRows();
        break;
    default: break;
    }
}
