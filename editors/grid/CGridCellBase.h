#pragma once
// One cell of the grid control: what it shows (text, image, colours, font, format, margin), its
// state bits, and how it paints, measures and edits itself. The base keeps only the state and the
// drag mark; its attribute setters do nothing and its getters answer nothing, so that a cell
// class stores only what it needs. A cell leaves unset attributes to the default cell of its kind
// (data, fixed column, fixed row, corner). User-interface thread only.
#include "CDC.h"
#include "GridDefs.h"

class CGridCtrl;
class CGridDefaultCell;
class CWnd;

class CGridCellBase {
public:
    CGridCellBase() = default;
    CGridCellBase(const CGridCellBase&) = delete;
    CGridCellBase& operator=(const CGridCellBase&) = delete;
    virtual ~CGridCellBase() = default;

    virtual void SetText(const char* text) {}
    virtual void SetImage(int image) {}
    virtual void SetData(LPARAM param) {}
    virtual void SetState(UINT state) { m_nState = state; }
    virtual void SetFormat(UINT format) {}
    virtual void SetTextColour(COLORREF colour) {}
    virtual void SetBackColour(COLORREF colour) {}
    virtual void SetFont(const LOGFONT* font) {}
    virtual void SetMargin(int margin) {}
    virtual void SetGrid(CGridCtrl* grid) {}
    // Told after a sort moved the cell; nothing is kept.
    virtual void SetCoords(int row, int col) {}

    // Null for no text.
    virtual const char* GetText() const { return nullptr; }
    virtual const char* GetTipText() const { return GetText(); }
    virtual int GetImage() const { return -1; }
    virtual LPARAM GetData() const { return 0; }
    virtual UINT GetState() const { return m_nState; }
    virtual UINT GetFormat() const { return 0; }
    virtual COLORREF GetTextColour() const { return 0; }
    virtual COLORREF GetBackColour() const { return 0; }
    virtual const LOGFONT* GetFont() const { return nullptr; }
    virtual CFont* GetFontObject() const { return nullptr; }
    virtual CGridCtrl* GetGrid() const { return nullptr; }
    // The open in-place editor, null when none.
    virtual CWnd* GetEditWnd() const { return nullptr; }
    virtual int GetMargin() const { return 0; }
    // The default cell of this cell's kind; null without a grid.
    virtual CGridDefaultCell* GetDefaultCell() const;
    virtual BOOL IsDefaultFont() const { return TRUE; }
    virtual BOOL IsEditing() const { return FALSE; }

    virtual BOOL IsFocused() const { return GetState() & CELL_FOCUSED; }
    virtual BOOL IsFixed() const { return GetState() & CELL_FIXED; }
    virtual BOOL IsFixedCol() const { return GetState() & CELL_FIXEDCOL; }
    virtual BOOL IsFixedRow() const { return GetState() & CELL_FIXEDROW; }
    virtual BOOL IsSelected() const { return GetState() & CELL_SELECTED; }
    virtual BOOL IsReadOnly() const { return GetState() & CELL_READONLY; }
    virtual BOOL IsModified() const { return GetState() & CELL_MODIFIED; }
    virtual BOOL IsMarked() const { return GetState() & CELL_MARKED; }
    virtual BOOL IsNoLeftEdge() const { return GetState() & CELL_NOLEFTEDGE; }
    virtual BOOL IsNoRightEdge() const { return GetState() & CELL_NORIGHTEDGE; }
    virtual BOOL IsNumeric() const { return GetState() & CELL_NUMERIC; }
    virtual BOOL IsSpin() const { return GetState() & CELL_SPIN; }

    // Takes the other's attributes as its getters answer them (defaults resolved into values).
    virtual void CopyFrom(const CGridCellBase& other);
    virtual void Reset();

    // Paints the cell into the rectangle, whose right and bottom edges are inside the cell.
    virtual BOOL Draw(CDC* dc, int row, int col, CRect rect, BOOL erase = TRUE);
    // Paints the cell on a printed page into the rectangle (right and bottom edges inside it), in
    // the print colours when the grid asks for them: fixed cells in their own colours, other
    // cells black text on white unless they have colours of their own.
    virtual BOOL PrintCell(CDC* dc, int row, int col, CRect rect);
    // Where the text goes within the cell's rectangle (right of the image).
    virtual BOOL GetTextRect(RECT* rect);
    virtual BOOL GetTipTextRect(RECT* rect) { return GetTextRect(rect); }
    // The text's size in the cell's font with its margins; without a text the default cell's size.
    virtual CSize GetTextExtent(const char* text, CDC* dc = nullptr);
    // The size the cell's text and image need.
    virtual CSize GetCellExtent(CDC* dc);

    // Opens an editor over the rectangle; the key is the one that started the edit (VK_LBUTTON
    // for a click).
    virtual BOOL Edit(int row, int col, CRect rect, CPoint point, UINT id, UINT key) { return FALSE; }
    virtual BOOL ValidateEdit(const char* text) { return TRUE; }
    // Ends the open editor, if any.
    virtual void EndEdit() {}
    // The edit has been applied: the cell forgets its editor.
    virtual void OnEndEdit() {}

    // The mouse: hover, and clicks with the point relative to the cell's top-left corner.
    virtual void OnMouseEnter() {}
    virtual void OnMouseOver() {}
    virtual void OnMouseLeave() {}
    virtual void OnClick(CPoint point) {}
    virtual void OnClickDown(CPoint point) {}
    virtual void OnRClick(CPoint point) {}
    virtual void OnDblClick(CPoint point) {}
    virtual BOOL OnSetCursor();

    // Set by the grid's selection while a drag has moved far enough: a single selected row is
    // highlighted only then.
    BOOL GetDragMark() const { return m_nDragMark != 0; }
    void SetDragMark(BOOL mark) { m_nDragMark = mark ? 1 : 0; }

protected:
    UINT m_nState = 0;
    BYTE m_nDragMark = 0;
};
