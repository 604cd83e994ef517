#pragma once
// The base of the toolbars that host their own controls (locator, grid): a toolbar whose buttons
// are updated through CTrueToolCmdUI, with images of 16 x 15 on buttons of 23 x 22 and borders of
// 3 pixels at top and bottom. Controls sit on separator places (SetButtonInfo with
// TBBS_SEPARATOR and a width) at the rectangle GetItemRect gives.
#include "CToolBar.h"

class CTrueToolBar : public CToolBar {
public:
    CTrueToolBar();
    BOOL CreateEx(CWnd* parent, DWORD ctrlStyle = 0, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                  CRect borders = CRect(0, 3, 0, 3), UINT id = AFX_IDW_TOOLBAR) override;

protected:
    std::unique_ptr<CCmdUI> MakeCmdUI(int index) override;
};
