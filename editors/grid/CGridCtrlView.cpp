// The grid's geometry (which cells lie where at the scroll positions), its scroll bars and
// scrolling, painting, one-cell repainting and fitting rows and columns to their contents.
#include "CGridCtrl.h"

#include "CClientDC.h"
#include "CGridCellBase.h"
#include "CGridDefaultCell.h"
#include "CPaintDC.h"
#include "SystemMetrics.h"

#include <algorithm>

namespace {

// Scroll positions and sizes are pixels; sums of a million rows stay well inside int.
int ToInt(std::int64_t v) { return int(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)); }

}  // namespace

// --- geometry ---------------------------------------------------------------------------------

SCellId CGridCtrl::GetTopLeftScrollCell(BOOL recalculate) const
{
    // A row of -1 marks the cached cell as stale. Code here that moves a scroll position or resets
    // the bars sets it, and a new path that does so must too, or the geometry built on this cell
    // keeps the old position.
    if (m_idTopLeftCell.row >= 0 && !recalculate)
        return m_idTopLeftCell;
    // The first data row (column) whose edge lies at or past the scroll position.
    auto first = [](const CGridAxis& axis, int fixed, int pos) {
        // With no data rows (columns) this gives the count itself, one past the last index, so
        // callers must be ready for a cell that is not valid.
        if (pos <= 0 || fixed >= axis.Count())
            return fixed;
        // The scroll position counts from the end of the fixed part, the axis from its very start,
        // hence the sum. With one fixed row and rows 20 high, position 25 becomes 45, and the next
        // edge is row 3 at 60. The minimum keeps the result on a real row when the position lies
        // past the last edge.
        return std::min(axis.FirstAtOrAfter(axis.Before(fixed) + pos), axis.Count() - 1);
    };
    m_idTopLeftCell = SCellId(first(m_rows, m_nFixedRows, GetScrollPos(SB_VERT)), first(m_cols, m_nFixedCols, GetScrollPos(SB_HORZ)));
    return m_idTopLeftCell;
}

// Gives the data cells on show, fixed ones not counted, from the first scrolled cell to the last
// one at least partly inside the client area. Without data rows minRow is the row count and maxRow
// one less, so loops over the range do nothing. The optional rect receives the area covered by
// headers and visible cells together, cut to the client area.
SCellRange CGridCtrl::GetVisibleRange(RECT* rect, BOOL recalculate) const
{
    CRect client;
    GetClientRect(&client);
    const SCellId topLeft = GetTopLeftScrollCell(recalculate);
    // The last entry counted before the running size reaches the client's extent.
    auto last = [](const CGridAxis& axis, int from, int fixedExtent, int extent) {
        if (from >= axis.Count())
            return axis.Count() - 1;
        // The client's far edge in axis coordinates. With rows 20 high, from = 3, a fixed extent
        // of 20 and a client of 100, it is 60 + 100 - 20 = 140; row 7 starts there, so row 6 is
        // the last. A client of 105 gives 145, and the partly shown row 7 counts too.
        const std::int64_t target = axis.Before(from) + extent - fixedExtent;
        if (axis.Total() < target)
            return axis.Count() - 1;
        // A client smaller than the headers puts the target before the first cell; the maximum
        // then still returns that cell rather than one ahead of it.
        return std::max(from, axis.FirstAtOrAfter(target) - 1);
    };
    const int fixedW = GetFixedColumnWidth(), fixedH = GetFixedRowHeight();
    const SCellRange range(topLeft.row, topLeft.col, last(m_rows, topLeft.row, fixedH, client.Height()),
                           last(m_cols, topLeft.col, fixedW, client.Width()));
    if (rect) {
        const std::int64_t right = fixedW + m_cols.Sum(topLeft.col, range.maxCol + 1);
        const std::int64_t bottom = fixedH + m_rows.Sum(topLeft.row, range.maxRow + 1);
        *rect = CRect(0, 0, ToInt(std::min<std::int64_t>(client.right, right)), ToInt(std::min<std::int64_t>(client.bottom, bottom)));
    }
    return range;
}

// Fails for a data cell scrolled off above or to the left, but not for one beyond the right or
// bottom edge: that one gets an origin outside the client area, which IsCellVisible tests for.
BOOL CGridCtrl::GetCellOrigin(int row, int col, POINT* origin) const
{
    if (!IsValid(row, col) || !origin)
        return FALSE;
    const SCellId topLeft = GetTopLeftScrollCell();
    if ((col >= m_nFixedCols && col < topLeft.col) || (row >= m_nFixedRows && row < topLeft.row))
        return FALSE;
    origin->x = ToInt(col < m_nFixedCols ? m_cols.Before(col) : GetFixedColumnWidth() + m_cols.Sum(topLeft.col, col));
    origin->y = ToInt(row < m_nFixedRows ? m_rows.Before(row) : GetFixedRowHeight() + m_rows.Sum(topLeft.row, row));
    return TRUE;
}

// The right and bottom are the cell's last pixels, not one past them as Windows rectangles usually
// have it. Code that hands the result to InvalidateRect must add one to both.
BOOL CGridCtrl::GetCellRect(int row, int col, RECT* rect) const
{
    CPoint origin;
    if (!rect || !GetCellOrigin(row, col, &origin))
        return FALSE;
    *rect = CRect(origin.x, origin.y, origin.x + GetColumnWidth(col) - 1, origin.y + GetRowHeight(row) - 1);
    return TRUE;
}

BOOL CGridCtrl::GetRangeRect(const SCellRange& range, RECT* rect) const
{
    if (!rect || !IsValid(range))
        return FALSE;
    const SCellRange visible = GetVisibleRange();
    // Fixed rows and columns do not scroll, so a start among them stands, while a start among the
    // data cells moves up to the first visible one. Without this GetCellRect would fail for a
    // start that is scrolled off.
    const int minRow = range.minRow < m_nFixedRows ? range.minRow : std::max(range.minRow, visible.minRow);
    const int minCol = range.minCol < m_nFixedCols ? range.minCol : std::max(range.minCol, visible.minCol);
    const int maxRow = std::min(range.maxRow, visible.maxRow), maxCol = std::min(range.maxCol, visible.maxCol);
    CRect first, last;
    if (minRow > maxRow || minCol > maxCol || !GetCellRect(minRow, minCol, &first) || !GetCellRect(maxRow, maxCol, &last))
        return FALSE;
    *rect = CRect(first.left, first.top, last.right, last.bottom);
    return TRUE;
}

// The two axes are looked up separately, so a point beside the last column can give a valid row
// with a column of -1. Callers need to check both parts.
SCellId CGridCtrl::HitTestCell(CPoint point, BOOL allowFixed) const
{
    const SCellId topLeft = GetTopLeftScrollCell();
    if (!allowFixed && !IsValid(topLeft))
        return SCellId();
    auto hit = [allowFixed](const CGridAxis& axis, int fixed, int from, int at) {
        if (at < 0)
            return -1;
        const std::int64_t fixedExtent = axis.Before(fixed);
        if (at < fixedExtent)
            return allowFixed ? axis.IndexAt(at) : -1;
        // Turns a client position into an axis position by swapping the fixed extent for the
        // scrolled-off one. With a fixed extent of 20 and row 3 first, starting at 60, a point at
        // 30 becomes 70 and hits row 3.
        const int index = axis.IndexAt(at - fixedExtent + axis.Before(from));
        return index < axis.Count() ? index : -1;
    };
    const int col = hit(m_cols, m_nFixedCols, topLeft.col, point.x);
    const int row = hit(m_rows, m_nFixedRows, topLeft.row, point.y);
    return SCellId(row, col);
}

// One pixel inside the client area is enough, so a cell cut off by the right or bottom edge counts
// as visible.
BOOL CGridCtrl::IsCellVisible(int row, int col) const
{
    if (!m_hWnd)
        return FALSE;
    CPoint origin;
    if (!GetCellOrigin(row, col, &origin))
        return FALSE;
    CRect client;
    GetClientRect(&client);
    return origin.x < client.right && origin.y < client.bottom;
}

// Columns move by line messages, one for each shown column to pass, while rows jump to the new
// position in one step. Partly shown cells count as visible and cause no scrolling.
void CGridCtrl::ScrollCellIntoView(int row, int col)
{
    if (!IsValid(row, col))
        return;
    const SCellRange visible = GetVisibleRange();
    if (col >= m_nFixedCols) {
        // SendMessage returns after the scroll is done, so the steps follow one another. Hidden
        // columns are left out because a line step already passes over them.
        for (int c = visible.maxCol + 1; c <= col; ++c)
            if (GetColumnWidth(c) > 0)
                SendMessage(WM_HSCROLL, SB_LINERIGHT);
        for (int c = col; c < visible.minCol; ++c)
            if (GetColumnWidth(c) > 0)
                SendMessage(WM_HSCROLL, SB_LINELEFT);
    }
    // A row below the view is aimed at the top of it: from position 0 with row 1 first and rows 20
    // high, row 50 asks for 49 * 20 = 980. A row above the view also becomes the first one.
    if (row >= m_nFixedRows && (row > visible.maxRow || row < visible.minRow)) {
        std::int64_t pos = GetScrollPos(SB_VERT);
        if (row > visible.maxRow)
            pos += m_rows.Sum(visible.minRow, row);
        else
            pos = std::max<std::int64_t>(0, pos - m_rows.Sum(row, visible.minRow));
        SetScrollPos(SB_VERT, ToInt(pos));
        m_idTopLeftCell.row = -1;
        Refresh();
    }
}

// --- scroll bars and scrolling ----------------------------------------------------------------

void CGridCtrl::ShowScrollBarTracked(int bar, BOOL show)
{
    const int flag = bar == SB_HORZ ? 1 : bar == SB_VERT ? 2 : 3;
    // Bit 1 stands for the horizontal bar and bit 2 for the vertical one. ResetScrollBars adds the
    // bars' sizes back to the client area by these bits, so bars must be shown and hidden through
    // this method.
    m_nBarState = show ? (m_nBarState | flag) : (m_nBarState & ~flag);
    ShowScrollBar(UINT(bar), show);
}

// Decides afresh which bars are needed and sets their ranges. It must run after a change to the
// sizes of rows, columns or the window, since the maxima that ScrollBy relies on are set here.
void CGridCtrl::ResetScrollBars()
{
    if (!m_bAllowDraw || !m_hWnd)
        return;
    m_idTopLeftCell.row = -1;
    CRect area;
    GetClientRect(&area);
    if (area.IsRectEmpty())
        return;
    // The whole area, as if no bar were shown.
    if (m_nBarState & 2)
        area.right += GetSystemMetrics(SM_CXVSCROLL);
    if (m_nBarState & 1)
        area.bottom += GetSystemMetrics(SM_CYHSCROLL);
    const int fixedW = GetFixedColumnWidth(), fixedH = GetFixedRowHeight();
    if (fixedW >= area.Width() || fixedH >= area.Height()) {
        // The headers fill it: no data cell can be scrolled into view.
        ShowScrollBarTracked(SB_BOTH, FALSE);
        m_nVScrollMax = m_nHScrollMax = 0;
        return;
    }
    const std::int64_t dataH = m_rows.Total() - fixedH, dataW = m_cols.Total() - fixedW;
    // The vertical bar is decided first because it narrows the width the columns are then measured
    // against. Once the horizontal bar has forced the vertical one as well, both are shown and no
    // further round is needed.
    bool vertical = area.Height() - fixedH < dataH;
    if (vertical)
        area.right -= GetSystemMetrics(SM_CXVSCROLL);
    const bool horizontal = area.Width() - fixedW < dataW;
    if (horizontal) {
        area.bottom -= GetSystemMetrics(SM_CYHSCROLL);
        // The horizontal bar may take the height the rows needed: then they need the other bar.
        if (!vertical && area.Height() - fixedH < dataH) {
            vertical = true;
            area.right -= GetSystemMetrics(SM_CXVSCROLL);
        }
    }
    // The range runs from 0 to the maximum inclusive, hence the minus one. Windows stops the thumb
    // at maximum - page + 1: with 1000 pixels of data and a page of 300 that is 999 - 300 + 1 =
    // 700, where the last row ends at the bottom edge.
    m_nVScrollMax = vertical ? ToInt(dataH - 1) : 0;
    m_nHScrollMax = horizontal ? ToInt(dataW - 1) : 0;
    ShowScrollBarTracked(SB_VERT, vertical);
    ShowScrollBarTracked(SB_HORZ, horizontal);

    SCROLLINFO info;
    info.fMask = SIF_PAGE | SIF_RANGE;
    info.nMin = 0;
    info.nMax = m_nHScrollMax;
    info.nPage = m_nHScrollMax > 0 ? UINT(area.Width() - fixedW) : 0;
    SetScrollInfo(SB_HORZ, &info, FALSE);
    // Added after the horizontal call, so it applies to the vertical bar alone.
    info.fMask |= SIF_DISABLENOSCROLL;
    info.nMax = m_nVScrollMax;
    info.nPage = m_nVScrollMax > 0 ? UINT(area.Height() - fixedH) : 0;
    SetScrollInfo(SB_VERT, &info, FALSE);
    // Dropped a second time because a smaller range can pull the scroll position back, and the
    // cell may have been cached again since the start of the method.
    m_idTopLeftCell.row = -1;
}

// Expects the scroll position to be set already and topLeftBefore to have been read before that,
// since the cache is dropped here and the new first cell worked out from the new position.
void CGridCtrl::ScrollContents(int bar, const SCellId& topLeftBefore)
{
    m_idTopLeftCell.row = -1;
    const SCellId topLeft = GetTopLeftScrollCell();
    if (!m_bAllowDraw || !m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    // The part that scrolls: below the fixed rows, or right of the fixed columns. Its picture
    // moves by the distance between the old and new first cells; only what it uncovers is painted.
    CRect area = client;
    std::int64_t shift;
    if (bar == SB_VERT) {
        area.top = std::min<LONG>(GetFixedRowHeight(), client.bottom);
        // The distance is summed over the rows between the two first cells, not taken from the
        // scroll positions, because cells are drawn from a whole row's edge. Going from row 3 to
        // row 5 at 20 pixels each gives 40, turned into -40 so that the picture moves up.
        shift = m_rows.Sum(std::min(topLeft.row, topLeftBefore.row), std::max(topLeft.row, topLeftBefore.row));
        if (topLeft.row > topLeftBefore.row)
            shift = -shift;
    } else {
        area.left = std::min<LONG>(GetFixedColumnWidth(), client.right);
        shift = m_cols.Sum(std::min(topLeft.col, topLeftBefore.col), std::max(topLeft.col, topLeftBefore.col));
        if (topLeft.col > topLeftBefore.col)
            shift = -shift;
    }
    // The position can change without reaching another row or column; the picture is then the same
    // and nothing needs painting.
    if (shift == 0)
        return;
    const int extent = bar == SB_VERT ? area.Height() : area.Width();
    // Nothing of the old picture would remain, so the whole part is repainted. This also bounds
    // the shift before it is cast to int below.
    if (std::abs(shift) >= extent) {
        InvalidateRect(&area, FALSE);
        return;
    }
    if (bar == SB_VERT)
        ScrollWindow(0, int(shift), &area, &area);
    else
        ScrollWindow(int(shift), 0, &area, &area);
}

// Works out a target position from the scroll code, sets it and passes the first cell from before
// the move to ScrollContents. Line steps go by the size of a row or column, page steps by the
// client area less the headers.
void CGridCtrl::ScrollBy(int bar, UINT code)
{
    const bool vertical = bar == SB_VERT;
    const CGridAxis& axis = vertical ? m_rows : m_cols;
    const int fixed = vertical ? m_nFixedRows : m_nFixedCols;
    const int maximum = vertical ? m_nVScrollMax : m_nHScrollMax;
    CRect client;
    GetClientRect(&client);
    const int page = vertical ? client.Height() - GetFixedRowHeight() : client.Width() - GetFixedColumnWidth();
    const SCellId topLeftCell = GetTopLeftScrollCell();
    const int topLeft = vertical ? topLeftCell.row : topLeftCell.col;
    const int pos = GetScrollPos(bar);
    int target = pos;
    switch (code) {
    case SB_LINEUP:
        if (pos >= 1 && topLeft > fixed) {
            // Hidden rows have no size, so stepping back to one would leave the position
            // unchanged. A result below zero means no shown one precedes, and the position stays.
            const int previous = axis.PreviousShown(topLeft, fixed);
            target = std::max(0, pos - (previous >= 0 ? axis.Size(previous) : 0));
        }
        break;
    case SB_LINEDOWN:
        if (pos < maximum && topLeft < axis.Count()) {
            // The first cell may be hidden and share its edge with the next shown one. Looking up
            // the index at that edge finds the shown one, whose size moves the view; the hidden
            // one would add 0.
            const int shown = axis.IndexAt(axis.Before(topLeft));
            if (shown < axis.Count())
                target = pos + axis.Size(shown);
        }
        break;
    case SB_PAGEUP:
        if (pos >= 1)
            target = std::max(0, pos - page);
        break;
    case SB_PAGEDOWN:
        if (pos < maximum)
            target = std::min(maximum, pos + page);
        break;
    case SB_TOP:
        if (pos >= 1)
            target = 0;
        break;
    case SB_BOTTOM:
        if (pos < maximum)
            target = maximum;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        // The position carried in the scroll message itself has 16 bits; asking for the track
        // position gives the full 32, which long grids need.
        SCROLLINFO info;
        GetScrollInfo(bar, &info, SIF_TRACKPOS);
        target = info.nTrackPos;
        break;
    }
    default: return;  // SB_ENDSCROLL and the like
    }
    if (target == pos)
        return;
    SetScrollPos(bar, target);
    // The position is read back because Windows keeps it within the bar's range: at the end of the
    // range a new target can leave it where it was.
    if (GetScrollPos(bar) != pos)
        ScrollContents(bar, topLeftCell);
}

// Editing ends before the cells move, and it does so even for codes that ScrollBy then ignores.
void CGridCtrl::OnVScroll(UINT code, UINT, CWnd*)
{
    EndEditing();
    ScrollBy(SB_VERT, code);
}

void CGridCtrl::OnHScroll(UINT code, UINT, CWnd*)
{
    EndEditing();
    ScrollBy(SB_HORZ, code);
}

BOOL CGridCtrl::OnMouseWheel(UINT flags, short delta, CPoint screenPoint)
{
    // Deltas below a notch (touchpads) add up until they make a line; a change of direction
    // starts afresh.
    if ((delta > 0 && m_nWheelRemainder < 0) || (delta < 0 && m_nWheelRemainder > 0))
        m_nWheelRemainder = 0;
    const bool pages = m_nWheelLines == -1;
    // With 3 lines a notch, a delta of 50 adds 150: one step is taken and 30 stays for the next
    // event. Division truncates toward zero, so -150 likewise gives one step down and leaves -30.
    m_nWheelRemainder += pages ? delta : delta * m_nWheelLines;
    const int steps = m_nWheelRemainder / WHEEL_DELTA;
    m_nWheelRemainder -= steps * WHEEL_DELTA;
    const UINT up = pages ? SB_PAGEUP : SB_LINEUP, down = pages ? SB_PAGEDOWN : SB_LINEDOWN;
    for (int i = 0; i < std::abs(steps); ++i)
        PostMessage(WM_VSCROLL, steps > 0 ? up : down);
    return CWnd::OnMouseWheel(flags, delta, screenPoint);
}

void CGridCtrl::OnSize(UINT type, int cx, int cy)
{
    static bool resizing = false;  // showing a bar sends WM_SIZE again
    // The nested call can be dropped because ResetScrollBars in the outer one reckons with the
    // area as if no bar were shown and settles both bars itself.
    if (resizing || !m_hWnd)
        return;
    resizing = true;
    EndEditing();
    CWnd::OnSize(type, cx, cy);
    ResetScrollBars();
    resizing = false;
}

// --- painting ---------------------------------------------------------------------------------

void CGridCtrl::Refresh()
{
    if (m_bAllowDraw && m_hWnd)
        Invalidate(FALSE);
}

void CGridCtrl::InvalidateCell(int row, int col)
{
    CRect r;
    // A cell that is scrolled off has no rectangle and is passed over, so callers need not check
    // for visibility first.
    if (m_bAllowDraw && m_hWnd && GetCellRect(row, col, &r)) {
        r.right++;
        r.bottom++;
        InvalidateRect(&r, FALSE);
    }
}

void CGridCtrl::InvalidateRange(const SCellRange& range)
{
    CRect r;
    if (m_bAllowDraw && m_hWnd && GetRangeRect(range, &r)) {
        r.right++;
        r.bottom++;
        InvalidateRect(&r, FALSE);
    }
}

void CGridCtrl::OnPaint()
{
    CPaintDC dc(this);
    DrawGrid(&dc);
}

// Paints backgrounds and cells and leaves in the layout the spans of the data rows and columns
// that DrawGrid rules its lines along. A false return comes before the cache hint is sent, so
// DrawGrid then has none to take back.
bool CGridCtrl::PaintCells(CDC* dc, SPaintLayout& layout)
{
    CRect& clip = layout.clip;
    if (!m_bAllowDraw || !dc || dc->GetClipBox(&clip) == RGN_ERROR || clip.IsRectEmpty())
        return false;
    GetClientRect(&layout.client);
    const int fixedW = GetFixedColumnWidth(), fixedH = GetFixedRowHeight();
    CRect& cells = layout.cells;
    const SCellRange visible = GetVisibleRange(&cells);

    auto fill = [&](CRect r, COLORREF colour) {
        if (r.IntersectRect(r, clip))
            dc->FillSolidRect(&r, colour);
    };
    // The four cell areas get their default backgrounds before the cells are drawn, as the cells
    // are told below not to erase. The two leftover strips do not overlap: the right one takes the
    // full height, the bottom one ends where the cells do.
    fill(CRect(0, 0, fixedW, fixedH), GetDefaultCell(TRUE, TRUE)->GetBackColour());
    fill(CRect(0, fixedH, fixedW, cells.bottom), GetDefaultCell(FALSE, TRUE)->GetBackColour());
    fill(CRect(fixedW, 0, cells.right, fixedH), GetDefaultCell(TRUE, FALSE)->GetBackColour());
    fill(CRect(fixedW, fixedH, cells.right, cells.bottom), GetDefaultCell(FALSE, FALSE)->GetBackColour());
    fill(CRect(cells.right, 0, layout.client.right, layout.client.bottom), m_crGridBkColour);
    fill(CRect(0, cells.bottom, cells.right, layout.client.bottom), m_crGridBkColour);

    // The hint goes out before the first GetCell, so the owner can get the visible range ready in
    // one go.
    if (m_bCallbackMode)
        SendCacheHint(visible);
    // The rows and columns to draw, each with its place; those outside the clip are passed over.
    auto spans = [](const CGridAxis& axis, int begin, int end, int at, int clipFrom, int clipTo) {
        std::vector<SPaintSpan> out;
        // With rows 20 high starting at 20 and a clip from 50 to 90, the row at 20 is skipped,
        // those at 40, 60 and 80 are kept, and the loop ends at 100. Sizes are added up even for
        // skipped rows, or later places would be wrong.
        for (int i = begin; i < end && at < clipTo; ++i) {
            const int size = axis.Size(i);
            if (size > 0 && at + size > clipFrom)
                out.push_back({i, at, size});
            at += size;
        }
        return out;
    };
    const std::vector<SPaintSpan> fixedRows = spans(m_rows, 0, m_nFixedRows, 0, clip.top, clip.bottom);
    const std::vector<SPaintSpan> fixedCols = spans(m_cols, 0, m_nFixedCols, 0, clip.left, clip.right);
    layout.rows = visible.minRow < GetRowCount() ? spans(m_rows, visible.minRow, visible.maxRow + 1, fixedH, clip.top, clip.bottom)
                                                 : std::vector<SPaintSpan>{};
    layout.cols = visible.minCol < GetColumnCount() ? spans(m_cols, visible.minCol, visible.maxCol + 1, fixedW, clip.left, clip.right)
                                                    : std::vector<SPaintSpan>{};
    auto draw = [&](const std::vector<SPaintSpan>& rs, const std::vector<SPaintSpan>& cs) {
        for (const SPaintSpan& r : rs)
            for (const SPaintSpan& c : cs)
                if (CGridCellBase* cell = GetCell(r.index, c.index))
                    cell->Draw(dc, r.index, c.index, CRect(c.at, r.at, c.at + c.size - 1, r.at + r.size - 1), FALSE);
    };
    draw(fixedRows, fixedCols);
    draw(layout.rows, fixedCols);
    draw(fixedRows, layout.cols);
    draw(layout.rows, layout.cols);
    return true;
}

void CGridCtrl::DrawGrid(CDC* dc)
{
    SPaintLayout layout;
    if (!PaintCells(dc, layout))
        return;
    const int fixedW = GetFixedColumnWidth(), fixedH = GetFixedRowHeight();
    CPen pen;
    pen.CreatePen(PS_SOLID, 0, m_crGridLineColour);
    CPen* oldPen = dc->SelectObject(&pen);
    // Of m_nGridLines, 1 draws the horizontal lines, 2 the vertical ones and 3 both. They run
    // along the last pixel of the data cells, after the cells are drawn, so a cell cannot cover
    // them.
    if (m_nGridLines == 2 || m_nGridLines == 3)
        for (const SPaintSpan& c : layout.cols) {
            dc->MoveTo(c.at + c.size - 1, fixedH);
            dc->LineTo(c.at + c.size - 1, layout.cells.bottom);
        }
    if (m_nGridLines == 1 || m_nGridLines == 3)
        for (const SPaintSpan& r : layout.rows) {
            dc->MoveTo(fixedW, r.at + r.size - 1);
            dc->LineTo(layout.cells.right, r.at + r.size - 1);
        }
    // The old pen goes back first, since a pen still selected into a device context cannot be
    // deleted properly when the local one goes out of scope.
    dc->SelectObject(oldPen);
    if (m_bCallbackMode)
        SendCacheHint(SCellRange());
}

// Draws one cell at once, without waiting for WM_PAINT. A caller drawing several cells can pass
// its own device context; otherwise one is made here and released on return.
BOOL CGridCtrl::RedrawCell(int row, int col, CDC* dc)
{
    CRect rect;
    if (!m_bAllowDraw || !IsCellVisible(row, col) || !GetCellRect(row, col, &rect))
        return FALSE;
    std::unique_ptr<CClientDC> own;
    if (!dc) {
        own = std::make_unique<CClientDC>(this);
        dc = own.get();
    }
    CGridCellBase* cell = GetCell(row, col);
    if (!cell)
        return FALSE;
    // DrawGrid rules no lines in the headers, so there are none to restore.
    if (row < m_nFixedRows || col < m_nFixedCols)
        return cell->Draw(dc, row, col, rect, TRUE);
    const BOOL drawn = cell->Draw(dc, row, col, rect, TRUE);
    // Erasing painted over the lines along the cell's right and bottom edges: draw them again.
    CRect cells;
    GetVisibleRange(&cells);
    CPen pen;
    pen.CreatePen(PS_SOLID, 0, m_crGridLineColour);
    CPen* oldPen = dc->SelectObject(&pen);
    if (m_nGridLines == 1 || m_nGridLines == 3) {
        dc->MoveTo(GetFixedColumnWidth(), rect.bottom);
        dc->LineTo(cells.right, rect.bottom);
    }
    if (m_nGridLines == 2 || m_nGridLines == 3) {
        dc->MoveTo(rect.right, rect.top);
        // LineTo leaves out its end point, hence the one added to reach the bottom pixel.
        dc->LineTo(rect.right, rect.bottom + 1);
        dc->MoveTo(cells.right - 1, rect.top);
        dc->LineTo(cells.right - 1, rect.bottom + 1);
    }
    dc->SelectObject(oldPen);
    return drawn;
}

BOOL CGridCtrl::RedrawRow(int row)
{
    if (!m_hWnd)
        return FALSE;
    CClientDC dc(this);
    BOOL all = TRUE;
    // RedrawCell stands first in the condition, so a cell that fails does not stop the rest of the
    // row. The result is TRUE only if every column's cell was drawn; a column outside the view
    // makes it FALSE.
    for (int c = 0; c < GetColumnCount(); ++c)
        all = RedrawCell(row, c, &dc) && all;
    return all;
}

// --- fitting to the contents ------------------------------------------------------------------

BOOL CGridCtrl::AutoSizeColumn(int col, int style, BOOL reset)
{
    if (col < 0 || col >= GetColumnCount() || GetColumnWidth(col) == 0)
        return FALSE;
    CDC dc;
    if (!dc.CreateCompatibleDC(nullptr))
        return FALSE;
    if (style == 0)
        style = m_nAutoSizeColumnStyle;
    // Bit 1 of the style measures the fixed rows, bit 2 the data rows. With 1 fixed row out of 10,
    // style 1 covers row 0, style 2 rows 1 to 9 and style 3 the lot.
    const int first = (style & 1) ? 0 : m_nFixedRows;
    const int end = (style & 2) ? GetRowCount() : m_nFixedRows;
    if (m_bCallbackMode)
        SendCacheHint(SCellRange(first, col, end - 1, col));
    int width = 0;
    for (int r = first; r < end; ++r)
        if (CGridCellBase* cell = GetCell(r, col))
            width = std::max(width, int(cell->GetCellExtent(&dc).cx));
    if (m_bCallbackMode)
        SendCacheHint(SCellRange());
    // The widest cell sets the width, which may shrink the column as well as widen it. If reset is
    // FALSE the bars keep their old ranges until ResetScrollBars is called, which lets a caller
    // fit several columns and reset once.
    m_cols.Set(col, width);
    if (reset)
        ResetScrollBars();
    return TRUE;
}

// Fits the height to the tallest cell over the whole row, headers included. A hidden row, of
// height 0, is refused and so stays hidden.
BOOL CGridCtrl::AutoSizeRow(int row, BOOL reset)
{
    if (row < 0 || row >= GetRowCount() || GetRowHeight(row) == 0)
        return FALSE;
    CDC dc;
    if (!dc.CreateCompatibleDC(nullptr))
        return FALSE;
    if (m_bCallbackMode)
        SendCacheHint(SCellRange(row, 0, row, GetColumnCount() - 1));
    int height = 0;
    for (int c = 0; c < GetColumnCount(); ++c)
        if (CGridCellBase* cell = GetCell(row, c))
            height = std::max(height, int(cell->GetCellExtent(&dc).cy));
    if (m_bCallbackMode)
        SendCacheHint(SCellRange());
    m_rows.Set(row, height);
    if (reset)
        ResetScrollBars();
    return TRUE;
}

void CGridCtrl::StretchLastColumn(BOOL redraw)
{
    int last = GetColumnCount() - 1;
    // Hidden columns at the end are passed over, as giving one the spare width would bring it into
    // view.
    while (last >= 0 && GetColumnWidth(last) == 0)
        --last;
    if (last <= 0)
        return;
    ShowScrollBarTracked(SB_HORZ, FALSE);
    CRect client;
    GetClientRect(&client);
    // The column only ever grows here: with a client of 500, a total of 420 and a last column of
    // 80, it becomes 80 + 500 - 420 = 160. If the columns already fill the width, ResetScrollBars
    // below brings the horizontal bar back where it is needed.
    if (client.Width() > GetTotalWidth()) {
        m_cols.Set(last, GetColumnWidth(last) + client.Width() - GetTotalWidth());
        if (redraw)
            Refresh();
    }
    ResetScrollBars();
}
