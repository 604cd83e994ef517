#pragma once
// The update object of a CTrueToolBar button: it changes the button's state bits.
#include "CCmdUI.h"

class CToolBar;

class CTrueToolCmdUI : public CCmdUI {
public:
    explicit CTrueToolCmdUI(CToolBar* bar) : m_pBar(bar) {}
    // Disabling also releases a pressed button.
    void Enable(BOOL on = TRUE) override;
    // 0 off, 1 checked, 2 indeterminate; the button becomes a check box.
    void SetCheck(int check = 1) override;
    void SetText(const char*) override {}

private:
    CToolBar* m_pBar;
};
