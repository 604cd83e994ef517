#pragma once
// A text label over the skin: its text in its colour on the parent's background, an ampersand
// shown as itself. A click and the mouse over it are told to the parent (a CSkinDialog).
// User-interface thread.
#include "CStatic.h"

class CSkinLabel : public CStatic {
public:
    // Sets the text when it differs from the one shown (an empty text becomes eight blanks) and
    // repaints the label.
    void SetText(const char* text);
    virtual void Reload();

    COLORREF m_crText = RGB(0, 0, 0);

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
};
