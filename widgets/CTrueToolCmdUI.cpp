/*
 * Turns command updates into style bits of the bar's button at m_nIndex: each call runs the base
 * class version, then reads the style, changes its own bits and writes it back.
 */
#include "CTrueToolCmdUI.h"

#include "CToolBar.h"

void CTrueToolCmdUI::Enable(BOOL on)
{
    CCmdUI::Enable(on);
    int index = int(m_nIndex);
    UINT style = m_pBar->GetButtonStyle(index) & ~UINT(TBBS_DISABLED);
    if (!on)
        style = (style | TBBS_DISABLED) & ~UINT(TBBS_PRESSED);
    m_pBar->SetButtonStyle(index, style);
}

void CTrueToolCmdUI::SetCheck(int check)
{
    CCmdUI::SetCheck(check);
    int index = int(m_nIndex);
    // Both bits are cleared first, so checked and indeterminate cannot be set together.
    UINT style = m_pBar->GetButtonStyle(index) & ~UINT(TBBS_CHECKED | TBBS_INDETERMINATE);
    if (check == 1)
        style |= TBBS_CHECKED;
    else if (check == 2)
        style |= TBBS_INDETERMINATE;
    m_pBar->SetButtonStyle(index, style | TBBS_CHECKBOX);
}
