#pragma once
// The grid of the event lists: a callback-mode grid control that underlines the focus row with a
// red line and repaints whole rows where the plain grid repaints one cell, so that a focus or
// selection change moves the red line together with its row. In the event lists the focus cell
// always lies in the selected row, so the line marks the current event. User-interface thread.
#include "CGridCtrl.h"

class CMidiGridCtrl : public CGridCtrl {
public:
    static constexpr COLORREF kFocusLineColour = RGB(255, 0, 0);

    CMidiGridCtrl() : CGridCtrl(0, 0, 0, 0) {}

    // The plain grid's painting, with the horizontal line under the focus row in red.
    void DrawGrid(CDC* dc) override;
    // Invalidates the data cells of the cell's row; they are painted at the next WM_PAINT.
    BOOL RedrawCell(int row, int col, CDC* dc = nullptr) override;
    // A line with the context's pen, or with a red pen of width 0 taken for this line alone.
    virtual void DrawLine(CDC* dc, int x1, int y1, int x2, int y2, BOOL red);
};
