/*
 * Adds disabled tabs to a tab control by keeping their indices in m_disabled and checking every
 * route to a new selection. Clicks are vetoed in OnSelChanging, arrow keys are handled in
 * OnKeyDown, and TCM_SETCURSEL is filtered in WindowProc, which can move on to an enabled
 * neighbour. Clicks and arrow keys also ask the active page, through the parent, whether it may be
 * left. Selection set by message sends no change notice of its own, so the code that sets it calls
 * SendSelChange afterwards. DrawItem paints the disabled look, which relies on the owner-draw
 * style set by Install.
 */
#include "CTabCtrlEx.h"

#include "CDC.h"

#include <cstdlib>

CTabCtrlEx::CTabCtrlEx() { HandleNotifyReflectEx(TCN_SELCHANGING, &CTabCtrlEx::OnSelChanging); }

BOOL CTabCtrlEx::Install(CTabCtrl* tab)
{
    // Passing this object itself skips the subclassing and just adds the style.
    if (tab != this && (!tab || !SubclassWindow(tab->m_hWnd)))
        return FALSE;
    ModifyStyle(0, TCS_OWNERDRAWFIXED);
    return TRUE;
}

BOOL CTabCtrlEx::IsTabEnabled(int index, int* place) const
{
    if (index < 0 || index >= GetItemCount())
        return FALSE;
    for (std::size_t i = 0; i < m_disabled.size(); ++i)
        if (m_disabled[i] == DWORD(index)) {
            // The place is the position within m_disabled, not a tab index, and is written only
            // for a disabled tab.
            if (place)
                *place = int(i);
            return FALSE;
        }
    return TRUE;
}

int CTabCtrlEx::FindNextEnabledTab(int start, bool forward) const
{
    int count = GetItemCount();
    for (int step = 0; step < count; ++step) {
        // The start tab is tried first. With five tabs, going back from 1 tries 1, 0, 4, 3, 2;
        // adding count keeps the remainder from going negative.
        int i = forward ? (start + step) % count : ((start - step) % count + count) % count;
        if (IsTabEnabled(i))
            return i;
    }
    return -1;
}

BOOL CTabCtrlEx::ActivePageAllowsLeave()
{
    CWnd* sheet = GetParent();
    if (!sheet)
        return TRUE;
    // Mimics a property sheet's own question to its page; a nonzero answer means the page refuses
    // to be left.
    NMHDR hdr{sheet->m_hWnd, UINT_PTR(sheet->GetDlgCtrlID()), PSN_KILLACTIVE};
    return sheet->SendMessage(WM_NOTIFY, WPARAM(hdr.idFrom), LPARAM(&hdr)) == 0;
}

void CTabCtrlEx::SendSelChange() { NotifySelChange(); }

BOOL CTabCtrlEx::EnableTab(int index, BOOL enable)
{
    if (index < 0 || index >= GetItemCount())
        return FALSE;
    // Returning early when nothing changes also keeps an index from entering m_disabled twice.
    if (bool(IsTabEnabled(index)) == bool(enable))
        return TRUE;
    if (enable) {
        std::erase(m_disabled, DWORD(index));
    } else {
        if (index == GetCurSel()) {
            // The tab is still enabled at this point, so a search that comes back to it means no
            // other tab can take over, and disabling is refused.
            int next = FindNextEnabledTab((index + 1) % GetItemCount(), true);
            if (next < 0 || next == index)
                return FALSE;
            if (ActivePageAllowsLeave()) {
                // Goes straight to the base class because next is already known to be enabled.
                CTabCtrl::WindowProc(TCM_SETCURSEL, WPARAM(next), 0);
                SendSelChange();
            }
        }
        m_disabled.push_back(DWORD(index));
    }
    CRect r;
    if (GetItemRect(index, &r))
        InvalidateRect(&r);
    return TRUE;
}

LRESULT CTabCtrlEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != TCM_SETCURSEL)
        return CTabCtrl::WindowProc(message, wParam, lParam);
    int index = int(wParam);
    if (IsTabEnabled(index))
        return CTabCtrl::WindowProc(message, wParam, lParam);
    // A disabled tab is reachable only as a step to a neighbour or a wrap between the ends; the
    // search then goes on past it in the step's direction.
    int cur = GetCurSel();
    int d = index - cur;
    int ad = std::abs(d);
    if (!(ad == 1 || index == ad || cur == ad))
        return -1;
    // A long jump is a wrap, so its sign is reversed. With five tabs, 4 to 0 gives d = -4 and
    // searches forward, trying 1 after a disabled 0; 0 to 4 gives d = 4 and searches back, trying
    // 3 after 4.
    bool forward = d == 1 || d < -1;
    int next = FindNextEnabledTab(index, forward);
    if (next < 0)
        return -1;
    CTabCtrl::WindowProc(TCM_SETCURSEL, WPARAM(next), 0);
    return 0;
}

BOOL CTabCtrlEx::OnSelChanging(NMHDR*, LRESULT* result)
{
    CPoint pos;
    GetCursorPos(&pos);
    ScreenToClient(&pos);
    // For a click, the point stored in the message is used, since the cursor may have moved on
    // since the press.
    if (const MSG* msg = GetCurrentMessage(); msg && msg->message == WM_LBUTTONDOWN)
        pos = CPoint(GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam));
    int hit = HitTest(pos);
    *result = (hit < 0 || !IsTabEnabled(hit) || !ActivePageAllowsLeave()) ? TRUE : FALSE;
    return TRUE;
}

void CTabCtrlEx::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    int count = GetItemCount();
    if (count == 0 || (vk != VK_LEFT && vk != VK_RIGHT && vk != VK_UP && vk != VK_DOWN)) {
        CTabCtrl::OnKeyDown(vk, repeat, flags);
        return;
    }
    int cur = GetCurSel();
    // Wraps at both ends; with no selection (-1), Left or Up gives the last tab and Right or Down
    // the first. The result may be a disabled tab, which WindowProc steps past when TCM_SETCURSEL
    // reaches it.
    int next = (vk == VK_LEFT || vk == VK_UP) ? (cur <= 0 ? count - 1 : cur - 1) : (cur >= count - 1 ? 0 : cur + 1);
    if (!ActivePageAllowsLeave())
        return;
    SetCurSel(next);
    SendSelChange();
}

void CTabCtrlEx::DrawItem(DRAWITEMSTRUCT* dis)
{
    CDC* dc = dis->pDC;
    int index = int(dis->itemID);
    bool enabled = IsTabEnabled(index);
    bool selected = dis->itemState & ODS_SELECTED;
    CRect r(dis->rcItem);
    CBrush menu;
    menu.CreateSysColorBrush(COLOR_MENU);
    dc->FillRect(&r, &menu);
    CPoint origin(r.left + (selected ? 7 : 4), r.top + (selected ? 0 : 2));
    int oldMode = dc->SetBkMode(TRANSPARENT);
    int image = GetItemImage(index);
    if (image >= 0) {
        // The width also serves as the height, so images are centred as squares: 16 in a tab 20
        // high starts 2 down.
        int y = origin.y + (r.Height() - GetImageWidth()) / 2 + (!enabled && selected ? 3 : 0);
        DrawImage(dc, image, origin.x, y, !enabled);
        origin.x += GetImageWidth() + 2;
    }
    CString text = GetItemText(index).Left(255);
    // An unselected tab starts 2 lower, so its height is cut by 2 and both cases end at r.bottom.
    CRect textRect(origin.x, origin.y, r.right, origin.y + r.Height() - (selected ? 0 : 2));
    COLORREF oldColour;
    if (enabled) {
        oldColour = dc->SetTextColor(GetSysColor(COLOR_BTNTEXT));
        dc->DrawText(text, &textRect, DT_SINGLELINE | DT_VCENTER);
    } else {
        // Engraved: a highlight copy one pixel down and right under the grey text.
        CRect shadow = textRect;
        shadow.OffsetRect(1, 1);
        oldColour = dc->SetTextColor(GetSysColor(COLOR_BTNHIGHLIGHT));
        dc->DrawText(text, &shadow, DT_SINGLELINE | DT_VCENTER);
        dc->SetTextColor(GetSysColor(COLOR_GRAYTEXT));
        dc->DrawText(text, &textRect, DT_SINGLELINE | DT_VCENTER);
    }
    // The device context belongs to the caller, so its colour and mode are put back.
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
}
