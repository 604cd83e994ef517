#pragma once
// A trackbar; moving it by the user sends WM_HSCROLL (SB_THUMBTRACK, position) to the parent.
#include "CWnd.h"

class CSliderCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetRange(int min, int max, BOOL redraw = FALSE);
    int GetRangeMin() const;
    int GetRangeMax() const;
    void SetPos(int pos);
    int GetPos() const;
};
