#pragma once
// The mixer's rotary knob: a 15 x 15 face with a red pointer. Its value runs over a range (the
// mixer's 0..127); its pointer sweeps 260 degrees clockwise from bearing 230 (the minimum) through
// straight up to bearing 129 (the maximum), bearings 130 to 229 being the dead zone at the
// bottom. Dragging is horizontal: the knob's centre column is the middle of the range and each
// pixel to the right adds 2. Each drag step sends the parent WM_HSCROLL (SB_THUMBPOSITION, the
// value); a double-click sends NM_DBLCLK. Its tip, which it answers itself, shows the value
// (mode 0), the tempo scale (mode 1) or the transposition (mode 2) the pointer gives.
// User-interface thread.
#include "CStatic.h"

#include <memory>

class CToolTipCtrl;

class CSkinAngleCtrl : public CStatic {
public:
    CSkinAngleCtrl();
    ~CSkinAngleCtrl() override;

    // Ignored unless min < max; the value is limited to the new range.
    void SetRange(int min, int max);
    int GetRangeMin() const { return m_nMin; }
    int GetRangeMax() const { return m_nMax; }
    // The value limited to the range; the pointer follows the value given (not limited) for 0 to
    // 127 and stays where it is for others.
    void SetValue(int value);
    int GetValue() const { return m_nValue; }
    int GetBearing() const;
    void SetBearing(int bearing);
    void SetTipMode(int mode) { m_nTipMode = mode; }
    int GetTipMode() const { return m_nTipMode; }
    void Redraw();
    // The value the pointer shows (0 to 127), the pointer first moved out of the dead zone to
    // the nearer end of the sweep; mixer::kNoValue at the dead zone's middle.
    int ReadPointer();
    // The pointer's end on the face (client pixels) as last painted.
    CPoint GetPointerTip() const;
    // The tip's text now (the knob's answer to TTN_NEEDTEXT); modes 1 and 2 may move the pointer
    // out of the dead zone first.
    CString GetTipText();
    BOOL IsDragging() const { return m_bDragging; }

    INT_PTR OnToolHitTest(CPoint point, TOOLINFO* info) const override;

protected:
    void PreSubclassWindow() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnKeyUp(UINT vk, UINT repeat, UINT flags) override;
    void OnSetFocus(CWnd* old) override;
    void OnKillFocus(CWnd* next) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnDestroy() override;

private:
    void SendToParent(UINT message, WPARAM wParam, LPARAM lParam);
    void EndTracking();

    int m_nMin = 0;
    int m_nMax = 255;
    int m_nValue = 0;
    double m_dAngle = 220.0;      // degrees counter-clockwise from the positive x axis, y up
    double m_dTolerance = 360.0;  // a press this close to the pointer's angle starts a drag
    int m_nTipMode = 0;
    int m_nPointer = 0;  // 0..64: the sweep position / 4 when last painted
    CPoint m_centre;
    BOOL m_bRelayout = TRUE;
    BOOL m_bDragging = FALSE;
    std::unique_ptr<CToolTipCtrl> m_pTracking;
};
