#include "CTrackListBar.h"

CTrackListBar::CTrackListBar()
{
    m_szHorz = m_szVert = CSize(180, 200);
    m_szMinHorz = m_szMinVert = CSize(33, 32);
    m_szMinFloat = CSize(37, 32);
}

CTrackListBar::~CTrackListBar() = default;

BOOL CTrackListBar::Create(const char* title, CWnd* parent, UINT id, DWORD style)
{
    if (!CResizableBar::Create(title, parent, id, style))
        return FALSE;
    if (!m_tree.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, CRect(0, 0, m_szVert.cx, m_szVert.cy), this, kTreeId))
        return FALSE;
    SetContent(&m_tree);
    return TRUE;
}

void CTrackListBar::RefreshList(bool rebuild)
{
    m_tree.SetRedraw(FALSE);
    if (rebuild)
        m_tree.Rebuild(m_tree.GetDocument(), false);
    m_tree.MarkRowsForEditor(0, false);
    m_tree.SetRedraw(TRUE);
    m_tree.Invalidate();
    m_tree.UpdateWindow();
}

BOOL CTrackListBar::PreTranslateMessage(MSG* msg)
{
    if (CResizableBar::PreTranslateMessage(msg))
        return TRUE;
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE || msg->wParam == 3))
        if (CWnd* target = CWnd::FromHandle(msg->hwnd); target && target->GetClassName().CompareNoCase("Edit") == 0) {
            target->SendMessage(WM_KEYDOWN, msg->wParam, msg->lParam);
            return TRUE;
        }
    return FALSE;
}
