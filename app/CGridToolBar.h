#pragma once
// The grid toolbar ("网格"): a check box that shows or hides the editors' grid and the list of the
// seven grid units; both send the main window the grid menu's commands (32811 grid off, 32807 to
// 32810 and 32987 to 32989 the units). The idle update shows the active document's grid.
#include "CButton.h"
#include "CComboBox.h"
#include "CFont.h"
#include "CTrueToolBar.h"

class CGridToolBar : public CTrueToolBar {
public:
    static constexpr int kUnitCount = 7;
    // The unit's command and text by list index; the document's grid kind is index + 1.
    static UINT UnitCommand(int index);
    static const char* UnitText(int index);

    CGridToolBar();
    BOOL Create(CWnd* parent, DWORD style, CRect borders, UINT id);
    // Grid kind 1..7 and whether the grid shows: the list selects the kind and is enabled, the
    // box is checked, while shown.
    void SetGridState(int gridKind, BOOL shown);
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;
    CButton& GetCheckBox() { return m_check; }
    CComboBox& GetUnitList() { return m_list; }

private:
    void OnCheckClicked();
    void OnUnitChosen();
    void SendToMain(UINT command);

    CButton m_check;
    CComboBox m_list;
    CFont m_font;
};
