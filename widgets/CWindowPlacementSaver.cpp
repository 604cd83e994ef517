/*
 * Carries a window's placement between the profile and the screen. Restore binds the window that
 * Save later reads, so it has to come first; a Save that records a non-empty rectangle makes later
 * Restore calls return early.
 */
#include "CWindowPlacementSaver.h"

#include "CWnd.h"
#include "KeyState.h"
#include "WindowPlacement.h"

CWindowPlacementSaver::CWindowPlacementSaver(const char* section) : m_strSection(section) {}

BOOL CWindowPlacementSaver::Restore(CWnd* wnd, CWnd* parent, const UINT* flags)
{
    // Bound before any early return, so Save works even when nothing gets restored.
    m_pWnd = wnd;
    if (!wnd)
        return FALSE;
    // Held down while the window opens (not as some earlier message found them).
    bool shiftAndCtrl = GetAsyncKeyState(VK_SHIFT) < 0 && GetAsyncKeyState(VK_CONTROL) < 0;
    if (shiftAndCtrl || !m_rcLast.IsRectEmpty())
        return TRUE;
    WINDOWPLACEMENT wp;
    if (!ReadPlacement(m_strSection, wp) || wp.length != sizeof(WINDOWPLACEMENT))
        return FALSE;
    m_nShowCmd = int(wp.showCmd);
    CRect normal(wp.rcNormalPosition);
    CRect work = GetWorkArea();
    CRect inside;
    // With a work area 1000 wide, a rectangle from 900 to 1100 intersects to 900 to 1000, differs
    // from itself and is refused.
    if (normal.IsRectEmpty() || !inside.IntersectRect(normal, work) || !(inside == normal))
        return FALSE;
    if (flags)
        wnd->SetWindowPos(nullptr, normal.left, normal.top, normal.Width(), normal.Height(), *flags);
    else
        wnd->MoveWindow(&normal, FALSE);
    if (!parent)
        KeepWindowOnScreen(wnd);
    return TRUE;
}

void CWindowPlacementSaver::Save()
{
    if (!m_pWnd || !m_pWnd->m_hWnd)
        return;
    m_pWnd->GetWindowRect(&m_rcLast);
    WINDOWPLACEMENT wp;
    if (!m_strSection.IsEmpty() && m_pWnd->GetWindowPlacement(&wp))
        WritePlacement(m_strSection, wp);
}
