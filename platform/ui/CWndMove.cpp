// Placing windows: SetWindowPos with the messages that ask and tell, the user's drag of a window
// that began with a press on it (WM_NCLBUTTONDOWN with HTCAPTION), the one window whose drawing
// is locked, and the child under a point.
#include "CWnd.h"
#include "KeyState.h"
#include "WndBridge.h"

#include <QMouseEvent>
#include <QWidget>

#include <algorithm>

namespace {

// The user's drag in progress: the window (holding the capture), where it was and where the
// cursor was when it began, in screen pixels.
struct SUserMove {
    HWND hwnd = nullptr;
    CRect start;
    CPoint anchor;
};
SUserMove g_move;

HWND g_lockedHwnd = nullptr;

}  // namespace

void CWnd::PlaceWidget(const CRect& r, bool repaint)
{
    if (m_pWidget->isWindow()) {
        QRect m = WndBridge::FrameMargins(m_pWidget);
        // Before the window system frames a window its frame has no size: the rectangle is kept
        // and the client shrinks to fit once the frame is known (WndBridge::SettleFrame), so a
        // placement saved at the end of a run comes back exactly at the next start.
        m_pPendingFrame.reset();
        if (!m_pWidget->isVisible() && m.isNull())
            m_pPendingFrame = std::make_unique<CRect>(r);
        m_pWidget->move(r.left, r.top);
        m_pWidget->resize(std::max(0, r.Width() - m.width()), std::max(0, r.Height() - m.height()));
    } else {
        m_pWidget->setGeometry(r.left, r.top, r.Width(), r.Height());
    }
    if (repaint)
        Invalidate();
}

void CWnd::MoveWindow(int x, int y, int w, int h, BOOL repaint)
{
    SetWindowPos(nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : UINT(SWP_NOREDRAW)));
}

BOOL CWnd::SetWindowPos(const CWnd*, int x, int y, int cx, int cy, UINT flags)
{
    if (!m_pWidget)
        return FALSE;
    // Where the window is now, in the coordinates the call takes.
    CRect now;
    if (m_pWidget->isWindow())
        GetWindowRect(&now);
    else
        now = CRect(m_pWidget->x(), m_pWidget->y(), m_pWidget->x() + m_pWidget->width(), m_pWidget->y() + m_pWidget->height());
    WINDOWPOS pos;
    pos.hwnd = m_hWnd;
    pos.x = flags & SWP_NOMOVE ? now.left : x;
    pos.y = flags & SWP_NOMOVE ? now.top : y;
    pos.cx = flags & SWP_NOSIZE ? now.Width() : cx;
    pos.cy = flags & SWP_NOSIZE ? now.Height() : cy;
    pos.flags = flags;
    const HWND self = m_hWnd;
    const bool tell = !(flags & SWP_NOSENDCHANGING);
    if (tell) {
        SendMessage(WM_WINDOWPOSCHANGING, 0, LPARAM(&pos));
        if (FromHandle(self) != this || !m_pWidget)
            return FALSE;
    }
    const CRect wanted(CPoint(pos.x, pos.y), CSize(std::max(0, pos.cx), std::max(0, pos.cy)));
    if (wanted != now)
        PlaceWidget(wanted, !(pos.flags & SWP_NOREDRAW));
    if (pos.flags & SWP_SHOWWINDOW)
        m_pWidget->show();
    else if (pos.flags & SWP_HIDEWINDOW)
        m_pWidget->hide();
    if (tell)
        SendMessage(WM_WINDOWPOSCHANGED, 0, LPARAM(&pos));
    return TRUE;
}

// ---- The user's drag ----

void WndBridge::BeginUserMove(CWnd* wnd, POINT screenPoint)
{
    // A press already released (a click handled late) starts nothing: the drag would follow the
    // mouse with no button held.
    if (!wnd->GetWidget() || !(GetAsyncKeyState(VK_LBUTTON) & 0x8000))
        return;
    const HWND hwnd = wnd->m_hWnd;
    wnd->SendMessage(WM_ENTERSIZEMOVE);
    if (CWnd::FromHandle(hwnd) != wnd)
        return;
    g_move.hwnd = hwnd;
    wnd->GetWindowRect(&g_move.start);
    g_move.anchor = CPoint(screenPoint);
    wnd->SetCapture();
}

namespace {

void EndUserMove(CWnd* wnd)
{
    g_move = {};
    if (CWnd::GetCapture() == wnd)
        CWnd::ReleaseCapture();
    wnd->SendMessage(WM_EXITSIZEMOVE);
}

}  // namespace

bool WndBridge::UserMoveEvent(CWnd* wnd, const QMouseEvent* e)
{
    if (!g_move.hwnd || wnd->m_hWnd != g_move.hwnd)
        return false;
    if (CWnd::GetCapture() != wnd) {
        EndUserMove(wnd);  // the capture went elsewhere: the drag ended with it
        return false;
    }
    if (e->type() == QEvent::MouseButtonRelease && e->button() == Qt::LeftButton) {
        EndUserMove(wnd);
        return true;
    }
    if (e->type() != QEvent::MouseMove)
        return true;  // other buttons do nothing while the window follows the mouse
    const QPoint global = e->globalPosition().toPoint();
    CRect r = g_move.start;
    r.OffsetRect(global.x() - g_move.anchor.x, global.y() - g_move.anchor.y);
    wnd->SendMessage(WM_MOVING, 0, LPARAM(static_cast<RECT*>(&r)));
    if (CWnd::FromHandle(g_move.hwnd) != wnd)
        return true;
    CPoint at = r.TopLeft();
    if (!wnd->GetWidget()->isWindow())
        if (CWnd* parent = wnd->GetParent())
            parent->ScreenToClient(&at);
    wnd->SetWindowPos(nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

// ---- Locked drawing ----

BOOL CWnd::LockWindowUpdate()
{
    if (!m_pWidget || (g_lockedHwnd && g_lockedHwnd != m_hWnd && FromHandle(g_lockedHwnd)))
        return FALSE;
    g_lockedHwnd = m_hWnd;
    m_pWidget->setUpdatesEnabled(false);
    return TRUE;
}

void CWnd::UnlockWindowUpdate()
{
    if (g_lockedHwnd != m_hWnd)
        return;
    g_lockedHwnd = nullptr;
    if (m_pWidget)
        m_pWidget->setUpdatesEnabled(true);  // repaints the window and its children, once
}

bool CWnd::IsDrawingLocked() const
{
    if (!g_lockedHwnd)
        return false;
    for (const CWnd* w = this; w; w = w->GetParent())
        if (w->m_hWnd == g_lockedHwnd)
            return true;
    return false;
}

// ---- The child under a point ----

CWnd* CWnd::ChildWindowFromPoint(POINT point) const
{
    if (!m_pWidget)
        return nullptr;
    CRect client;
    GetClientRect(&client);
    if (!client.PtInRect(point))
        return nullptr;
    const QPoint p(point.x, point.y);
    QWidget* area = GetClientWidget();
    // The children in their stacking order, topmost last.
    const QObjectList& children = area->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (!(*it)->isWidgetType())
            continue;
        auto* child = static_cast<QWidget*>(*it);
        CWnd* wnd = FromWidget(child);
        if (wnd && !child->isWindow() && child->isVisible() && child->geometry().contains(p))
            return wnd;
    }
    return const_cast<CWnd*>(this);
}
