#pragma once
// A spreadsheet-like child window: a table of rows and columns whose first rows and columns may be
// fixed headers that do not scroll, with per-row heights and per-column widths (0 hides), a focus
// cell, a selection, in-place editing, resizing rows and columns with the mouse, and sorting by a
// column. Every cell, fixed ones included, paints itself (CGridCellBase::Draw).
//
// In callback mode the grid holds no cells: it asks its owner for each cell it paints, measures
// or edits (the cell-data callback, else NM_GRID_GETDISPINFO), announcing the block it will ask
// for with NM_GRID_CACHEHINT. Otherwise it owns a cell object per cell (CreateCell).
//
// The owner (else the parent) hears what the user does through WM_NOTIFY (GridDefs.h); where its
// answer matters a negative one refuses. The selection never reaches the last row (the event
// lists keep an empty row there); a focus cell on the last row is not drawn focused.
//
// Geometry is kept as running sums of the sizes (CGridAxis) and the selection as blocks
// (CGridSelection), so finding cells, scrolling and extending a selection cost what is visible or
// changed, not the number of rows. User-interface thread only.
#include "CGridAxis.h"
#include "CFont.h"
#include "CGridSelection.h"
#include "CWnd.h"
#include "GridDefs.h"

#include <memory>
#include <vector>

struct CPrintInfo;
class CCmdUI;
class CDC;
class CGridCell;
class CGridCellBase;
class CGridDefaultCell;
class CImageList;
class CInPlaceEdit;

class CGridCtrl : public CWnd {
public:
    CGridCtrl(int rows = 0, int cols = 0, int fixedRows = 0, int fixedCols = 0);
    ~CGridCtrl() override;

    // The window, "KivGridCtrl". The event lists use id 100 and WS_CHILD | WS_VISIBLE.
    BOOL CreateGrid(const RECT& rect, CWnd* parent, UINT id, DWORD style = WS_CHILD | WS_VISIBLE);

    // --- the table -------------------------------------------------------------------------
    int GetRowCount() const { return m_rows.Count(); }
    int GetColumnCount() const { return m_cols.Count(); }
    int GetFixedRowCount() const { return m_nFixedRows; }
    int GetFixedColumnCount() const { return m_nFixedCols; }
    BOOL SetRowCount(int count, BOOL redrawScrollBars = TRUE);
    BOOL SetColumnCount(int count);
    BOOL SetFixedRowCount(int count);
    BOOL SetFixedColumnCount(int count);
    // -1 outside the table.
    int GetRowHeight(int row) const { return m_rows.Size(row); }
    int GetColumnWidth(int col) const { return m_cols.Size(col); }
    BOOL SetRowHeight(int row, int height);
    BOOL SetColumnWidth(int col, int width);
    int GetFixedRowHeight() const { return int(m_rows.Before(m_nFixedRows)); }
    int GetFixedColumnWidth() const { return int(m_cols.Before(m_nFixedCols)); }
    int GetTotalWidth() const { return int(m_cols.Total()); }
    int GetTotalHeight() const { return int(m_rows.Total()); }
    BOOL DeleteRow(int row);
    BOOL DeleteNonFixedRows();
    BOOL DeleteAllCells();
    BOOL IsCallbackMode() const { return m_bCallbackMode; }
    // Empties the grid. Switching on also switches off editing, header-click sorting and header
    // selection, and auto-sizes columns by the fixed rows only.
    void SetCallbackMode(BOOL on);
    void SetCallbackFunc(GridCellDataCallback callback, LPARAM userValue)
    {
        m_pfnCallback = callback;
        m_lCallbackValue = userValue;
    }

    // --- cells -----------------------------------------------------------------------------
    // Null outside the table. In callback mode one shared cell, filled for this cell, stands for
    // every cell: it is valid until the next call.
    CGridCellBase* GetCell(int row, int col) const;
    BOOL IsValid(int row, int col) const { return row >= 0 && row < GetRowCount() && col >= 0 && col < GetColumnCount(); }
    BOOL IsValid(const SCellId& cell) const { return IsValid(cell.row, cell.col); }
    BOOL IsValid(const SCellRange& range) const;
    CString GetItemText(int row, int col) const;
    BOOL GetItem(SGridItem* item) const;
    UINT GetItemState(int row, int col) const;
    // Adds or drops the cell from the selection as the state says, then stores the state (cells of
    // the table only, and not in callback mode).
    BOOL SetItemState(int row, int col, UINT state, BOOL wasSelected);
    BOOL IsCellSelected(int row, int col) const;
    BOOL IsCellSelected(const SCellId& cell) const { return IsCellSelected(cell.row, cell.col); }
    BOOL IsCellEditing(int row, int col) const;
    // A change anywhere (row or column -1) or in the sorted column ends the sorted order.
    BOOL SetModified(BOOL modified = TRUE, int row = -1, int col = -1);
    BOOL GetModified(int row = -1, int col = -1) const;
    // The Delete key's change: asks the owner (NM_GRID_BEGINEDIT, key 0), then applies and
    // notifies as an edit would.
    BOOL ReplaceCellText(int row, int col, const char* text);
    // The defaults of each kind of cell.
    CGridDefaultCell* GetDefaultCell(BOOL fixedRow, BOOL fixedCol) const;
    void SetImageList(CImageList* images) { m_pImageList = images; }
    CImageList* GetImageList() const { return m_pImageList; }

    // --- focus and selection ---------------------------------------------------------------
    SCellId GetFocusCell() const { return m_idCurrentCell; }
    // Answers the focus cell before.
    SCellId SetFocusCell(int row, int col);
    SCellId SetFocusCell(const SCellId& cell) { return SetFocusCell(cell.row, cell.col); }
    BOOL SelectRange(int minRow, int minCol, int maxRow, int maxCol, BOOL forceRepaint = FALSE, BOOL select = TRUE);
    BOOL SelectRange(const SCellRange& range, BOOL forceRepaint = FALSE, BOOL select = TRUE)
    {
        return SelectRange(range.minRow, range.minCol, range.maxRow, range.maxCol, forceRepaint, select);
    }
    void SelectAllCells();
    void SelectColumnsTo(int row, int col, BOOL forceRepaint = FALSE, BOOL select = TRUE);
    void SelectRowsTo(int row, int col, BOOL forceRepaint = FALSE, BOOL select = TRUE);
    void SelectCellsTo(int row, int col, BOOL forceRepaint = FALSE, BOOL select = TRUE);
    void ClearSelection();
    // The smallest block holding every selected cell; invalid (row count, column count, -1, -1)
    // when nothing is.
    SCellRange GetSelectionBounds() const;
    const CGridSelection& GetSelection() const { return m_selection; }
    // The press that began the last gesture: its cell and point, and the last mouse point.
    SCellId GetClickDownCell() const { return m_LeftClickDownCell; }
    CPoint GetButtonDownPoint() const { return m_LeftClickDownPoint; }
    CPoint GetLastMousePoint() const { return m_LastMousePoint; }
    EGridMouseMode GetMouseMode() const { return m_MouseMode; }

    // --- settings --------------------------------------------------------------------------
    void SetGridLines(int lines) { m_nGridLines = lines; Refresh(); }  // 0 none, 1 horizontal, 2 vertical, 3 both
    int GetGridLines() const { return m_nGridLines; }
    void SetEditable(BOOL on) { m_bEditable = on; }
    BOOL IsEditable() const { return m_bEditable; }
    void SetRowSelectMode(BOOL on, BOOL clearSelection = TRUE);
    BOOL GetRowSelectMode() const { return m_bRowSelectMode; }
    void SetSingleRowSelection(BOOL on) { m_bSingleRowSelection = on; }
    BOOL GetSingleRowSelection() const { return m_bSingleRowSelection; }
    void SetSingleColumnSelection(BOOL on) { m_bSingleColSelection = on; }
    BOOL GetSingleColumnSelection() const { return m_bSingleColSelection; }
    void SetRedrawEnabled(BOOL enable, BOOL resetScrollBars = FALSE);
    BOOL IsRedrawEnabled() const { return m_bAllowDraw; }
    void SetSelectionEnabled(BOOL on) { m_bEnableSelection = on; }
    BOOL IsSelectionEnabled() const { return m_bEnableSelection; }
    void SetHeaderRowSelects(BOOL on) { m_bFixedRowSelection = on; }
    BOOL GetHeaderRowSelects() const { return m_bFixedRowSelection; }
    void SetHeaderColumnSelects(BOOL on) { m_bFixedColumnSelection = on; }
    BOOL GetHeaderColumnSelects() const { return m_bFixedColumnSelection; }
    void SetSortOnHeaderClick(BOOL on) { m_bSortOnClick = on; }
    BOOL GetSortOnHeaderClick() const { return m_bSortOnClick; }
    void SetWantTab(BOOL on) { m_bWantTab = on; }
    BOOL GetWantTab() const { return m_bWantTab; }
    // Painting always goes through the window's client image, which is off-screen already; the
    // setting is kept for owners that set it.
    void SetDoubleBuffered(BOOL on) { m_bDoubleBuffer = on; }
    BOOL IsDoubleBuffered() const { return m_bDoubleBuffer; }
    void SetHoverInCallbackMode(BOOL on) { m_bTitleTips = on; }
    BOOL GetHoverInCallbackMode() const { return m_bTitleTips; }
    void SetHiddenColumnsGrabbable(BOOL on) { m_bHiddenColUnhide = on; }
    void SetHiddenRowsGrabbable(BOOL on) { m_bHiddenRowUnhide = on; }
    void SetColumnsCanHide(BOOL on) { m_bAllowColHide = on; }
    void SetRowsCanHide(BOOL on) { m_bAllowRowHide = on; }
    void SetHighlightFocusHeaders(BOOL on) { m_bTrackFocusCell = on; }
    BOOL GetHighlightFocusHeaders() const { return m_bTrackFocusCell; }
    void SetFrameFocusCell(BOOL on) { m_bFrameFocus = on; }
    BOOL GetFrameFocusCell() const { return m_bFrameFocus; }
    void SetAutoSizeStyle(int style) { m_nAutoSizeColumnStyle = style; }  // 1 fixed rows, 2 data rows
    int GetAutoSizeStyle() const { return m_nAutoSizeColumnStyle; }
    void SetDragScrollInterval(int ms) { m_nDragScrollInterval = ms; }
    void SetResizeCaptureWidth(int pixels) { m_nResizeCaptureRange = pixels; }
    void SetRowResizeEnabled(BOOL on) { m_bAllowRowResize = on; }
    void SetColumnResizeEnabled(BOOL on) { m_bAllowColumnResize = on; }
    void SetNotifyUnchangedEdit(BOOL on) { m_bNotifyUnchangedEdit = on; }
    void SetRowModeWhileDragging(BOOL on) { m_bRowModeWhileDragging = on; }
    // A cursor resource shown over cells instead of the cell's own; 0 for none.
    void SetCellCursorId(UINT id) { m_nCellCursorId = id; }
    void SetEditOnClick(BOOL on) { m_bEditOnClick = on; }
    BOOL GetEditOnClick() const { return m_bEditOnClick; }
    void SetGridLineColour(COLORREF colour) { m_crGridLineColour = colour; Refresh(); }
    COLORREF GetGridLineColour() const { return m_crGridLineColour; }
    void SetGridBackColour(COLORREF colour) { m_crGridBkColour = colour; Refresh(); }
    COLORREF GetGridBackColour() const { return m_crGridBkColour; }
    // Lines a wheel notch scrolls (the desktop's setting at construction); -1 a page.
    void SetWheelScrollLines(int lines) { m_nWheelLines = lines; }
    int GetWheelScrollLines() const { return m_nWheelLines; }

    // --- sorting ---------------------------------------------------------------------------
    // Sorts the data rows by the column; rows that compare equal keep their order. Selection and
    // focus are cleared. In callback mode only row heights move: the owner orders its own data.
    BOOL SortByColumn(GridCompareFunc compare, int col, BOOL ascending, LPARAM value);
    // Rows low to high (-1: the last row).
    BOOL SortRows(GridCompareFunc compare, int col, BOOL ascending, LPARAM value, int low, int high = -1);
    // Byte-wise order of the two cells' texts; 0 when either is missing.
    static int CompareCellTexts(const CGridCellBase* first, const CGridCellBase* second, LPARAM value);
    void SetSortColumn(int col);
    int GetSortColumn() const { return m_nSortColumn; }
    BOOL GetSortAscending() const { return m_bAscending; }
    // The order of header-click sorting (null: CompareCellTexts).
    void SetCompareFunction(GridCompareFunc compare) { m_pfnCompare = compare; }

    // --- printing ------------------------------------------------------------------------------
    // The print cycle of a view that shows the grid (its OnBeginPrinting, OnPrint and
    // OnEndPrinting hand on to these): the whole table over as many pages as it needs, rows
    // down and, with PrintScaleToPage, columns across, each page with the header rows and
    // columns again, a header (the window's caption and the program's title) and a footer
    // ("Page n of m" and the date). Without PrintScaleToPage a page is as wide as the table and
    // the paper's proportions give its height; with it a page holds what the screen would show
    // at three quarters of the paper's size. BeginPrinting sets the page count.
    virtual void BeginPrinting(CDC* dc, CPrintInfo* info);
    // The page info->m_nCurPage; it sets the context's mapping itself.
    virtual void PrintPage(CDC* dc, CPrintInfo* info);
    virtual void EndPrinting(CDC* dc, CPrintInfo* info);
    void SetPrintScaleToPage(BOOL on) { m_bPrintScaleToPage = on; }
    BOOL GetPrintScaleToPage() const { return m_bPrintScaleToPage; }
    // Cells print in their colours (on), or all black on white.
    void SetPrintColours(BOOL on) { m_bPrintColours = on; }
    BOOL GetPrintColours() const { return m_bPrintColours; }
    // The pages of the last BeginPrinting.
    int GetPrintPageCount() const { return m_nPagesDown * m_nPagesAcross; }

    // --- geometry, scrolling and painting -----------------------------------------------------
    // The cell under a client point; (-1, -1) outside the cells. Fixed cells only when allowed.
    SCellId HitTestCell(CPoint point, BOOL allowFixed = TRUE) const;
    SCellId GetTopLeftScrollCell(BOOL recalculate = FALSE) const;
    // The visible block from the top-left scroll cell; the rectangle (if asked) ends where the
    // cells or the client area end.
    SCellRange GetVisibleRange(RECT* rect = nullptr, BOOL recalculate = FALSE) const;
    // FALSE outside the table or for a data cell scrolled out above or left.
    BOOL GetCellOrigin(int row, int col, POINT* origin) const;
    // The cell's rectangle with its right and bottom edges inside it.
    BOOL GetCellRect(int row, int col, RECT* rect) const;
    BOOL GetRangeRect(const SCellRange& range, RECT* rect) const;
    BOOL IsCellVisible(int row, int col) const;
    void ScrollCellIntoView(int row, int col);
    void ResetScrollBars();
    void ShowScrollBarTracked(int bar, BOOL show);
    void Refresh();
    void InvalidateCell(int row, int col);
    void InvalidateRange(const SCellRange& range);
    BOOL RedrawRow(int row);
    BOOL AutoSizeColumn(int col, int style = 0, BOOL reset = TRUE);
    BOOL AutoSizeRow(int row, BOOL reset = TRUE);
    // Widens the last shown column to the client's right edge.
    void StretchLastColumn(BOOL redraw);

    // --- what subclasses replace -------------------------------------------------------------
    // Paints one cell now (through the DC given, else the window's).
    virtual BOOL RedrawCell(int row, int col, CDC* dc = nullptr);
    // Selects every data cell, telling the owner before and after.
    virtual void SelectAll();
    virtual void OnFixedColumnClick(SCellId& cell);
    virtual void OnFixedRowClick(SCellId& cell);
    virtual void BeginCellEdit(int row, int col, CPoint point, UINT key);
    virtual void EndCellEdit(int row, int col, const char* text);
    virtual BOOL ValidateCellEdit(int row, int col, const char* text);
    // Ends the editor of the cell being edited.
    virtual void EndEditing();
    virtual void DrawGrid(CDC* dc);
    virtual std::unique_ptr<CGridCellBase> CreateCell(int row, int col);
    virtual void DestroyCell(int row, int col);

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override { return TRUE; }
    void OnSize(UINT type, int cx, int cy) override;
    void OnHScroll(UINT code, UINT pos, CWnd* bar) override;
    void OnVScroll(UINT code, UINT pos, CWnd* bar) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint screenPoint) override;
    UINT OnGetDlgCode() override;
    void OnTimer(UINT_PTR id) override;
    void OnCaptureChanged(CWnd* holder) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnRButtonUp(UINT flags, CPoint point) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnKeyUp(UINT vk, UINT repeat, UINT flags) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnDestroy() override;

    // The pieces of a printed page, in the page's logical units (screen pixels at the scale of
    // the page): the band above the rows (the rectangle's height), the band below them.
    virtual void PrintPageHeader(CDC* dc, CPrintInfo* info, const CRect& band);
    virtual void PrintPageFooter(CDC* dc, CPrintInfo* info, const CRect& band);
    // The header rows over the page's columns (the corner cells on the first page across),
    // from the window origin's y = -their height.
    virtual void PrintHeaderRows(CDC* dc, CPrintInfo* info);
    // The header columns' cells of the page's rows.
    virtual void PrintHeaderColumns(CDC* dc, CPrintInfo* info);
    // The cells of the row from column first up to (not including) column end, left to right
    // from x, their top at y, with their grid lines; the x after the last.
    virtual int PrintCellRun(CDC* dc, int first, int end, int row, int x, int y, bool firstRowOfPage);

    // One painted row or column: its index, where it starts and its size (client pixels).
    struct SPaintSpan {
        int index;
        int at;
        int size;
    };
    // What a paint covers: the clip box, the client area, the cells' extent, and the data rows
    // and columns that meet the clip.
    struct SPaintLayout {
        CRect clip;
        CRect client;
        CRect cells;
        std::vector<SPaintSpan> rows;
        std::vector<SPaintSpan> cols;
    };
    // DrawGrid's first half: the backgrounds and every cell the clip meets (in callback mode
    // after the cache hint of the visible block, whose end the caller announces after its grid
    // lines); false when nothing is to be painted.
    bool PaintCells(CDC* dc, SPaintLayout& layout);

    // Sends the notice to the owner (else the parent) while the window exists; answers its result.
    LRESULT SendNotify(NMHDR* hdr, UINT code) const;
    LRESULT SendMessageToOwner(int row, int col, UINT code, int key = 0) const;
    LRESULT SendCacheHint(const SCellRange& range) const;

private:
    friend class CGridCellBase;
    using Row = std::vector<std::unique_ptr<CGridCellBase>>;

    void OnSelectAllCommand();
    void OnUpdateSelectAll(CCmdUI* cmdUI);
    LRESULT OnImeChar(WPARAM ch, LPARAM);
    LRESULT OnSetFontMessage(WPARAM font, LPARAM redraw);
    LRESULT OnGetFontMessage(WPARAM, LPARAM);
    LRESULT OnSysColorChange(WPARAM, LPARAM);
    void OnEndInPlaceEdit(NMHDR* hdr, LRESULT* result);

    // Whether the point lies on a divider of the header rows (between columns) or of the header
    // columns (between rows).
    bool IsOverDivider(CPoint point, bool column) const;
    bool IsOverColumnDivider(CPoint point) const { return IsOverDivider(point, true); }
    bool IsOverRowDivider(CPoint point) const { return IsOverDivider(point, false); }
    // A press on a divider: the row or column it resizes, the band, the cursor's confinement.
    void StartResize(CPoint point, bool column);
    void EndResize(CPoint point, bool column);
    // The 2-pixel band that shows where a dragged divider is, inverted (drawn twice, it is gone).
    void InvertBand(bool column, int at);
    void ExtendSelectionByMode(const SCellId& cell);
    void EndRowModeWhileDragging();
    void OnDragScrollTimer();
    void HeaderClickSort(int col);
    // Repaints the visible cells whose look the selection's change changed (through the DC given,
    // else by invalidating them).
    void RepaintSelectionChange(const CGridSelection& before, bool markChanged, CDC* dc);
    // Cell mode: gives the block's cells the drag mark.
    void ApplyDragMark(const SCellRange& block, BOOL mark);
    bool InCellMode() const { return !m_bCallbackMode; }
    CGridCellBase* StoredCell(int row, int col) const;
    void MarkFixedCells(bool rows, int before, int after);
    void FillCallbackCell(int row, int col) const;
    // One scroll request of a bar (SB_LINEUP ... SB_THUMBTRACK).
    void ScrollBy(int bar, UINT code);
    // After the scroll position moved: the picture of the part that scrolls moves with the cells
    // and what it uncovers is painted.
    void ScrollContents(int bar, const SCellId& topLeftBefore);
    void RepaintFocusHeaders(const SCellId& cell, bool columnChanged, bool rowChanged);
    // The point relative to the cell's top-left corner ((0, 0) when it has no place).
    CPoint RelativeToCell(const SCellId& cell, CPoint point) const;

    // The table.
    CGridAxis m_rows;
    CGridAxis m_cols;
    int m_nFixedRows = 0;
    int m_nFixedCols = 0;
    std::vector<Row> m_cells;  // outside callback mode
    std::unique_ptr<CGridDefaultCell> m_defaultCells[4];  // data, fixed column, fixed row, corner

    // Focus, selection and the mouse.
    SCellId m_idCurrentCell;
    SCellId m_SelectionStartCell;
    SCellId m_LeftClickDownCell;
    mutable SCellId m_idTopLeftCell;  // row -1: to be worked out again
    CGridSelection m_selection;
    CGridSelection m_prevSelection;  // the selection a Ctrl+click adds to
    SCellRange m_dragMarkBlock;      // cell mode: the block whose cells carry the drag mark ...
    BOOL m_bDragMarkValue = FALSE;   // ... and its value
    EGridMouseMode m_MouseMode = GMM_NONE;
    BOOL m_bLMouseButtonDown = FALSE;
    CPoint m_LeftClickDownPoint{-1, -1};
    CPoint m_LastMousePoint{-1, -1};
    CPoint m_CurrentMousePoint{-1, -1};  // the mouse during a drag, (-1, -1) otherwise
    UINT_PTR m_nTimerID = 0;
    int m_nResizeAt = -1;  // the column or row being resized
    int m_nBandAt = -1;    // where the resize band is drawn ...
    int m_nBandFrom = 0;   // ... from the top (left) of the header cell on
    int m_nWheelRemainder = 0;  // wheel delta (times lines) short of a whole line
    SCellId m_editCell;    // the cell being edited
    HWND m_hEditor = nullptr;

    // Settings.
    int m_nGridLines = 3;
    BOOL m_bEditable = TRUE;
    BOOL m_bRowSelectMode = FALSE;
    BOOL m_bSingleRowSelection = FALSE;
    BOOL m_bSingleColSelection = FALSE;
    BOOL m_bAllowDraw = TRUE;
    BOOL m_bEnableSelection = TRUE;
    BOOL m_bFixedRowSelection = TRUE;
    BOOL m_bFixedColumnSelection = TRUE;
    BOOL m_bSortOnClick = FALSE;
    BOOL m_bWantTab = TRUE;
    BOOL m_bDoubleBuffer = TRUE;
    BOOL m_bTitleTips = TRUE;
    BOOL m_bHiddenColUnhide = TRUE;
    BOOL m_bHiddenRowUnhide = TRUE;
    BOOL m_bAllowColHide = TRUE;
    BOOL m_bAllowRowHide = TRUE;
    BOOL m_bTrackFocusCell = TRUE;
    BOOL m_bFrameFocus = TRUE;
    int m_nAutoSizeColumnStyle = 3;
    BOOL m_bCallbackMode = FALSE;
    int m_nDragScrollInterval = 25;
    int m_nResizeCaptureRange = 3;
    BOOL m_bAllowRowResize = TRUE;
    BOOL m_bAllowColumnResize = TRUE;
    BOOL m_bNotifyUnchangedEdit = FALSE;
    BOOL m_bRowModeWhileDragging = FALSE;
    UINT m_nCellCursorId = 0;
    BOOL m_bEditOnClick = TRUE;
    BOOL m_bModified = FALSE;

    // Printing: the layout BeginPrinting works out for PrintPage.
    // The first data row (column) of each page down (across).
    std::vector<int> PageStarts(bool rows, int area) const;
    // The row (or column) after the last that fits on the page starting at first.
    int PrintedEnd(bool rows, int first) const;
    std::unique_ptr<CFont> m_pPrintFont;
    CSize m_printChar{0, 0};        // the print font's average character and line
    CSize m_printerPage{0, 0};      // HORZRES x VERTRES, dots
    CSize m_logicalPage{0, 0};      // the page in logical units
    int m_nRowsArea = 0;            // the height the data rows of a page may take
    int m_nColsArea = 0;            // the width the data columns of a page may take
    int m_nPagesDown = 0;
    int m_nPagesAcross = 0;
    int m_nPageFirstRow = 0;        // of the page being printed
    int m_nPageFirstCol = 0;
    BOOL m_bPrintScaleToPage = FALSE;
    BOOL m_bPrintColours = TRUE;
    static constexpr int kHeaderLines = 2;
    static constexpr int kFooterLines = 2;
    static constexpr int kGapLines = 1;
    static constexpr int kLeftMarginChars = 4;
    static constexpr int kRightMarginChars = 4;

    // Sorting.
    int m_nSortColumn = -1;
    BOOL m_bAscending = TRUE;
    GridCompareFunc m_pfnCompare = nullptr;

    // Scrolling.
    int m_nVScrollMax = 0;
    int m_nHScrollMax = 0;
    int m_nBarState = 0;  // 1 horizontal shown, 2 vertical shown

    // Colours: the grid's own and the system's as they were last seen.
    COLORREF m_crGridLineColour = RGB(192, 192, 192);
    COLORREF m_crGridBkColour;
    COLORREF m_crWindowText, m_crWindowColour, m_cr3DFace, m_crShadow;
    int m_nWheelLines = 3;

    CImageList* m_pImageList = nullptr;
    GridCellDataCallback m_pfnCallback = nullptr;
    LPARAM m_lCallbackValue = 0;
};
