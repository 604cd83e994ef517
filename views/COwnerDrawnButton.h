#pragma once
// The small "+" and "-" zoom buttons of the scroll forms: owner-drawn push buttons that never keep
// the keyboard focus. A press captures the mouse and shows the button pushed; leaving it while
// pressed lets go; releasing over it posts its command to the parent. Either way the focus goes
// back to the window that had it (the editor view), so the keys keep going there.
#include "CButton.h"

class COwnerDrawnButton : public CButton {
public:
    bool IsPressed() const { return m_bPressed; }
    void DrawItem(DRAWITEMSTRUCT* item) override;

protected:
    void OnSetFocus(CWnd* old) override;
    void OnLButtonDown(UINT flags, CPoint p) override;
    void OnMouseMove(UINT flags, CPoint p) override;
    void OnLButtonUp(UINT flags, CPoint p) override;

private:
    void GiveFocusBack();

    bool m_bPressed = false;
    HWND m_hPreviousFocus = nullptr;
};
