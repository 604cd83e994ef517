// The grid's mouse and keyboard: focus moves, selections, resizing rows and columns, header
// clicks, drag scrolling, and the keys and clicks that open the in-place editor.
#include "CGridCtrl.h"

#include "CClientDC.h"
#include "CGridCellBase.h"
#include "Cursor.h"
#include "KeyState.h"

#include <algorithm>

namespace {

constexpr UINT_PTR kDragScrollTimer = 513;

// The high bit of GetKeyState tells that the key is down; the low bit is only the toggle state.
bool Held(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// The virtual keys from VK_PRIOR to VK_DOWN are contiguous: Page Up, Page Down, End, Home and the
// four arrows. Tab lies outside the range.
bool IsNavigationKey(UINT vk) { return vk >= VK_PRIOR && vk <= VK_DOWN; }

}  // namespace

// Turns a client point into an offset from the cell's top left corner: with the origin at (120,
// 40), the point (130, 45) gives (10, 5). A cell without an origin gives (0, 0).
CPoint CGridCtrl::RelativeToCell(const SCellId& cell, CPoint point) const
{
    CPoint origin;
    if (!GetCellOrigin(cell.row, cell.col, &origin))
        return CPoint(0, 0);
    return CPoint(point.x - origin.x, point.y - origin.y);
}

// --- keys -------------------------------------------------------------------------------------

void CGridCtrl::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    if (!IsValid(m_idCurrentCell)) {
        CWnd::OnKeyDown(vk, repeat, flags);
        return;
    }
    const bool ctrl = Held(VK_CONTROL), shift = Held(VK_SHIFT);
    if (vk == 'A' && ctrl) {
        SelectAll();
        CWnd::OnKeyDown(vk, repeat, flags);
        return;
    }
    const SCellId focus = m_idCurrentCell;
    // A key that finds nowhere to go leaves next equal to focus, and the whole move below is
    // skipped.
    SCellId next = focus;
    bool hScrolled = false, vScrolled = false, wrapped = false;
    const int lastRow = GetRowCount() - 1, lastCol = GetColumnCount() - 1;
    switch (vk) {
    case VK_DELETE: ReplaceCellText(focus.row, focus.col, ""); break;
    case VK_DOWN:
        // NextShown gives a negative index when no shown row follows, so the focus stays where it
        // is.
        if (const int r = m_rows.NextShown(focus.row); r >= 0)
            next.row = r;
        break;
    case VK_UP:
        // The lower bound m_nFixedRows keeps the focus from climbing into the header rows.
        if (const int r = m_rows.PreviousShown(focus.row, m_nFixedRows); r >= 0)
            next.row = r;
        break;
    case VK_RIGHT:
        if (const int c = m_cols.NextShown(focus.col); c >= 0)
            next.col = c;
        break;
    case VK_LEFT:
        if (const int c = m_cols.PreviousShown(focus.col, m_nFixedCols); c >= 0)
            next.col = c;
        break;
    case VK_TAB:
        if (!shift) {
            if (const int c = m_cols.NextShown(focus.col); c >= 0) {
                next.col = c;
            } else if (const int r = m_rows.NextShown(focus.row); r >= 0) {
                // Past the last shown column Tab goes on in the next shown row. The wrapped flag
                // makes the scrolling below move vertically and send the horizontal bar back to
                // its end.
                next = SCellId(r, m_nFixedCols);
                wrapped = true;
            } else {
                CWnd::OnKeyDown(vk, repeat, flags);  // the last cell: the dialog may take Tab
            }
        } else {
            if (const int c = m_cols.PreviousShown(focus.col, m_nFixedCols); c >= 0) {
                next.col = c;
            } else if (const int r = m_rows.PreviousShown(focus.row, m_nFixedRows); r >= 0) {
                next = SCellId(r, lastCol);
                wrapped = true;
            } else {
                CWnd::OnKeyDown(vk, repeat, flags);
            }
        }
        break;
    case VK_NEXT:
    case VK_PRIOR: {
        // The distance of a page is read off the scrolling itself. If the top row goes from 10 to
        // 25, a focus in row 12 moves to 27. If nothing scrolled, the view is already at its end
        // and the focus jumps to the last or the first data row.
        const int before = GetTopLeftScrollCell().row;
        SendMessage(WM_VSCROLL, vk == VK_NEXT ? SB_PAGEDOWN : SB_PAGEUP);
        const int moved = GetTopLeftScrollCell().row - before;
        if (vk == VK_NEXT)
            next.row = moved ? std::min(focus.row + moved, lastRow) : lastRow;
        else
            next.row = moved ? std::max(focus.row + moved, m_nFixedRows) : m_nFixedRows;
        vScrolled = true;
        break;
    }
    case VK_HOME:
    case VK_END: {
        const bool home = vk == VK_HOME;
        if (ctrl) {
            SendMessage(WM_VSCROLL, home ? SB_TOP : SB_BOTTOM);
            next.row = home ? m_nFixedRows : lastRow;
            vScrolled = true;
        }
        SendMessage(WM_HSCROLL, home ? SB_LEFT : SB_RIGHT);
        hScrolled = true;
        if (home) {
            const int c = m_cols.IndexAt(m_cols.Before(m_nFixedCols));  // the first shown data column
            next.col = std::min(c, lastCol);
            // The same lookup as for the column turns next.row into a shown row. Without Ctrl this
            // starts from the focused row, with Ctrl from the first data row.
            const int r = m_rows.IndexAt(m_rows.Before(next.row));
            next.row = std::min(r, lastRow);
        } else {
            // A hidden last column is replaced by the nearest shown one before it. The outer max
            // covers the negative result that comes back when no data column is shown.
            next.col = GetColumnWidth(lastCol) > 0 ? lastCol : std::max(m_cols.PreviousShown(lastCol, m_nFixedCols), m_nFixedCols);
            if (GetRowHeight(next.row) == 0)
                next.row = std::max(m_rows.PreviousShown(next.row, m_nFixedRows), m_nFixedRows);
        }
        break;
    }
    // F2 ends here without any action and, unlike the keys in the default case, is not passed on
    // to CWnd.
    case VK_F2: break;
    default: CWnd::OnKeyDown(vk, repeat, flags); return;
    }

    if (next != focus && IsValid(next)) {
        // While a mouse gesture is under way the key moves only the focus and leaves the selection
        // to the mouse. Otherwise the mode is set just for the selection calls and then put back
        // to GMM_NONE, which OnChar needs before it opens an editor.
        if (m_MouseMode == GMM_NONE) {
            m_prevSelection.Clear();
            m_MouseMode = m_bRowSelectMode ? GMM_SELECT_ROWS : GMM_SELECT_CELLS;
            if (!shift || vk == VK_TAB)  // Shift extends from the anchor; Tab never does
                m_SelectionStartCell = next;
            if (m_bEnableSelection) {
                if (m_bRowSelectMode)
                    SelectRowsTo(next.row, next.col);
                else
                    SelectCellsTo(next.row, next.col);
            }
            m_MouseMode = GMM_NONE;
        }
        SetFocusCell(next);
        // One line of scrolling in the key's direction comes first, and ScrollCellIntoView then
        // covers whatever distance is left. Page keys, Home and End have already scrolled in the
        // switch above.
        if (!IsCellVisible(next.row, next.col)) {
            switch (vk) {
            case VK_LEFT: SendMessage(WM_HSCROLL, SB_LINELEFT); hScrolled = true; break;
            case VK_RIGHT: SendMessage(WM_HSCROLL, SB_LINERIGHT); hScrolled = true; break;
            case VK_UP: SendMessage(WM_VSCROLL, SB_LINEUP); vScrolled = true; break;
            case VK_DOWN: SendMessage(WM_VSCROLL, SB_LINEDOWN); vScrolled = true; break;
            case VK_TAB:
                if (wrapped) {
                    SendMessage(WM_VSCROLL, shift ? SB_LINEUP : SB_LINEDOWN);
                    SetScrollPos(SB_HORZ, shift ? m_nHScrollMax : 0);
                    // SetScrollPos moves the bar without a WM_HSCROLL message, so the remembered
                    // top left cell no longer fits and is marked as unset.
                    m_idTopLeftCell.row = -1;
                    vScrolled = true;
                } else {
                    SendMessage(WM_HSCROLL, shift ? SB_LINELEFT : SB_LINERIGHT);
                    hScrolled = true;
                }
                break;
            default: break;
            }
            ScrollCellIntoView(next.row, next.col);
            Refresh();
        }
        ScrollCellIntoView(next.row, next.col);
    }
    // Closes the run of scroll messages the way a released scroll bar does.
    if (hScrolled)
        SendMessage(WM_HSCROLL, SB_ENDSCROLL);
    if (vScrolled)
        SendMessage(WM_VSCROLL, SB_ENDSCROLL);
}

// The owner hears of keyboard moves on release, so a held arrow key that crosses twenty rows gives
// one notice. It is sent even when the focus did not move.
void CGridCtrl::OnKeyUp(UINT vk, UINT repeat, UINT flags)
{
    CWnd::OnKeyUp(vk, repeat, flags);
    if (m_bEnableSelection && IsNavigationKey(vk))
        SendMessageToOwner(m_idCurrentCell.row, m_idCurrentCell.col, NM_GRID_SELCHANGED);
}

// Typing over a cell opens its editor, with the character passed on as the key. Enter arrives as
// 13, equal to VK_RETURN, which BeginCellEdit looks for. Ctrl is left out because its combinations
// arrive as control characters, and Tab because OnKeyDown has already moved the focus with it.
void CGridCtrl::OnChar(UINT ch, UINT repeat, UINT flags)
{
    if (!Held(VK_CONTROL) && m_MouseMode == GMM_NONE && ch != VK_ESCAPE && !(ch == VK_TAB && m_bWantTab))
        BeginCellEdit(m_idCurrentCell.row, m_idCurrentCell.col, CPoint(-1, -1), ch);
    CWnd::OnChar(ch, repeat, flags);
}

LRESULT CGridCtrl::OnImeChar(WPARAM ch, LPARAM)
{
    if (!Held(VK_CONTROL) && m_MouseMode == GMM_NONE && ch != VK_ESCAPE)
        BeginCellEdit(m_idCurrentCell.row, m_idCurrentCell.col, CPoint(-1, -1), UINT(ch));
    // The message is not passed on, as default handling would deliver the same character again
    // through WM_CHAR.
    return 0;
}

// --- dividers and resizing --------------------------------------------------------------------

bool CGridCtrl::IsOverDivider(CPoint point, bool column) const
{
    const bool enabled = column ? m_bAllowColumnResize : m_bAllowRowResize;
    // Column dividers can be grabbed only within the header rows, and row dividers only within the
    // header columns.
    if (!enabled || (column ? point.y >= GetFixedRowHeight() : point.x >= GetFixedColumnWidth()))
        return false;
    const SCellId cell = HitTestCell(point);
    CPoint origin;
    if (!IsValid(cell) || !GetCellOrigin(cell.row, cell.col, &origin))
        return false;
    const int at = column ? point.x - origin.x : point.y - origin.y;
    const int size = column ? GetColumnWidth(cell.col) : GetRowHeight(cell.row);
    const int index = column ? cell.col : cell.row;
    // Both sides of a divider count. With a range of 3 and a width of 80, offsets 0 to 2 and 78
    // upwards are hits. Index 0 has nothing before it, so its leading edge is no divider.
    return (at < m_nResizeCaptureRange && index != 0) || at > size - m_nResizeCaptureRange;
}

// Inverting the same band twice restores the pixels. Each drawn band must therefore be inverted
// again at the same position before it moves or the drag ends. m_nBandFrom has to be set first.
void CGridCtrl::InvertBand(bool column, int at)
{
    CRect client;
    GetClientRect(&client);
    CClientDC dc(this);
    CRect band = column ? CRect(at, m_nBandFrom, at + 2, client.bottom) : CRect(m_nBandFrom, at, client.right, at + 2);
    dc.InvertRect(&band);
}

// Decides which column or row the drag resizes and leaves it in m_nResizeAt, with the band drawn
// and the cursor confined. When none can be found the mode falls back to GMM_NONE, so the release
// resizes nothing.
void CGridCtrl::StartResize(CPoint point, bool column)
{
    m_MouseMode = column ? GMM_SIZE_COLUMN : GMM_SIZE_ROW;
    const CGridAxis& axis = column ? m_cols : m_rows;
    const int press = column ? point.x : point.y;
    const int fixedExtent = column ? GetFixedColumnWidth() : GetFixedRowHeight();
    const SCellId topLeft = GetTopLeftScrollCell();
    const int last = axis.Count() - 1;
    // The end of the shown cells: a last column narrower than the grab distance is taken there.
    const int cellsEnd = int(fixedExtent + axis.Sum(column ? topLeft.col : topLeft.row, last + 1));
    int index = column ? m_LeftClickDownCell.col : m_LeftClickDownCell.row;
    if (axis.Size(last) < m_nResizeCaptureRange && std::abs(press - cellsEnd) < m_nResizeCaptureRange)
        index = last;
    // Besides the edge this sets m_nBandFrom, which InvertBand reads, so it has to succeed before
    // the first band is drawn.
    auto originOf = [&](int i, int& at) {
        CPoint origin;
        if (!(column ? GetCellOrigin(0, i, &origin) : GetCellOrigin(i, 0, &origin)))
            return false;
        at = column ? origin.x : origin.y;
        m_nBandFrom = column ? origin.y : origin.x;
        return true;
    };
    int edge = 0;
    if (!originOf(index, edge)) {
        m_MouseMode = GMM_NONE;
        return;
    }
    const bool grabbable = column ? m_bHiddenColUnhide : m_bHiddenRowUnhide;
    // Hidden neighbours are passed over when they may not be dragged open. With widths 80, 0 and
    // 60, a press at the left edge of column 2 takes column 0. When they may be, index stays 2
    // here and the step back further down picks hidden column 1.
    if (!grabbable) {
        int i = press < edge + m_nResizeCaptureRange ? index - 1 : index;
        while (i >= 0 && axis.Size(i) == 0)
            --i;
        if (i < 0 || !originOf(i, edge)) {
            m_MouseMode = GMM_NONE;
            return;
        }
        index = i;
    }
    InvertBand(column, press);
    m_nBandAt = press;
    // A narrow last column was chosen on purpose above, so it is not given up for its neighbour
    // although the press is close to its leading edge.
    if (press < edge + m_nResizeCaptureRange && !(index == last && axis.Size(last) < m_nResizeCaptureRange)) {
        --index;  // the divider at a left (top) edge belongs to the one before
        if (index < 0 || !originOf(index, edge)) {
            // The second inversion removes the band that was just drawn.
            InvertBand(column, press);
            m_MouseMode = GMM_NONE;
            return;
        }
    }
    m_nResizeAt = index;
    // The dragged divider stays right of (below) the edge: one pixel right unless the size may
    // reach 0, and no further than the data area's extent beyond it.
    CRect client;
    GetClientRect(&client);
    const bool canHide = column ? m_bAllowColHide : m_bAllowRowHide;
    CRect confine = client;
    if (column) {
        confine.left = edge + (canHide ? 0 : 1);
        confine.right = edge + (client.Width() - fixedExtent) + 1;
    } else {
        confine.top = edge + (canHide ? 0 : 1);
        confine.bottom = edge + (client.Height() - fixedExtent) + 1;
    }
    // ClipCursor works in screen coordinates. The confinement lasts until OnLButtonUp lifts it.
    ClientToScreen(&confine);
    ClipCursor(&confine);
}

void CGridCtrl::EndResize(CPoint point, bool column)
{
    // The band must go before the sizes change and the grid is repainted.
    InvertBand(column, m_nBandAt);
    m_nBandAt = -1;
    // A plain click on a divider leaves the size alone; otherwise the few pixels between the press
    // and the true edge would change it.
    if (point == m_LeftClickDownPoint)
        return;
    CPoint origin;
    if (!(column ? GetCellOrigin(0, m_nResizeAt, &origin) : GetCellOrigin(m_nResizeAt, 0, &origin)))
        return;
    const bool canHide = column ? m_bAllowColHide : m_bAllowRowHide;
    // The new size is the distance from the leading edge to the release. With the edge at 100, a
    // release at 175 gives 75, and one at 90 gives 1, or 0 where hiding is allowed.
    const int size = std::max(column ? point.x - origin.x : point.y - origin.y, canHide ? 0 : 1);
    if (column)
        m_cols.Set(m_nResizeAt, size);
    else
        m_rows.Set(m_nResizeAt, size);
    ResetScrollBars();
    Refresh();
}

// --- the mouse --------------------------------------------------------------------------------

void CGridCtrl::OnLButtonDown(UINT flags, CPoint point)
{
    // Taking the focus sends messages to other windows, whose handlers may destroy this grid; the
    // handle tells whether it still exists.
    const HWND self = m_hWnd;
    SetFocus();
    if (FromHandle(self) != this)
        return;
    m_LeftClickDownPoint = point;
    m_bLMouseButtonDown = TRUE;
    m_dragMarkBlock = SCellRange();  // a gesture's first block marks all its cells
    // A press outside the cells leaves an invalid cell here, and OnMouseMove and OnLButtonUp test
    // it to leave such a drag alone.
    m_LeftClickDownCell = HitTestCell(point);
    if (!IsValid(m_LeftClickDownCell))
        return;
    const bool ctrl = flags & MK_CONTROL;
    // With Shift the earlier anchor stays, so the selection stretches from there to the pressed
    // cell. Without an anchor the focused cell serves as one.
    if (flags & MK_SHIFT) {
        if (!IsValid(m_SelectionStartCell))
            m_SelectionStartCell = m_idCurrentCell;
    } else {
        m_SelectionStartCell = m_LeftClickDownCell;
    }
    // An open editor is told to finish before the press can move the focus or change the
    // selection.
    EndEditing();
    const SCellId down = m_LeftClickDownCell;
    CRect textRect;
    bool inText = false;
    UINT state = 0;
    if (CGridCellBase* cell = GetCell(down.row, down.col)) {
        cell->OnClickDown(RelativeToCell(down, point));
        if (GetCellRect(down.row, down.col, &textRect)) {
            cell = GetCell(down.row, down.col);
            cell->GetTextRect(&textRect);
            inText = textRect.PtInRect(point);
        }
        state = GetCell(down.row, down.col)->GetState();
    }
    // Only a press on the text of the cell that already has the focus prepares an edit, so the
    // first click on a cell selects and the second one edits. Nothing is captured and no selection
    // begins.
    if (down == m_idCurrentCell && !ctrl && inText && m_bEditable && !(state & CELL_READONLY) && m_bEditOnClick) {
        m_MouseMode = GMM_PREPARE_EDIT;  // the release opens the editor
        return;
    }
    const bool selected = IsCellSelected(down);
    if (selected && GetSelectionBounds().RowSpan() > 1) {
        SetFocusCell(down);  // a press inside a selection of several rows keeps it
        return;
    }
    // The divider modes come from the last OnMouseMove. A press on a divider must not move the
    // focus, since it begins a resize.
    if (!selected && m_MouseMode != GMM_OVER_ROW_DIVIDER && m_MouseMode != GMM_OVER_COLUMN_DIVIDER && down.row >= m_nFixedRows) {
        const int oldRow = m_idCurrentCell.row;
        SetFocusCell(-1, -1);
        // A press in a header column puts the focus on the first data column of that row: with one
        // fixed column, a press at row 5, column 0 focuses row 5, column 1.
        if (GetRowCount() > m_nFixedRows && GetColumnCount() > m_nFixedCols)
            SetFocusCell(std::max(down.row, m_nFixedRows), std::max(down.col, m_nFixedCols));
        if (oldRow >= 0 && oldRow < GetRowCount()) {
            CClientDC dc(this);
            for (int c = 0; c < GetColumnCount(); ++c)
                RedrawCell(oldRow, c, &dc);
        }
    }
    // With the mouse captured, moves and the release arrive even when the cursor is outside the
    // window.
    SetCapture();
    // A press may come without a mouse move before it, so the dividers are tested here too.
    if (m_MouseMode == GMM_NONE) {
        if (IsOverColumnDivider(point)) {
            m_MouseMode = GMM_OVER_COLUMN_DIVIDER;
            SetCursor(LoadStandardCursor(StdCursor::SizeWE));
        } else if (IsOverRowDivider(point)) {
            m_MouseMode = GMM_OVER_ROW_DIVIDER;
            SetCursor(LoadStandardCursor(StdCursor::SizeNS));
        }
    }
    if (m_MouseMode == GMM_OVER_COLUMN_DIVIDER) {
        StartResize(point, true);
    } else if (m_MouseMode == GMM_OVER_ROW_DIVIDER) {
        StartResize(point, false);
    } else if (SendMessageToOwner(down.row, down.col, NM_GRID_SELCHANGING) >= 0) {
        // A selection gesture (the owner may refuse it and keep the selection as it is).
        m_prevSelection.Clear();
        if (ctrl)
            m_prevSelection = m_selection;
        SCellId cell = down;
        if (down.row < m_nFixedRows) {
            OnFixedRowClick(cell);
        } else if (down.col < m_nFixedCols) {
            OnFixedColumnClick(cell);
        } else {
            m_MouseMode = m_bRowSelectMode ? GMM_SELECT_ROWS : GMM_SELECT_CELLS;
            if (m_bEnableSelection) {
                if (m_bRowSelectMode)
                    SelectRowsTo(down.row, down.col);
                else
                    SelectCellsTo(down.row, down.col);
            }
            // Only a drag that begins on a data cell gets the scroll timer; drags from the headers
            // do not scroll by themselves.
            m_nTimerID = SetTimer(kDragScrollTimer, UINT(m_nDragScrollInterval));
        }
    }
    m_LastMousePoint = point;
}

// Sorting comes first and does not depend on whether headers may select. The corner above the
// header columns selects everything, any other header cell its column.
void CGridCtrl::OnFixedRowClick(SCellId& cell)
{
    if (m_bSortOnClick)
        HeaderClickSort(cell.col);
    if (!m_bFixedRowSelection)
        return;
    if (cell.col < m_nFixedCols) {
        m_MouseMode = GMM_SELECT_ALL;
        SelectAllCells();
    } else {
        m_MouseMode = GMM_SELECT_COLUMNS;
        SelectColumnsTo(cell.row, cell.col);
    }
}

void CGridCtrl::OnFixedColumnClick(SCellId& cell)
{
    if (!m_bFixedColumnSelection)
        return;
    if (cell.row < m_nFixedRows) {
        m_MouseMode = GMM_SELECT_ALL;
        SelectAllCells();
    } else {
        m_MouseMode = GMM_SELECT_ROWS;
        SelectRowsTo(cell.row, cell.col);
    }
}

// Shared by OnMouseMove and the drag scroll timer, so that a drag extends in the same way whether
// the mouse or the view moves. In the modes that do not select it does nothing.
void CGridCtrl::ExtendSelectionByMode(const SCellId& cell)
{
    if (!m_bEnableSelection || !IsValid(cell))
        return;
    switch (m_MouseMode) {
    case GMM_SELECT_ALL: SelectAllCells(); break;
    case GMM_SELECT_COLUMNS: SelectColumnsTo(cell.row, cell.col); break;
    case GMM_SELECT_ROWS: SelectRowsTo(cell.row, cell.col); break;
    case GMM_SELECT_CELLS: SelectCellsTo(cell.row, cell.col); break;
    default: break;
    }
}

void CGridCtrl::OnMouseMove(UINT flags, CPoint point)
{
    m_CurrentMousePoint = point;
    // With the button down in some mode the move belongs to that gesture. Otherwise it is
    // hovering, which sets the divider modes that the next press relies on.
    if (m_bLMouseButtonDown && m_MouseMode != GMM_NONE) {
        if (!IsValid(m_LeftClickDownCell)) {
            m_LastMousePoint = point;
            return;
        }
        switch (m_MouseMode) {
        case GMM_SELECT_ALL:
        case GMM_SELECT_COLUMNS:
        case GMM_SELECT_ROWS:
        case GMM_SELECT_CELLS: {
            if (m_bRowModeWhileDragging && !m_bRowSelectMode) {
                // Whole rows for the rest of the drag: a drag of cells becomes one of rows.
                SetSortColumn(-1);
                m_bRowSelectMode = TRUE;
                m_bFixedRowSelection = FALSE;
                if (m_MouseMode == GMM_SELECT_CELLS)
                    m_MouseMode = GMM_SELECT_ROWS;
                Refresh();
            }
            const SCellId cell = HitTestCell(point);
            if (!IsValid(cell))
                return;
            // Movement within the focused cell does not rebuild the selection.
            if (cell != m_idCurrentCell && m_bEnableSelection)
                ExtendSelectionByMode(cell);
            break;
        }
        case GMM_SIZE_COLUMN:
        case GMM_SIZE_ROW: {
            const bool column = m_MouseMode == GMM_SIZE_COLUMN;
            // The first inversion erases the band at its old place and the second draws it at the
            // new one.
            InvertBand(column, m_nBandAt);
            m_nBandAt = column ? point.x : point.y;
            InvertBand(column, m_nBandAt);
            break;
        }
        default: break;
        }
        m_LastMousePoint = point;
        return;
    }
    if (IsOverColumnDivider(point)) {
        m_MouseMode = GMM_OVER_COLUMN_DIVIDER;
        SetCursor(LoadStandardCursor(StdCursor::SizeWE));
    } else if (IsOverRowDivider(point)) {
        m_MouseMode = GMM_OVER_ROW_DIVIDER;
        SetCursor(LoadStandardCursor(StdCursor::SizeNS));
    } else if (m_MouseMode != GMM_NONE) {
        m_MouseMode = GMM_NONE;
        SetCursor(LoadStandardCursor(StdCursor::Arrow));
    }
    // In callback mode the cell is fetched for hovering only if title tips need it.
    if (m_MouseMode == GMM_NONE && (!m_bCallbackMode || m_bTitleTips)) {
        const SCellId cell = HitTestCell(point);
        if (CGridCellBase* c = IsValid(cell) ? GetCell(cell.row, cell.col) : nullptr)
            c->OnMouseOver();
    }
    m_LastMousePoint = point;
}

void CGridCtrl::EndRowModeWhileDragging()
{
    SetSortColumn(-1);
    m_bRowSelectMode = FALSE;
    m_bFixedRowSelection = FALSE;
    Refresh();
}

void CGridCtrl::OnLButtonUp(UINT flags, CPoint point)
{
    const HWND self = m_hWnd;
    CWnd::OnLButtonUp(flags, point);
    m_bLMouseButtonDown = FALSE;
    ClipCursor(nullptr);
    if (m_bRowModeWhileDragging)
        EndRowModeWhileDragging();
    if (GetCapture() == this) {
        // ReleaseCapture sends WM_CAPTURECHANGED at once, and OnCaptureChanged may then have
        // stopped the timer and cleared its id already.
        ReleaseCapture();
        if (m_nTimerID)
            KillTimer(m_nTimerID);
        m_nTimerID = 0;
    }
    const CPoint relative = RelativeToCell(m_idCurrentCell, point);
    m_CurrentMousePoint = CPoint(-1, -1);
    // The mode is cleared before anything is done with it, so an editor, a cell or the owner
    // called below finds the grid idle.
    const EGridMouseMode mode = m_MouseMode;
    m_MouseMode = GMM_NONE;
    switch (mode) {
    case GMM_PREPARE_EDIT:
        if (m_bEditOnClick)
            BeginCellEdit(m_idCurrentCell.row, m_idCurrentCell.col, relative, VK_LBUTTON);
        break;
    case GMM_SIZE_COLUMN: EndResize(point, true); break;
    case GMM_SIZE_ROW: EndResize(point, false); break;
    // The owner first hears that the selection changed, then the focused cell gets its click.
    // NM_CLICK names the cell where the button went down, not the one where it came up.
    default:
        if (IsValid(m_LeftClickDownCell)) {
            SendMessageToOwner(m_idCurrentCell.row, m_idCurrentCell.col, NM_GRID_SELCHANGED);
            if (FromHandle(self) != this)
                return;
            if (CGridCellBase* cell = GetCell(m_idCurrentCell.row, m_idCurrentCell.col))
                cell->OnClick(relative);
        }
        SendMessageToOwner(m_LeftClickDownCell.row, m_LeftClickDownCell.col, NM_CLICK);
        break;
    }
    if (FromHandle(self) == this && m_nCellCursorId)
        SetCursor(LoadCursorResource(m_nCellCursorId));
}

void CGridCtrl::OnLButtonDblClk(UINT flags, CPoint point)
{
    const SCellId cell = HitTestCell(point);
    if (!IsValid(cell)) {
        CWnd::OnLButtonDblClk(flags, point);
        return;
    }
    // Where both kinds of divider meet in the corner, the column wins.
    const bool column = IsOverColumnDivider(point), row = !column && IsOverRowDivider(point);
    if (column || row) {
        // The column left of (row above) the divider fits its contents.
        const CGridAxis& axis = column ? m_cols : m_rows;
        int index = column ? cell.col : cell.row;
        CPoint origin;
        GetCellOrigin(cell.row, cell.col, &origin);
        // Near the leading edge the divider belongs to the one before, and hidden ones are
        // skipped. With widths 80, 0 and 60, a double click at the left edge of column 2 fits
        // column 0. If none is left, index is -1 and nothing is sized.
        if ((column ? point.x - origin.x : point.y - origin.y) < m_nResizeCaptureRange)
            for (--index; index >= 0 && axis.Size(index) == 0;)
                --index;
        if (index >= 0) {
            if (column)
                AutoSizeColumn(index, m_nAutoSizeColumnStyle);
            else
                AutoSizeRow(index);
            Refresh();
        }
        CWnd::OnLButtonDblClk(flags, point);
        return;
    }
    const HWND self = m_hWnd;
    const CPoint relative = RelativeToCell(cell, point);
    // The editor opens only for a data cell and only when the click hits its text. The cell and
    // the owner get the double click afterwards in either case, provided the grid still exists.
    if (m_bEditOnClick && cell.row >= m_nFixedRows && cell.col >= m_nFixedCols) {
        CRect text;
        if (GetCellRect(cell.row, cell.col, &text) && GetCell(cell.row, cell.col)->GetTextRect(&text) && text.PtInRect(point))
            BeginCellEdit(cell.row, cell.col, relative, VK_LBUTTON);
    }
    if (FromHandle(self) != this)
        return;
    if (CGridCellBase* c = GetCell(cell.row, cell.col))
        c->OnDblClick(relative);
    SendMessageToOwner(cell.row, cell.col, NM_DBLCLK);
    if (FromHandle(self) == this)
        CWnd::OnLButtonDblClk(flags, point);
}

void CGridCtrl::OnRButtonUp(UINT flags, CPoint point)
{
    const HWND self = m_hWnd;
    CWnd::OnRButtonUp(flags, point);
    if (FromHandle(self) != this)
        return;
    EndEditing();
    const SCellId cell = HitTestCell(point);
    if (!IsValid(cell)) {
        // A click outside the cells is reported too, with -1 for both row and column.
        SendMessageToOwner(-1, -1, NM_RCLICK);
        return;
    }
    SetFocusCell(-1, -1);
    // The focus is kept out of the headers while the cell and the owner get the real position.
    // With one fixed row, a click at row 0, column 2 focuses row 1, column 2 but reports row 0.
    SetFocusCell(std::max(cell.row, m_nFixedRows), std::max(cell.col, m_nFixedCols));
    if (CGridCellBase* c = GetCell(cell.row, cell.col))
        c->OnRClick(RelativeToCell(cell, point));
    SendMessageToOwner(cell.row, cell.col, NM_RCLICK);
}

void CGridCtrl::OnTimer(UINT_PTR id)
{
    if (id != kDragScrollTimer) {
        CWnd::OnTimer(id);
        return;
    }
    OnDragScrollTimer();
}

// A cursor resting outside the window sends no mouse moves, so the timer asks for its position.
// Each tick scrolls one line and then extends the selection to the cell that has come to the edge.
// Both directions can act in one tick: in a client of 400 by 300, a cursor at (450, 320) scrolls
// down and right.
void CGridCtrl::OnDragScrollTimer()
{
    CPoint point;
    GetCursorPos(&point);
    ScreenToClient(&point);
    CRect client;
    GetClientRect(&client);
    const int fixedW = GetFixedColumnWidth(), fixedH = GetFixedRowHeight();
    // Keeps the other coordinate inside the client, so that a cursor off a corner still hits a
    // cell. The inner max keeps the upper bound from falling below 0, as std::clamp must not get
    // reversed bounds.
    const int x = std::clamp<int>(point.x, 0, std::max<int>(client.right - 1, 0));
    const int y = std::clamp<int>(point.y, 0, std::max<int>(client.bottom - 1, 0));
    if (point.y > client.bottom) {
        SendMessage(WM_VSCROLL, SB_LINEDOWN);
        ExtendSelectionByMode(HitTestCell(CPoint(x, client.bottom)));
    } else if (point.y < fixedH) {
        SendMessage(WM_VSCROLL, SB_LINEUP);
        // One pixel past the headers lies in the first scrolled row, not in a header.
        ExtendSelectionByMode(HitTestCell(CPoint(x, fixedH + 1)));
    }
    if (point.x > client.right) {
        SendMessage(WM_HSCROLL, SB_LINERIGHT);
        ExtendSelectionByMode(HitTestCell(CPoint(client.right, y)));
    } else if (point.x < fixedW) {
        SendMessage(WM_HSCROLL, SB_LINELEFT);
        ExtendSelectionByMode(HitTestCell(CPoint(fixedW + 1, y)));
    }
}

void CGridCtrl::OnCaptureChanged(CWnd* holder)
{
    // Once another window holds the mouse the release may not reach the grid, so scrolling has to
    // stop here.
    if (holder != this && m_nTimerID) {
        KillTimer(m_nTimerID);
        m_nTimerID = 0;
    }
    CWnd::OnCaptureChanged(holder);
}

BOOL CGridCtrl::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    if (hitTest == HTCLIENT) {
        // The message carries its position in screen coordinates, hence the conversion before hit
        // testing.
        CPoint point = GetCurrentMessage() ? CPoint(GetCurrentMessage()->pt) : CPoint();
        ScreenToClient(&point);
        if (IsOverRowDivider(point) && !IsOverColumnDivider(point)) {
            SetCursor(LoadStandardCursor(StdCursor::SizeNS));
            return TRUE;
        }
        if (IsOverColumnDivider(point)) {
            SetCursor(LoadStandardCursor(StdCursor::SizeWE));
            return TRUE;
        }
        const SCellId cell = HitTestCell(point);
        if (IsValid(cell)) {
            // If the cursor resource cannot be loaded, the cell chooses its own cursor instead.
            if (m_nCellCursorId)
                if (HCURSOR cursor = LoadCursorResource(m_nCellCursorId)) {
                    SetCursor(cursor);
                    return TRUE;
                }
            if (CGridCellBase* c = GetCell(cell.row, cell.col))
                return c->OnSetCursor();
        }
    }
    return CWnd::OnSetCursor(wnd, hitTest, message);
}
