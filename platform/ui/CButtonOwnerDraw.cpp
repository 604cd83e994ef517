// Owner-drawn buttons: custom windows that their parent (or they themselves) draw.
#include "CButton.h"
#include "CPaintDC.h"

#include <QWidget>

BOOL CButton::CreateOwnerDrawn(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // The widget has to exist before its focus policy can be set, so a failed creation leaves
    // early.
    if (!CWnd::Create("BUTTON", text ? text : "", style, rect, parent, id))
        return FALSE;
    // A click focuses the button through its default processing only, as classic buttons do: one
    // that keeps the press from it never takes the focus.
    GetWidget()->setFocusPolicy(Qt::TabFocus);
    return TRUE;
}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The draw request that OnPaint sends to the parent comes back here with the same record. TRUE
    // reports it handled, and result is left unwritten.
    if (message == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    }
    return CWnd::OnChildNotify(message, wParam, lParam, result);
}

void CButton::OnPaint()
{
    if (!IsOwnerDrawn()) {
        CWnd::OnPaint();
        return;
    }
    CPaintDC dc(this);
    DRAWITEMSTRUCT item;
    item.CtlType = ODT_BUTTON;
    item.CtlID = m_nID;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = (m_bPushed ? UINT(ODS_SELECTED) : 0u) | (IsWindowEnabled() ? 0u : UINT(ODS_DISABLED)) |
                     (GetFocus() == this ? UINT(ODS_FOCUS) : 0u);
    item.hwndItem = m_hWnd;
    item.pDC = &dc;
    GetClientRect(&item.rcItem);
    // The record and its device context live on this stack frame, so whoever draws must not keep
    // either pointer after returning. A button without a parent calls its own DrawItem directly.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_DRAWITEM, m_nID, LPARAM(&item));
    else
        DrawItem(&item);
}

LRESULT CButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (IsOwnerDrawn()) {
        // The point has meaning only for the mouse messages. The state messages pass through here
        // too but do not read it.
        CPoint p(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        CRect client;
        GetClientRect(&client);
        switch (message) {
        case BM_GETSTATE: return LRESULT((m_bPushed ? BST_PUSHED : 0) | (GetFocus() == this ? BST_FOCUS : 0));
        case BM_SETSTATE:
            if (m_bPushed != (wParam != 0)) {
                m_bPushed = wParam != 0;
                Invalidate(FALSE);
            }
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (IsWindowEnabled()) {
                SetFocus();
                SetCapture();
                m_bPushed = true;
                Invalidate(FALSE);
            }
            break;
        case WM_MOUSEMOVE:
            // While the button holds the capture, the look follows the pointer: dragging off a
            // pushed button flips it to raised, dragging back flips it again. Moves that do not
            // cross the edge cause no repaint.
            if (GetCapture() == this && m_bPushed != client.PtInRect(p)) {
                m_bPushed = !m_bPushed;
                Invalidate(FALSE);
            }
            break;
        case WM_LBUTTONUP:
            // A release counts only if the press was taken here. The pushed state is cleared
            // before the parent is told, so a BN_CLICKED handler that asks for the state already
            // finds the button released.
            if (GetCapture() == this) {
                HWND self = m_hWnd;
                ReleaseCapture();
                m_bPushed = false;
                Invalidate(FALSE);
                if (client.PtInRect(p))
                    if (CWnd* parent = GetParent())
                        parent->SendMessage(WM_COMMAND, MAKELONG(WORD(m_nID), WORD(BN_CLICKED)), LPARAM(self));
            }
            break;
        case WM_CAPTURECHANGED:
            // Losing the capture in the middle of a press ends it: the look is cleared, and a
            // later release fails the capture test above, so no click is sent.
            if (m_bPushed) {
                m_bPushed = false;
                Invalidate(FALSE);
            }
            break;
        default: break;
        }
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}
