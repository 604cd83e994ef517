#pragma once
// A static control with its own tooltip.
#include "CStatic.h"
#include "CToolTipCtrl.h"

class CToolTipStatic : public CStatic {
public:
    // Nothing for a null text; the first call makes the tooltip, later ones replace its text.
    void SetToolTipText(const char* text);
    BOOL PreTranslateMessage(MSG* msg) override;
    const CToolTipCtrl& GetToolTip() const { return m_toolTip; }

private:
    CToolTipCtrl m_toolTip;
};
