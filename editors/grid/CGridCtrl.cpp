// The grid's table, its cells and the callback protocol, focus and selection, and its notices.
#include "CGridCtrl.h"

#include "CCmdUI.h"
#include "CClientDC.h"
#include "CGridCell.h"
#include "CGridDefaultCell.h"
#include "CInPlaceEdit.h"
#include "CModalRunner.h"
#include "Desktop.h"
#include "CStringTable.h"
#include "KivResourceIds.h"
#include "KeyState.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr UINT kEditorId = 8;  // the in-place editor's control id

// Callback mode: the one record the owner fills and the one cell that stands for every cell.
// User-interface thread only; two grids take turns through the message loop.
SGridDispInfo& SharedDispInfo()
{
    static SGridDispInfo info;
    return info;
}

CGridCell& SharedCell()
{
    // A function-local static is built on first use, so no grid cell is constructed before a
    // callback-mode grid first asks for one.
    static CGridCell cell;
    return cell;
}

void ReportOutOfMemory() { AfxMessageBox(kiv::LoadResString(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONERROR); }

}  // namespace

CGridCtrl::CGridCtrl(int rows, int cols, int fixedRows, int fixedCols)
{
    // The default cells must exist before the table is sized: SetRowCount reads the height of
    // entry 0 and SetColumnCount the width of entry 1. The array order is the one GetDefaultCell
    // computes.
    for (auto& cell : m_defaultCells) {
        cell = std::make_unique<CGridDefaultCell>();
        cell->SetGrid(this);
        cell->SetTextColour(GetSysColor(COLOR_WINDOWTEXT));
        cell->SetBackColour(GetSysColor(COLOR_BTNFACE));
    }
    // Data cells alone get the window colour; the three fixed kinds keep the button face set in
    // the loop.
    m_defaultCells[0]->SetBackColour(GetSysColor(COLOR_WINDOW));
    m_crGridBkColour = GetSysColor(COLOR_BTNSHADOW);
    // These four copies record which system colours the grid started with. OnSysColorChange
    // compares against them to tell a colour still taken from the system from one set by the
    // program.
    m_crWindowText = GetSysColor(COLOR_WINDOWTEXT);
    m_crWindowColour = GetSysColor(COLOR_WINDOW);
    m_cr3DFace = GetSysColor(COLOR_BTNFACE);
    m_crShadow = GetSysColor(COLOR_BTNSHADOW);
    UINT lines = 0;
    if (SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0))
        m_nWheelLines = int(lines);

    // With no columns yet, SetRowCount makes empty rows, and SetColumnCount then fills them with
    // cells. Those cells start as plain data cells, and the two fixed counts that follow turn the
    // leading ones into headers. A fixed count larger than the table makes the table grow.
    SetRowCount(rows);
    SetColumnCount(cols);
    SetFixedRowCount(fixedRows);
    SetFixedColumnCount(fixedCols);
    m_selection.Clear();
    m_prevSelection.Clear();

    HandleCommand(ID_EDIT_SELECT_ALL, &CGridCtrl::OnSelectAllCommand);
    HandleUpdateUI(ID_EDIT_SELECT_ALL, &CGridCtrl::OnUpdateSelectAll);
    HandleMessage(WM_IME_CHAR, &CGridCtrl::OnImeChar);
    HandleMessage(WM_SETFONT, &CGridCtrl::OnSetFontMessage);
    HandleMessage(WM_GETFONT, &CGridCtrl::OnGetFontMessage);
    HandleMessage(WM_SYSCOLORCHANGE, &CGridCtrl::OnSysColorChange);
    HandleNotify(kEditorId, NM_INPLACE_ENDEDIT, &CGridCtrl::OnEndInPlaceEdit);
}

CGridCtrl::~CGridCtrl()
{
    // The cells go first, while the grid they point to is still whole. The window is destroyed
    // here rather than left to the base class, because during a base destructor the object no
    // longer counts as a CGridCtrl.
    DeleteAllCells();
    DestroyWindow();
}

BOOL CGridCtrl::CreateGrid(const RECT& rect, CWnd* parent, UINT id, DWORD style)
{
    if (!Create("KivGridCtrl", nullptr, style, rect, parent, id))
        return FALSE;
    EnableInputMethod();
    ResetScrollBars();
    return TRUE;
}

void CGridCtrl::OnDestroy()
{
    // The timer belongs to the window, so it is stopped while the handle still exists. Zeroing the
    // id keeps a second call from killing it again.
    if (m_nTimerID) {
        KillTimer(m_nTimerID);
        m_nTimerID = 0;
    }
    CWnd::OnDestroy();
}

// --- the table --------------------------------------------------------------------------------

std::unique_ptr<CGridCellBase> CGridCtrl::CreateCell(int row, int col)
{
    // The fixed bits come from the fixed counts at this moment. When those counts change later,
    // MarkFixedCells brings existing cells into line.
    auto cell = std::make_unique<CGridCell>();
    cell->SetGrid(this);
    cell->SetCoords(row, col);
    UINT state = 0;
    if (row < m_nFixedRows)
        state |= CELL_FIXED | CELL_FIXEDROW;
    if (col < m_nFixedCols)
        state |= CELL_FIXED | CELL_FIXEDCOL;
    cell->SetState(state);
    return cell;
}

// Empties the slot but keeps it in its row, so StoredCell can return null even for a position
// inside the table. Checking against the vectors' real sizes makes a position without a slot
// harmless.
void CGridCtrl::DestroyCell(int row, int col)
{
    if (row >= 0 && row < int(m_cells.size()) && col >= 0 && col < int(m_cells[std::size_t(row)].size()))
        m_cells[std::size_t(row)][std::size_t(col)].reset();
}

BOOL CGridCtrl::SetRowCount(int count, BOOL redrawScrollBars)
{
    if (count < 0)
        return FALSE;
    // Asking for the present count changes no cells, selection or modified flag, but it still
    // resets the scroll bars and refreshes.
    if (count == GetRowCount()) {
        ResetScrollBars();
        Refresh();
        return TRUE;
    }
    m_idTopLeftCell.row = -1;
    m_dragMarkBlock = SCellRange();
    // The fixed count may not exceed the row count: shrinking a grid with 3 fixed rows to 2 rows
    // leaves 2 fixed.
    m_nFixedRows = std::min(m_nFixedRows, count);
    // Focus is dropped while the old rows still exist, because SetFocusCell repaints the cell that
    // loses it and checks that cell against the current table.
    if (m_idCurrentCell.row >= count)
        SetFocusCell(-1, -1);
    const int before = GetRowCount();
    BOOL ok = TRUE;
    try {
        if (InCellMode()) {
            for (int r = before - 1; r >= count; --r)
                for (int c = 0; c < GetColumnCount(); ++c)
                    DestroyCell(r, c);
            if (count < before)
                m_cells.resize(std::size_t(count));
            // Reserving first means the push_back below needs no further memory for the outer
            // vector. If a cell cannot be made, the unfinished local row is thrown away, so
            // m_cells holds complete rows only.
            m_cells.reserve(std::size_t(count));
            while (int(m_cells.size()) < count) {
                const int r = int(m_cells.size());
                Row row(static_cast<std::size_t>(GetColumnCount()));
                for (int c = 0; c < GetColumnCount(); ++c)
                    row[std::size_t(c)] = CreateCell(r, c);
                m_cells.push_back(std::move(row));
            }
        }
        // The sizes are changed in callback mode too, where no cells are stored. New rows start at
        // the height of the default data cell.
        m_rows.Resize(count, m_defaultCells[0]->GetHeight());
    } catch (const std::bad_alloc&) {
        // The rows made so far stay; the sizes follow them.
        if (InCellMode())
            m_rows.Resize(int(m_cells.size()), m_defaultCells[0]->GetHeight());
        // Growing from 10 to 1000 rows and running out after 400 leaves a grid of 400 rows and
        // returns FALSE, so a caller must read GetRowCount again instead of assuming the old or
        // the requested count.
        ReportOutOfMemory();
        ok = FALSE;
    }
    // The selection must not name rows that are gone. Growing leaves it as it was.
    if (GetRowCount() < before)
        m_selection.Intersect(SCellRange(0, 0, GetRowCount() - 1, GetColumnCount() - 1));
    // The negative row and column mark the whole grid as modified, and in SetModified they also
    // drop the sort column, since a resized table no longer counts as sorted.
    SetModified(TRUE, -1, -1);
    ResetScrollBars();
    // The flag decides only about the refresh; the scroll bars are reset either way.
    if (redrawScrollBars)
        Refresh();
    return ok;
}

// Works like SetRowCount but widens or narrows the existing rows one by one, so with no rows it
// changes just the column sizes.
BOOL CGridCtrl::SetColumnCount(int count)
{
    if (count < 0)
        return FALSE;
    if (count == GetColumnCount()) {
        ResetScrollBars();
        Refresh();
        return TRUE;
    }
    m_idTopLeftCell.row = -1;
    m_nFixedCols = std::min(m_nFixedCols, count);
    if (m_idCurrentCell.col >= count)
        SetFocusCell(-1, -1);
    const int before = GetColumnCount();
    BOOL ok = TRUE;
    try {
        if (InCellMode()) {
            for (int r = 0; r < int(m_cells.size()); ++r) {
                for (int c = before - 1; c >= count; --c)
                    DestroyCell(r, c);
                Row& row = m_cells[std::size_t(r)];
                // Added slots start out null and are filled by the loop below.
                row.resize(std::size_t(count));
                for (int c = before; c < count; ++c)
                    row[std::size_t(c)] = CreateCell(r, c);
            }
        }
        // Reached only when all rows have their new cells. If memory runs out earlier, m_cols
        // keeps its old count, and the extra cells of rows already widened lie beyond what IsValid
        // accepts.
        m_cols.Resize(count, m_defaultCells[1]->GetWidth());
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory();
        ok = FALSE;
    }
    if (GetColumnCount() < before)
        m_selection.Intersect(SCellRange(0, 0, GetRowCount() - 1, GetColumnCount() - 1));
    SetModified(TRUE, -1, -1);
    ResetScrollBars();
    Refresh();
    return ok;
}

// Cell mode: the cells of rows (columns) that become fixed, or stop being fixed, take the state of
// their kind and leave their colours to its default.
void CGridCtrl::MarkFixedCells(bool rows, int before, int after)
{
    // Callback mode stores no cells to mark; FillCallbackCell derives the fixed bits from the
    // counts each time.
    if (!InCellMode())
        return;
    const UINT kind = rows ? CELL_FIXEDROW : CELL_FIXEDCOL;
    const int otherFixed = rows ? m_nFixedCols : m_nFixedRows;
    // Only the rows (columns) between the two counts change.
    const int low = std::min(before, after), high = std::max(before, after);
    // Going from 1 to 3 fixed rows gives low 1 and high 3, so rows 1 and 2 are visited and become
    // fixed. Going back from 3 to 1 visits the same two rows, and as neither is below the new
    // count they stop being fixed.
    const int rowEnd = rows ? std::min(high, GetRowCount()) : GetRowCount();
    const int colEnd = rows ? GetColumnCount() : std::min(high, GetColumnCount());
    for (int r = rows ? low : 0; r < rowEnd; ++r)
        for (int c = rows ? 0 : low; c < colEnd; ++c) {
            const int along = rows ? r : c, across = rows ? c : r;
            const bool becomes = along < after, stops = !becomes;
            CGridCellBase* cell = StoredCell(r, c);
            if (!cell)
                continue;
            // A header cell in the corner loses only the bit of this direction. With 1 fixed
            // column, unfixing row 0 leaves cell (0,0) fixed by its column, so CELL_FIXED and its
            // colours stay.
            if (stops && across < otherFixed) {
                cell->SetState(cell->GetState() & ~kind);  // still fixed the other way
                continue;
            }
            // Bits other than the fixed ones, such as read-only or modified, are carried over.
            cell->SetState(becomes ? cell->GetState() | CELL_FIXED | kind : cell->GetState() & ~UINT(CELL_FIXED | kind));
            cell->SetTextColour(CLR_DEFAULT);
            cell->SetBackColour(CLR_DEFAULT);
        }
}

BOOL CGridCtrl::SetFixedRowCount(int count)
{
    if (count == m_nFixedRows)
        return TRUE;
    if (count < 0)
        return FALSE;
    // The selection and focus lie in the data area, whose edge is about to move, so both are
    // dropped while the old edge still holds.
    m_prevSelection.Clear();
    ClearSelection();
    m_idTopLeftCell.row = -1;
    // Rows added here are made with the old fixed count and so begin as data cells. If they cannot
    // all be made, the fixed count stays unchanged, but the selection is already gone.
    if (count > GetRowCount() && !SetRowCount(count))
        return FALSE;
    // The old count must still be in m_nFixedRows here, since the difference between the two
    // counts tells which rows to mark.
    MarkFixedCells(true, m_nFixedRows, count);
    m_nFixedRows = count;
    Refresh();
    return TRUE;
}

BOOL CGridCtrl::SetFixedColumnCount(int count)
{
    if (count == m_nFixedCols)
        return TRUE;
    if (count < 0)
        return FALSE;
    m_prevSelection.Clear();
    ClearSelection();
    m_idTopLeftCell.row = -1;
    if (count > GetColumnCount() && !SetColumnCount(count))
        return FALSE;
    MarkFixedCells(false, m_nFixedCols, count);
    m_nFixedCols = count;
    Refresh();
    return TRUE;
}

BOOL CGridCtrl::SetRowHeight(int row, int height)
{
    // A height of 0 is accepted; only negative heights and rows outside the table are refused.
    if (row < 0 || row >= GetRowCount() || height < 0)
        return FALSE;
    m_rows.Set(row, height);
    ResetScrollBars();
    return TRUE;
}

BOOL CGridCtrl::SetColumnWidth(int col, int width)
{
    if (col < 0 || col >= GetColumnCount() || width < 0)
        return FALSE;
    m_cols.Set(col, width);
    ResetScrollBars();
    return TRUE;
}

BOOL CGridCtrl::DeleteRow(int row)
{
    if (row < 0 || row >= GetRowCount())
        return FALSE;
    // Rows below the deleted one move up by one, so a kept selection or focus would point at
    // different data. ClearSelection drops both while the old numbering still holds.
    m_prevSelection.Clear();
    ClearSelection();
    if (InCellMode()) {
        for (int c = 0; c < GetColumnCount(); ++c)
            DestroyCell(row, c);
        m_cells.erase(m_cells.begin() + row);
    }
    // m_cells and m_rows are erased at the same index, so cells and heights keep matching.
    m_rows.Erase(row);
    // Deleting row 0 of a grid with 2 fixed rows leaves 1 fixed row, so no data row slides into
    // the header.
    if (row < m_nFixedRows)
        --m_nFixedRows;
    m_idTopLeftCell.row = -1;
    ResetScrollBars();
    SetModified(TRUE, -1, -1);
    return TRUE;
}

BOOL CGridCtrl::DeleteNonFixedRows()
{
    ClearSelection();
    // All the data rows at once: the same as deleting them from the last up, without moving the
    // rest each time.
    if (InCellMode()) {
        for (int r = GetRowCount() - 1; r >= m_nFixedRows; --r)
            for (int c = 0; c < GetColumnCount(); ++c)
                DestroyCell(r, c);
        m_cells.resize(std::size_t(m_nFixedRows));
    }
    // The table can only shrink here, since the fixed rows are part of it, so the height of 0 is
    // given to no row.
    m_rows.Resize(m_nFixedRows, 0);
    m_idTopLeftCell.row = -1;
    ResetScrollBars();
    SetModified(TRUE, -1, -1);
    return TRUE;
}

BOOL CGridCtrl::DeleteAllCells()
{
    // Selection and focus are reset directly, not through ClearSelection and SetFocusCell, so no
    // cell of the table being emptied is repainted. Columns and fixed counts go as well, and the
    // caller must set them all again before using the grid.
    m_prevSelection.Clear();
    m_selection.Clear();
    m_dragMarkBlock = SCellRange();
    m_idCurrentCell = SCellId();
    if (InCellMode())
        for (int r = GetRowCount() - 1; r >= 0; --r)
            for (int c = 0; c < GetColumnCount(); ++c)
                DestroyCell(r, c);
    m_cells.clear();
    m_rows.Resize(0, 0);
    m_cols.Resize(0, 0);
    m_nFixedRows = m_nFixedCols = 0;
    m_idTopLeftCell.row = -1;
    ResetScrollBars();
    SetModified(TRUE, -1, -1);
    return TRUE;
}

void CGridCtrl::SetCallbackMode(BOOL on)
{
    // The table is emptied under the old mode, because DeleteAllCells destroys stored cells only
    // in cell mode. Rows and columns have to be set again afterwards.
    DeleteAllCells();
    m_bCallbackMode = on;
    // Editing, sorting on a click and selecting through headers are switched off with callback
    // mode. Leaving the mode does not switch them back on, so the caller must.
    if (on) {
        m_bEditable = FALSE;
        m_bSortOnClick = FALSE;
        m_bFixedRowSelection = FALSE;
        m_bFixedColumnSelection = FALSE;
        m_nAutoSizeColumnStyle = 1;
    }
}

void CGridCtrl::SetRowSelectMode(BOOL on, BOOL clearSelection)
{
    if (clearSelection) {
        m_prevSelection.Clear();
        ClearSelection();
    }
    // The sort column and selection through fixed rows are dropped whether row mode is turned on
    // or off.
    SetSortColumn(-1);
    m_bRowSelectMode = on;
    m_bFixedRowSelection = FALSE;
    Refresh();
}

void CGridCtrl::SetRedrawEnabled(BOOL enable, BOOL resetScrollBars)
{
    // Selection changes made while drawing is off are not repainted, so the whole window is
    // invalidated when it comes back on. Calls are not counted: after two calls with FALSE, one
    // with TRUE enables drawing again.
    if (!m_bAllowDraw && enable)
        Invalidate();
    m_bAllowDraw = enable;
    if (resetScrollBars)
        ResetScrollBars();
}

// --- cells ------------------------------------------------------------------------------------

CGridDefaultCell* CGridCtrl::GetDefaultCell(BOOL fixedRow, BOOL fixedCol) const
{
    // The index is 0 for data, 1 for a fixed column, 2 for a fixed row and 2 + 1 = 3 for the
    // corner. The constructor and OnSysColorChange rely on this order.
    return m_defaultCells[(fixedRow ? 2 : 0) + (fixedCol ? 1 : 0)].get();
}

// Gives the cell as it is stored, without the fresh selection and focus bits that GetCell adds.
// Null in callback mode, outside the table and for an emptied slot.
CGridCellBase* CGridCtrl::StoredCell(int row, int col) const
{
    if (!InCellMode() || row < 0 || row >= int(m_cells.size()) || col < 0 || col >= int(m_cells[std::size_t(row)].size()))
        return nullptr;
    return m_cells[std::size_t(row)][std::size_t(col)].get();
}

BOOL CGridCtrl::IsValid(const SCellRange& range) const
{
    return range.IsValid() && range.maxRow < GetRowCount() && range.maxCol < GetColumnCount();
}

void CGridCtrl::FillCallbackCell(int row, int col) const
{
    SGridDispInfo& info = SharedDispInfo();
    // The record is reused for each cell, so everything an owner might read is set anew. An owner
    // that asks a callback-mode grid for another cell while answering would refill this same
    // record.
    info.hdr = NMHDR();
    SGridItem& item = info.item;
    const bool fixedRow = row < m_nFixedRows, fixedCol = col < m_nFixedCols;
    const CGridDefaultCell* def = GetDefaultCell(fixedRow, fixedCol);
    item.row = row;
    item.col = col;
    // All fields are requested but already hold the default cell's values, so the owner need write
    // only those that differ.
    item.mask = GIM_TEXT | GIM_IMAGE | GIM_PARAM | GIM_STATE | GIM_BACKCOLOUR | GIM_TEXTCOLOUR | GIM_FORMAT | GIM_FONT | GIM_MARGIN;
    item.format = def->GetFormat();
    item.image = def->GetImage();
    item.backColour = def->GetBackColour();
    item.textColour = def->GetTextColour();
    item.param = def->GetData();
    item.font = *def->GetFont();
    item.margin = def->GetMargin();
    // Without this an owner that leaves the text alone would show the text of the previously asked
    // cell.
    item.text.Empty();
    UINT state = 0;
    if (m_bEnableSelection && m_selection.Contains(row, col))
        state |= CELL_SELECTED;
    if (fixedRow)
        state |= CELL_FIXED | CELL_FIXEDROW;
    if (fixedCol)
        state |= CELL_FIXED | CELL_FIXEDCOL;
    // The last row does not show the focus: in a grid of 10 rows, row 9 stays without the bit.
    // GetCell applies the same rule to stored cells.
    if (m_idCurrentCell == SCellId(row, col) && row != GetRowCount() - 1)
        state |= CELL_FOCUSED;
    item.state = state;
    // A registered callback takes the place of the notice to the owner. Both finish before the
    // next line runs, so the record then holds the answer. With neither, as before the window
    // exists, the defaults stand.
    if (m_pfnCallback) {
        m_pfnCallback(&info, m_lCallbackValue);
    } else {
        info.hdr.hwndFrom = m_hWnd;
        info.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
        info.hdr.code = NM_GRID_GETDISPINFO;
        if (CWnd* owner = m_hWnd ? GetOwner() : nullptr)
            owner->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), LPARAM(&info));
    }
    CGridCell& cell = SharedCell();
    // Set anew each time, because the shared cell may last have stood for a cell of another grid.
    cell.SetGrid(const_cast<CGridCtrl*>(this));
    // The state is taken from the record, not from the local value, so the owner may have changed
    // the bits.
    cell.SetState(item.state);
    cell.SetDragMark(FALSE);
    cell.SetFormat(item.format);
    cell.SetImage(item.image);
    cell.SetBackColour(item.backColour);
    cell.SetTextColour(item.textColour);
    cell.SetData(item.param);
    // The default font stays the default cell's (its font object is made once).
    cell.SetFont(std::memcmp(&item.font, def->GetFont(), sizeof(LOGFONT)) == 0 ? nullptr : &item.font);
    cell.SetMargin(item.margin);
    cell.SetText(item.text);
    // The cell being edited is the grid's to know: the shared cell stands for it only when asked
    // for that cell.
    CWnd* editor = FromHandle(m_hEditor);
    const bool editing = editor && m_editCell == SCellId(row, col);
    cell.SetEditing(editing, editing ? static_cast<CInPlaceEdit*>(editor) : nullptr);
}

CGridCellBase* CGridCtrl::GetCell(int row, int col) const
{
    if (!IsValid(row, col))
        return nullptr;
    // The same cell object is returned for all positions, so its contents hold only until the next
    // call of GetCell. A caller comparing two cells must copy what it needs from the first.
    if (m_bCallbackMode) {
        FillCallbackCell(row, col);
        return &SharedCell();
    }
    CGridCellBase* cell = StoredCell(row, col);
    if (cell) {
        // Selection and focus are the grid's: a cell shows them as they are now.
        UINT state = cell->GetState() & ~UINT(CELL_SELECTED | CELL_FOCUSED);
        if (m_selection.Contains(row, col))
            state |= CELL_SELECTED;
        if (m_idCurrentCell == SCellId(row, col) && row != GetRowCount() - 1)
            state |= CELL_FOCUSED;
        cell->SetState(state);
    }
    return cell;
}

CString CGridCtrl::GetItemText(int row, int col) const
{
    CGridCellBase* cell = GetCell(row, col);
    const char* text = cell ? cell->GetText() : nullptr;
    // The result is a string of its own, so unlike the cell's pointer it outlives the next GetCell
    // call.
    return text ? CString(text) : CString();
}

BOOL CGridCtrl::GetItem(SGridItem* item) const
{
    if (!item)
        return FALSE;
    // The caller fills in row, col and mask beforehand. Fields whose mask bit is not set are left
    // untouched, and so is the font when the cell has none to give.
    CGridCellBase* cell = GetCell(item->row, item->col);
    if (!cell)
        return FALSE;
    if (item->mask & GIM_TEXT)
        item->text = cell->GetText() ? cell->GetText() : "";
    if (item->mask & GIM_PARAM)
        item->param = cell->GetData();
    if (item->mask & GIM_IMAGE)
        item->image = cell->GetImage();
    if (item->mask & GIM_STATE)
        item->state = cell->GetState();
    if (item->mask & GIM_FORMAT)
        item->format = cell->GetFormat();
    if (item->mask & GIM_BACKCOLOUR)
        item->backColour = cell->GetBackColour();
    if (item->mask & GIM_TEXTCOLOUR)
        item->textColour = cell->GetTextColour();
    if (item->mask & GIM_FONT)
        if (const LOGFONT* font = cell->GetFont())
            item->font = *font;
    if (item->mask & GIM_MARGIN)
        item->margin = cell->GetMargin();
    return TRUE;
}

UINT CGridCtrl::GetItemState(int row, int col) const
{
    CGridCellBase* cell = GetCell(row, col);
    // A position outside the table gives 0, the same answer as a cell with no bits set.
    return cell ? cell->GetState() : 0;
}

BOOL CGridCtrl::SetItemState(int row, int col, UINT state, BOOL wasSelected)
{
    const SCellRange cell(row, col, row, col);
    // m_selection decides what is selected, and GetCell overwrites the stored bit from it, so the
    // change has to be made here to last. The caller supplies the earlier state, and the selection
    // changes only when the two differ.
    if (wasSelected && !(state & CELL_SELECTED))
        m_selection.Remove(cell);
    else if (!wasSelected && (state & CELL_SELECTED))
        m_selection.Add(cell);
    CGridCellBase* stored = StoredCell(row, col);
    if (!stored)
        return FALSE;
    // The whole state is replaced, so a caller must include the bits it wants to keep, such as the
    // fixed ones. In callback mode the selection above has changed although the method returns
    // FALSE.
    stored->SetState(state);
    return TRUE;
}

BOOL CGridCtrl::IsCellSelected(int row, int col) const
{
    return m_bEnableSelection && m_selection.Contains(row, col);
}

BOOL CGridCtrl::IsCellEditing(int row, int col) const
{
    return FromHandle(m_hEditor) && m_editCell == SCellId(row, col);
}

BOOL CGridCtrl::SetModified(BOOL modified, int row, int col)
{
    // A change in the sorted column, or one to the whole grid, ends the sort. With column 2
    // sorted, a change at (5,2) drops it and one at (5,3) keeps it.
    if (col < 0 || col == m_nSortColumn)
        SetSortColumn(-1);
    if (row < 0 || col < 0) {
        m_bModified = modified;
    } else if (CGridCellBase* cell = StoredCell(row, col)) {
        if (modified) {
            cell->SetState(cell->GetState() | CELL_MODIFIED);
            m_bModified = TRUE;
        } else {
            // Clearing one cell leaves the grid's own flag set, as other cells may still be
            // modified. That flag is cleared by passing a negative row or column, which then
            // clears the bit in all stored cells.
            cell->SetState(cell->GetState() & ~UINT(CELL_MODIFIED));
        }
    } else if (modified) {
        m_bModified = TRUE;
    }
    if (!m_bModified)
        for (Row& r : m_cells)
            for (auto& cell : r)
                if (cell)
                    cell->SetState(cell->GetState() & ~UINT(CELL_MODIFIED));
    return m_bModified;
}

BOOL CGridCtrl::GetModified(int row, int col) const
{
    // A negative row or column asks about the grid as a whole.
    if (row < 0 || col < 0)
        return m_bModified;
    CGridCellBase* cell = StoredCell(row, col);
    return cell && (cell->GetState() & CELL_MODIFIED);
}

// --- notices ----------------------------------------------------------------------------------

LRESULT CGridCtrl::SendNotify(NMHDR* hdr, UINT code) const
{
    // Without a window there is no sender to name, so notices raised while the grid is being built
    // or emptied are dropped and answered with 0.
    if (!m_hWnd)
        return 0;
    hdr->hwndFrom = m_hWnd;
    hdr->idFrom = UINT_PTR(GetDlgCtrlID());
    hdr->code = code;
    CWnd* owner = GetOwner();
    return owner ? owner->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), LPARAM(hdr)) : 0;
}

LRESULT CGridCtrl::SendMessageToOwner(int row, int col, UINT code, int key) const
{
    // The notice lives on the stack and is sent synchronously. A receiver may read it while
    // handling the message but must not keep its address.
    SGridNotify notice;
    notice.row = row;
    notice.col = col;
    notice.key = key;
    return SendNotify(&notice.hdr, code);
}

LRESULT CGridCtrl::SendCacheHint(const SCellRange& range) const
{
    SGridCacheHint hint;
    hint.range = range;
    return SendNotify(&hint.hdr, NM_GRID_CACHEHINT);
}

// --- focus and selection ----------------------------------------------------------------------

void CGridCtrl::RepaintFocusHeaders(const SCellId& cell, bool columnChanged, bool rowChanged)
{
    if (!m_bTrackFocusCell)
        return;
    CClientDC dc(this);
    // Called for both the old and the new focus cell. Moving from (3,2) to (3,5) repaints the
    // headers of columns 2 and 5 and leaves the header of row 3 alone.
    if (columnChanged)
        for (int r = 0; r < m_nFixedRows; ++r)
            RedrawCell(r, cell.col, &dc);
    if (rowChanged)
        for (int c = 0; c < m_nFixedCols; ++c)
            RedrawCell(cell.row, c, &dc);
}

SCellId CGridCtrl::SetFocusCell(int row, int col)
{
    if (SCellId(row, col) == m_idCurrentCell)
        return m_idCurrentCell;
    const SCellId old = m_idCurrentCell;
    // A target in the header is moved to the first data row or column: with 2 fixed rows, (0,4)
    // becomes (2,4). The value -1 means no focus and must pass unchanged.
    if (row != -1)
        row = std::max(row, m_nFixedRows);
    if (col != -1)
        col = std::max(col, m_nFixedCols);
    // Stored before any repainting, because GetCell takes the focus bit from here; the old cell
    // would otherwise still be given as focused.
    m_idCurrentCell = SCellId(row, col);
    if (IsValid(old)) {
        RedrawCell(old.row, old.col);
        RepaintFocusHeaders(old, old.col != col, old.row != row);
    }
    if (IsValid(m_idCurrentCell)) {
        RedrawCell(row, col);
        RepaintFocusHeaders(m_idCurrentCell, old.col != col, old.row != row);
    }
    return old;
}

BOOL CGridCtrl::SelectRange(int minRow, int minCol, int maxRow, int maxCol, BOOL forceRepaint, BOOL select)
{
    if (!m_bEnableSelection)
        return FALSE;
    // Moves bounds out of the headers but leaves negative ones alone. Otherwise the four -1 values
    // from ClearSelection would turn into a real cell and select it.
    auto raise = [](int bound, int floor) { return bound >= 0 ? std::max(bound, floor) : bound; };
    minRow = raise(minRow, m_nFixedRows);
    maxRow = raise(maxRow, m_nFixedRows);
    minCol = raise(minCol, m_nFixedCols);
    maxCol = raise(maxCol, m_nFixedCols);
    // Kept so that RepaintSelectionChange can compare old and new and touch only the cells that
    // look different.
    const CGridSelection before = m_selection;
    const BOOL dragMarkBefore = m_bDragMarkValue;
    const int lastSelectable = GetRowCount() - 2;  // never the last row
    // The selection is rebuilt on each call as m_prevSelection plus the new block. Dragging from
    // row 5 to row 7 and back to row 6 therefore leaves rows 5 and 6, and row 7 falls out. Without
    // select the block is taken away instead.
    if (select)
        m_selection.Clear();
    const bool given = minRow >= 0 && minCol >= 0 && maxRow >= 0 && maxCol >= 0;
    // When single row selection and row mode are both on, the earlier selection is not brought
    // back, so the new block stands alone. The -1 bounds of a clear do not bring it back either.
    if (given && !(m_bSingleRowSelection && m_bRowSelectMode)) {
        const SCellRange table(0, 0, lastSelectable, GetColumnCount() - 1);
        // Each range is copied and cut to the present table, which may have shrunk since it was
        // remembered.
        for (SCellRange r : m_prevSelection.Ranges()) {
            r = SCellRange(std::max(r.minRow, table.minRow), std::max(r.minCol, table.minCol),
                           std::min(r.maxRow, table.maxRow), std::min(r.maxCol, table.maxCol));
            m_selection.Add(r);
        }
    }
    BOOL dragMark = FALSE;
    // Needs the button down and both points set, a negative x meaning none. With a default row
    // height of 20, a vertical move of 10 pixels is not yet a drag and one of 11 is.
    if (m_bLMouseButtonDown && m_LeftClickDownPoint.x >= 0 && m_CurrentMousePoint.x >= 0)
        dragMark = std::abs(m_CurrentMousePoint.y - m_LeftClickDownPoint.y) > m_defaultCells[0]->GetHeight() / 2;
    const SCellRange block(minRow, minCol, maxRow, maxCol);
    // The -1 block of a clear fails this test, leaving the selection empty. A block reaching the
    // last row passes and is cut when added: in 10 rows, 0 to 9 selects 0 to 8.
    if (IsValid(block)) {
        if (InCellMode())
            ApplyDragMark(block, dragMark);
        if (select) {
            m_selection.Add(SCellRange(block.minRow, block.minCol, std::min(block.maxRow, lastSelectable), block.maxCol));
        } else {
            m_selection.Remove(block);
        }
    }
    if (m_bAllowDraw && m_hWnd) {
        // Forced repainting draws the changed cells at once; otherwise they are only invalidated
        // and drawn with the next paint message.
        if (forceRepaint) {
            CClientDC dc(this);
            RepaintSelectionChange(before, dragMarkBefore != m_bDragMarkValue, &dc);
        } else {
            RepaintSelectionChange(before, dragMarkBefore != m_bDragMarkValue, nullptr);
        }
    }
    return TRUE;
}

void CGridCtrl::ApplyDragMark(const SCellRange& block, BOOL mark)
{
    // The cells of the block carry the mark. While it keeps its value only the cells the block
    // gained need it; the cells it lost keep theirs, as a selected cell of an earlier block does.
    const bool same = mark == m_bDragMarkValue && m_dragMarkBlock.IsValid();
    for (int r = block.minRow; r <= block.maxRow; ++r) {
        // Say the old block was rows 2 to 4 and the new one is rows 2 to 5, with the same columns.
        // Rows 2 to 4 then need no write and only row 5 is marked, which keeps a long drag from
        // rewriting all its cells at each step.
        if (same && r >= m_dragMarkBlock.minRow && r <= m_dragMarkBlock.maxRow) {
            for (int c = block.minCol; c <= block.maxCol; ++c)
                if (c < m_dragMarkBlock.minCol || c > m_dragMarkBlock.maxCol)
                    if (CGridCellBase* cell = StoredCell(r, c))
                        cell->SetDragMark(mark);
            continue;
        }
        for (int c = block.minCol; c <= block.maxCol; ++c)
            if (CGridCellBase* cell = StoredCell(r, c))
                cell->SetDragMark(mark);
    }
    // Remembered for the next call's comparison. An invalid block here, as ClearSelection leaves
    // behind, makes the next call mark all of its cells.
    m_dragMarkBlock = block;
    m_bDragMarkValue = mark;
}

void CGridCtrl::RepaintSelectionChange(const CGridSelection& before, bool markChanged, CDC* dc)
{
    const SCellRange visible = GetVisibleRange();
    if (!visible.IsValid())
        return;
    // Whether one selected row is highlighted depends on the whole selection: when that changes,
    // every visible selected cell looks different.
    const bool highlightChanged = (before.Bounds().RowSpan() > 1) != (m_selection.Bounds().RowSpan() > 1) || markChanged;
    const int firstRow = std::max(visible.minRow, m_nFixedRows), firstCol = std::max(visible.minCol, m_nFixedCols);
    // Holds the largest row number repainted, that is the lowest changed row on screen; -1 means
    // nothing changed.
    int highest = -1;
    auto repaint = [&](int r, int c) {
        if (dc)
            RedrawCell(r, c, dc);
        else
            InvalidateCell(r, c);
    };
    for (int r = firstRow; r <= visible.maxRow; ++r) {
        // Rows wholly outside both selections are passed over at once.
        const bool inBefore = before.Bounds().IsValid() && r >= before.Bounds().minRow && r <= before.Bounds().maxRow;
        const bool inAfter = m_selection.Bounds().IsValid() && r >= m_selection.Bounds().minRow && r <= m_selection.Bounds().maxRow;
        if (!inBefore && !inAfter)
            continue;
        for (int c = firstCol; c <= visible.maxCol; ++c) {
            const bool was = before.Contains(r, c), is = m_selection.Contains(r, c);
            if (was != is || (highlightChanged && (was || is))) {
                repaint(r, c);
                highest = std::max(highest, r);
            }
        }
    }
    // The grid lines of that row are drawn again with it.
    if (highest >= 0)
        for (int c = firstCol; c <= visible.maxCol; ++c)
            repaint(highest, c);
}

void CGridCtrl::SelectAllCells()
{
    SelectRange(m_nFixedRows, m_nFixedCols, GetRowCount() - 1, GetColumnCount() - 1);
}

void CGridCtrl::SelectAll()
{
    // Both notices go out even when selection is disabled. The first names the cell of the last
    // left click, the second the focus cell.
    SendMessageToOwner(m_LeftClickDownCell.row, m_LeftClickDownCell.col, NM_GRID_SELCHANGING);
    if (m_bEnableSelection)
        SelectAllCells();
    SendMessageToOwner(m_idCurrentCell.row, m_idCurrentCell.col, NM_GRID_SELCHANGED);
}

void CGridCtrl::SelectColumnsTo(int row, int col, BOOL forceRepaint, BOOL select)
{
    if (!m_bEnableSelection || col < m_nFixedCols || !IsValid(row, col))
        return;
    // The start cell is the anchor, and min and max let the range run either way: anchor 5 and
    // target 2 give columns 2 to 5. With single column selection the anchor is ignored.
    if (m_bSingleColSelection)
        SelectRange(m_nFixedRows, col, GetRowCount() - 1, col, forceRepaint, select);
    else
        SelectRange(m_nFixedRows, std::min(m_SelectionStartCell.col, col), GetRowCount() - 1,
                    std::max(m_SelectionStartCell.col, col), forceRepaint, select);
}

void CGridCtrl::SelectRowsTo(int row, int col, BOOL forceRepaint, BOOL select)
{
    if (!m_bEnableSelection || row < m_nFixedRows || !IsValid(row, col))
        return;
    // Both flags are needed to limit this to one row; single row selection without row mode still
    // extends from the anchor.
    if (m_bSingleRowSelection && m_bRowSelectMode)
        SelectRange(row, m_nFixedCols, row, GetColumnCount() - 1, forceRepaint, select);
    else
        SelectRange(std::min(m_SelectionStartCell.row, row), m_nFixedCols, std::max(m_SelectionStartCell.row, row),
                    GetColumnCount() - 1, forceRepaint, select);
}

void CGridCtrl::SelectCellsTo(int row, int col, BOOL forceRepaint, BOOL select)
{
    if (!m_bEnableSelection || row < m_nFixedRows || col < m_nFixedCols || !IsValid(row, col))
        return;
    SelectRange(std::min(m_SelectionStartCell.row, row), std::min(m_SelectionStartCell.col, col),
                std::max(m_SelectionStartCell.row, row), std::max(m_SelectionStartCell.col, col), forceRepaint, select);
}

void CGridCtrl::ClearSelection()
{
    // Left in place, the remembered ranges would come back with the next SelectRange.
    m_prevSelection.Clear();
    m_dragMarkBlock = SCellRange();  // the next block marks all its cells
    SelectRange(-1, -1, -1, -1);
    // SelectRange returns at once when selection is disabled, so the ranges have to be emptied
    // here.
    if (!m_bEnableSelection)
        m_selection.Clear();
    // The focus goes with the selection; a caller that wants to keep it must set it again
    // afterwards.
    SetFocusCell(-1, -1);
}

SCellRange CGridCtrl::GetSelectionBounds() const
{
    // An empty selection gives a reversed range, (10, 5, -1, -1) in a grid of 10 rows and 5
    // columns, so a loop from minimum to maximum does not run at all.
    if (m_selection.IsEmpty())
        return SCellRange(GetRowCount(), GetColumnCount(), -1, -1);
    return m_selection.Bounds();
}

// --- commands, fonts and colours --------------------------------------------------------------

void CGridCtrl::OnSelectAllCommand() { SelectAll(); }

void CGridCtrl::OnUpdateSelectAll(CCmdUI* cmdUI) { cmdUI->Enable(m_bEnableSelection); }

UINT CGridCtrl::OnGetDlgCode()
{
    UINT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
    // The high bit of the key state means the key is down. With Ctrl held, Tab is not claimed, so
    // the dialog can still use it to leave the grid.
    if (m_bWantTab && !(GetKeyState(VK_CONTROL) & 0x8000))
        code |= DLGC_WANTTAB;
    return code;
}

LRESULT CGridCtrl::OnSetFontMessage(WPARAM font, LPARAM redraw)
{
    const LRESULT result = DefWindowProc(WM_SETFONT, font, redraw);
    // The message carries a CFont pointer here, not a font handle, and OnGetFontMessage answers in
    // the same way. A null font leaves the default cells as they are.
    if (auto* f = reinterpret_cast<CFont*>(font)) {
        const LOGFONT lf = f->LogFont();
        for (auto& cell : m_defaultCells)
            cell->SetFont(&lf);
    }
    Refresh();
    return result;
}

LRESULT CGridCtrl::OnGetFontMessage(WPARAM, LPARAM) { return LRESULT(m_defaultCells[0]->GetFontObject()); }

LRESULT CGridCtrl::OnSysColorChange(WPARAM, LPARAM)
{
    // Colours the grid took from the system follow it; colours chosen by the program stay.
    for (auto& cell : m_defaultCells)
        if (cell->GetTextColour() == m_crWindowText)
            cell->SetTextColour(GetSysColor(COLOR_WINDOWTEXT));
    if (m_defaultCells[0]->GetBackColour() == m_crWindowColour)
        m_defaultCells[0]->SetBackColour(GetSysColor(COLOR_WINDOW));
    for (int i = 1; i < 4; ++i)
        if (m_defaultCells[i]->GetBackColour() == m_cr3DFace)
            m_defaultCells[i]->SetBackColour(GetSysColor(COLOR_BTNFACE));
    if (m_crGridBkColour == m_crShadow)
        m_crGridBkColour = GetSysColor(COLOR_BTNSHADOW);
    // The remembered colours are replaced only after all comparisons above, which need the old
    // values. A program colour that happens to equal the old system colour is taken for the
    // system's and changes with it.
    m_crWindowText = GetSysColor(COLOR_WINDOWTEXT);
    m_crWindowColour = GetSysColor(COLOR_WINDOW);
    m_cr3DFace = GetSysColor(COLOR_BTNFACE);
    m_crShadow = GetSysColor(COLOR_BTNSHADOW);
    Refresh();
    return 0;
}
