#pragma once
// A trackbar, horizontal or (TBS_VERT) vertical with its minimum at the top. What the user does
// reaches the parent as WM_HSCROLL (WM_VSCROLL for a vertical one) with the trackbar's code and
// position: TB_LINEUP/TB_LINEDOWN for the arrow keys, TB_PAGEUP/TB_PAGEDOWN for Page Up/Down and
// clicks beside the thumb, TB_TOP/TB_BOTTOM for Home/End, TB_THUMBTRACK while the thumb is
// dragged and TB_THUMBPOSITION where it is let go; each action ends with TB_ENDTRACK. Positions
// set by the program are not announced.
#include "CWnd.h"

class CSliderCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetRange(int min, int max, BOOL redraw = FALSE);
    int GetRangeMin() const;
    int GetRangeMax() const;
    void SetPos(int pos);
    int GetPos() const;
    // The step of an arrow key and of a page.
    void SetLineSize(int size);
    void SetPageSize(int size);
    // A tick mark every freq positions (0: none).
    void SetTicFreq(int freq);
    // The thumb's rectangle in client coordinates (TBM_GETTHUMBRECT).
    void GetThumbRect(RECT* r) const;
    // From now on the trackbar's look is the window object's: OnPaint draws it into a client
    // image (erased first when the invalidation asked for it), as a custom window's, whenever Qt
    // repaints it (a moved thumb) or the program invalidates it. Input stays the trackbar's.
    void EnableOwnerPaint();
};
