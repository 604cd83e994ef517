#pragma once
// A report list whose first column behaves like a tree: every row has an indentation level, an
// icon and a two-state flag, and a row is dragged to a new place together with the indented rows
// that follow it (its children). The control keeps its own record of every row, index-parallel
// to the list's items (item i shows row i; its item data is i). The other columns' cells are
// drawn by DrawSubItem.
//
// A drag: a press on a row moved past the list's drag distance begins it when CanBeginDrag
// allows; the row's picture follows the mouse, the row under it (when IsDropAllowed) shows as
// the hot item, and while the mouse is held near the top or bottom edge the list scrolls one row
// each few steps of the auto-scroll timer (the nearer the edge, or the farther past it, the
// faster); releasing the button over an allowed row moves the dragged rows before it (MoveRow).
//
// The operations a derived control changes are virtual. User-interface thread.
#include "CListCtrl.h"

#include <memory>
#include <vector>

class CImageList;

struct STreeRow {
    int indent = 0;
    int image = 0;
    std::vector<CString> texts;  // one per column
    bool flag = false;           // expanded or ticked, as the derived control reads it
    void* data = nullptr;
};

class CTreeListCtrl : public CListCtrl {
public:
    static constexpr UINT kImagesBitmap = 205;
    static constexpr int kImageSize = 16;
    static constexpr UINT_PTR kAutoScrollTimer = 1001;
    static constexpr UINT kAutoScrollPeriodMs = 100;
    // The band at the top and bottom edges where the auto-scroll begins, and the distance that
    // makes each step of it faster.
    static constexpr int kScrollZone = 10;
    static constexpr int kScrollStepDistance = 20;

    CTreeListCtrl();
    ~CTreeListCtrl() override;

    // The list with full-row selection and hot tracking; then OnInitControl.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) override;

    // ---- Rows ----
    // Appends a row (its texts as many as the columns, the first one given) and its item;
    // answers its index.
    virtual int InsertRow(const char* text, int image, int indent, bool flag);
    // Inserts an item showing the record at the index; answers the item's index.
    virtual int InsertRowItem(int index, LPARAM itemData, const STreeRow& row);
    // The row operations take a valid row index.
    virtual void SetRowData(int index, void* data);
    virtual void* GetRowData(int index) const;
    virtual void SetRowText(int index, int column, const char* text);
    virtual void SetItemImage(int index, int column, int image);
    // The item's state image number (bits 12-15 of its state).
    virtual void SetStateImage(int index, int image);
    virtual void SetRowFlag(int index, bool flag);
    virtual bool IsRowFlagClear(int index) const;
    virtual void OnInitControl() {}
    // The small image list: the strip of bitmap 205, magenta its key colour.
    virtual BOOL LoadImages();
    virtual void DeleteAllRows();
    virtual void CollapseRow(int index);
    virtual int ExpandRow(int index);
    virtual int GetIndent(int index) const;
    virtual int GetFirstSelected() const;
    int GetRowCount() const { return int(m_rows.size()); }
    const STreeRow& GetRow(int index) const { return m_rows[std::size_t(index)]; }

    // ---- Hit tests ----
    // The row under the point (list hit test) and, in subItem, the first of columns 1 to 3 whose
    // cell holds the point (0 when none does).
    virtual int HitTestEx(CPoint point, int* subItem, UINT* flags = nullptr) const;
    virtual bool ItemExists(int index, int subItem) const;

    // ---- Clicks ----
    // A click left of the label, right of the row's indentation: the flag changes.
    virtual LRESULT OnIconClick(int index, const NMITEMACTIVATE* notice);
    // A click on the label or a cell.
    virtual LRESULT OnCellClick(int index, int subItem, const NMITEMACTIVATE* notice) { return 1; }

    // ---- Drawing ----
    // The colours of a cell of the row being drawn: highlight for a selected row (in every cell
    // with full-row selection, else in column 0), button face when the list has no focus and
    // shows its selection always; otherwise as given.
    virtual void GetCellColors(int index, int subItem, COLORREF& text, COLORREF& back) const;
    // Draws a cell of columns 1 and up (column 1 its text, the others image number = column);
    // FALSE for column 0, which the list draws itself.
    virtual BOOL DrawSubItem(int index, int subItem, NMLVCUSTOMDRAW* record);
    virtual void DrawCellText(int index, int subItem, const CString& text, CDC* dc, COLORREF textColour,
                              COLORREF backColour, const CRect& cell);
    // Fills the cell and draws the image at its left, vertically centred, cut to the cell; only
    // the fill for a negative image.
    virtual void DrawCellImage(int index, int subItem, int image, CDC* dc, COLORREF textColour,
                               COLORREF backColour, const CRect& cell);

    // ---- Drag ----
    virtual BOOL CanBeginDrag(const NMLISTVIEW* notice);
    virtual BOOL IsDropAllowed();
    virtual void EndDrag(UINT flags, CPoint point);
    virtual void DragMove(UINT flags, CPoint point);
    // Nothing for -1 or the hot item; otherwise the row becomes the hot item, drawn at once.
    virtual BOOL SetHotItem(int index);
    virtual int GetHotItem() const { return CListCtrl::GetHotItem(); }
    virtual void MoveRow(int source, int target);
    bool IsDragging() const { return m_bDragging; }
    int GetDragSource() const { return m_nDragSource; }
    int GetDropTarget() const { return m_nDropTarget; }

protected:
    // The notices the list sends, reflected back to the control.
    virtual LRESULT OnClickNotice(const NMITEMACTIVATE* notice);
    virtual LRESULT OnCustomDraw(NMLVCUSTOMDRAW* record);
    virtual void OnBeginDrag(const NMLISTVIEW* notice);
    virtual LRESULT OnBeginLabelEdit(NMLVDISPINFO*) { return 0; }
    // The list keeps its text: a derived control that renames rows sets the text itself.
    virtual LRESULT OnEndLabelEdit(NMLVDISPINFO*) { return 0; }

    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    void OnCaptureChanged(CWnd* newHolder) override;

    // One step of the auto-scroll timer.
    void AutoScrollStep();
    // Moves count rows from first to just before target (a row index before the move) and shows
    // the rows again; nothing when the target lies inside the moved rows.
    void MoveRows(int first, int count, int target);
    // Deletes every item and inserts one for each row record, redraw off meanwhile.
    void ReinsertAllItems();
    // The row and its indented rows that follow: the end (one past the last).
    int ChildrenEnd(int index) const;
    // The state of the row being drawn (CDIS_*), which GetCellColors reads.
    UINT m_uDrawState = 0;

    std::unique_ptr<CImageList> m_pImages;
    std::vector<STreeRow> m_rows;
    // The system colours, read once.
    COLORREF m_clrBtnFace;
    COLORREF m_clrGrayText;
    COLORREF m_clrHighlight;
    COLORREF m_clrHighlightText;
    COLORREF m_clrWindow;
    COLORREF m_clrWindowText;

private:
    BOOL ReflectClick(NMHDR* header, LRESULT* result);
    BOOL ReflectCustomDraw(NMHDR* header, LRESULT* result);
    BOOL ReflectBeginDrag(NMHDR* header, LRESULT* result);
    BOOL ReflectBeginLabelEdit(NMHDR* header, LRESULT* result);
    BOOL ReflectEndLabelEdit(NMHDR* header, LRESULT* result);
    // Ends a drag: the picture, the capture, the timer and the hot item go back; with drop the
    // rows move when the target allows it.
    void FinishDrag(bool drop);

    std::unique_ptr<CImageList> m_pDragImage;
    int m_nDragSource = -1;
    int m_nDropTarget = -1;
    int m_nSavedHot = -1;
    bool m_bHotSaved = false;
    bool m_bDragging = false;
    bool m_bFinishing = false;
    int m_nScrollTicks = 0;
    StdCursor m_cursor = StdCursor::Arrow;
};
