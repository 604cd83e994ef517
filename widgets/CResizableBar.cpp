/*
 * Gives the pane its docked sizes before creation and its least sizes after it.
 */
#include "CResizableBar.h"

BOOL CResizableBar::Create(const char* title, CWnd* parent, UINT id, DWORD style)
{
    SetDockedSizes(m_szHorz, m_szVert);
    if (!CDockPaneBar::Create(title, parent, id, style))
        return FALSE;
    SetMinimumSizes(m_szMinHorz, m_szMinVert, m_szMinFloat);
    return TRUE;
}
