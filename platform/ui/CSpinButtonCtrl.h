#pragma once
// Our up-down control with its buddy edit. Positions are 16-bit; the buddy's text is the truth:
// GetPos reads it back and puts a non-zero error word in the high half when the text is not a
// number inside the range (the low half then keeps the last good position). A step by the user
// writes the new position into the buddy and sends WM_VSCROLL (SB_THUMBPOSITION) to the parent.
#include "CWnd.h"

class QToolButton;

class CSpinButtonCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    CWnd* SetBuddy(CWnd* buddy);
    CWnd* GetBuddy() const;
    void SetRange(short lower, short upper);
    void GetRange(int& lower, int& upper) const;
    int SetPos(int pos);
    DWORD GetPos() const;  // MAKELONG(position, error)
    // One step up (+1) or down (-1), as a click on an arrow.
    void Step(int delta);

private:
    struct State;
    State* Data() const;
};
