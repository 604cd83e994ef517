#pragma once
// Our up-down control with its buddy edit. Positions are 16-bit. With UDS_SETBUDDYINT the buddy's
// text is the truth: a new position is written into it, and GetPos reads it back, putting a
// non-zero error word in the high half when the text is not a number inside the range (the low
// half then keeps the last good position). With UDS_ARROWKEYS the Up and Down keys in the buddy
// step as the arrows do; with UDS_WRAP a step past one end goes on from the other.
//
// Each step asks the parent first (WM_NOTIFY UDN_DELTAPOS with the position and the step; a
// non-zero answer refuses, and a changed step is taken), then moves, writes the buddy and sends
// WM_VSCROLL (SB_THUMBPOSITION, position). Holding an arrow (or a key) repeats the step, and the
// step grows with the time held as the acceleration table says (SetAccel; by default 1, from 2
// seconds on 5, from 5 seconds on 20).
#include "CWnd.h"

#include <functional>
#include <vector>

class CSpinButtonCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    CWnd* SetBuddy(CWnd* buddy);
    CWnd* GetBuddy() const;
    void SetRange(short lower, short upper);
    void GetRange(int& lower, int& upper) const;
    int SetPos(int pos);
    DWORD GetPos() const;  // MAKELONG(position, error)
    BOOL SetAccel(int count, const UDACCEL* accels);
    std::vector<UDACCEL> GetAccel() const;
    // One click on an arrow: up (+1) or down (-1), the first step of the acceleration table.
    void Step(int direction);

    // Tests: the milliseconds clock the acceleration reads (an empty function: the system's).
    static void SetClockHook(std::function<DWORD()> clock);

private:
    struct State;
    State* Data() const;
    friend struct SpinInput;
    // A step while an arrow or a key is held, by the acceleration after the time held.
    void StepHeld(int direction);
    void BeginHold();
};
