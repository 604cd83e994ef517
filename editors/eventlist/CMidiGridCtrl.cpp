/*
 * Paints the cells, then rules lines along the spans that PaintCells reported, and widens a
 * one-cell repaint to its whole row so that the red line keeps pace.
 */
#include "CMidiGridCtrl.h"

#include "CDC.h"
#include "CRgn.h"

void CMidiGridCtrl::DrawGrid(CDC* dc)
{
    SPaintLayout layout;
    if (!PaintCells(dc, layout))
        return;
    const int fixedW = GetFixedColumnWidth(), fixedH = GetFixedRowHeight();
    const int lines = GetGridLines();
    CPen pen;
    pen.CreatePen(PS_SOLID, 0, GetGridLineColour());
    CPen* oldPen = dc->SelectObject(&pen);
    if (lines == 2 || lines == 3)
        for (const SPaintSpan& c : layout.cols)
            DrawLine(dc, c.at + c.size - 1, fixedH, c.at + c.size - 1, layout.cells.bottom, FALSE);
    // A row's line runs across every column even where the update region is narrower, so that
    // the line under a row is never half red.
    CRgn whole;
    whole.CreateRectRgnIndirect(&layout.client);
    dc->SelectClipRgn(&whole);
    if (lines == 1 || lines == 3) {
        const int focusRow = GetFocusCell().row;
        for (const SPaintSpan& r : layout.rows) {
            // The line takes the span's last pixel: a row at 20 with height 18 is ruled at y 37.
            const int y = r.at + r.size - 1;
            DrawLine(dc, fixedW, y, layout.cells.right, y, r.index == focusRow);
        }
    }
    dc->SelectObject(oldPen);
    if (IsCallbackMode())
        SendCacheHint(SCellRange());
}

BOOL CMidiGridCtrl::RedrawCell(int row, int col, CDC* dc)
{
    CRect rect;
    if (!IsRedrawEnabled() || !IsCellVisible(row, col) || !GetCellRect(row, col, &rect))
        return FALSE;
    // The rectangle's value is not needed, only whether the cell has one; the range then runs from
    // the first data column to the last.
    InvalidateRange(SCellRange(row, GetFixedColumnCount(), row, GetColumnCount() - 1));
    return TRUE;
}

void CMidiGridCtrl::DrawLine(CDC* dc, int x1, int y1, int x2, int y2, BOOL red)
{
    CPen redPen;
    CPen* oldPen = nullptr;
    if (red) {
        redPen.CreatePen(PS_SOLID, 0, kFocusLineColour);
        oldPen = dc->SelectObject(&redPen);
    }
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
    // redPen must leave the context before its destructor deletes it at the end of this method.
    if (oldPen)
        dc->SelectObject(oldPen);
}
