#pragma once
// The scroll bar of a scroll form: keys never move it, and it gives the focus straight back to the
// window that had it, so the arrow keys stay with the editor view.
#include "CScrollBar.h"

class COwnerScrollBar : public CScrollBar {
public:
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override {}
    void OnKeyUp(UINT vk, UINT repeat, UINT flags) override {}
    void OnChar(UINT ch, UINT repeat, UINT flags) override {}
    void OnSetFocus(CWnd* old) override;
};
