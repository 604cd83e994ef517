/*
 * Filters key-down and key-up messages addressed to this window before dispatch, and returns the
 * focus on arrival.
 */
#include "COwnerScrollBar.h"

BOOL COwnerScrollBar::PreTranslateMessage(MSG* msg)
{
    if (msg->hwnd == m_hWnd && (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP))
        return TRUE;
    return CScrollBar::PreTranslateMessage(msg);
}

void COwnerScrollBar::OnSetFocus(CWnd* old)
{
    if (old && old != this)
        old->SetFocus();
}
