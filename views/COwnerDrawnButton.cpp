/*
 * Runs a push button's press by hand, with the mouse capture marking a press in progress and
 * m_bPressed choosing the look DrawItem gives it. A press ends either by release or by leaving the
 * client area, and both hand the focus back to the window that OnSetFocus noted.
 */
#include "COwnerDrawnButton.h"

#include "CDC.h"

void COwnerDrawnButton::OnSetFocus(CWnd* old)
{
    m_hPreviousFocus = old && old != this ? old->m_hWnd : nullptr;
    Default();
}

void COwnerDrawnButton::GiveFocusBack()
{
    if (CWnd* previous = FromHandle(m_hPreviousFocus))
        previous->SetFocus();
}

void COwnerDrawnButton::OnLButtonDown(UINT flags, CPoint p)
{
    if (IsWindowEnabled()) {
        SetCapture();
        m_bPressed = true;
        Invalidate(FALSE);
    }
    Default();
}

void COwnerDrawnButton::OnMouseMove(UINT flags, CPoint p)
{
    CRect client;
    GetClientRect(&client);
    // Leaving cancels the press for good: with the capture gone, coming back does not press again
    // and the later release sends no command.
    if (GetCapture() == this && !client.PtInRect(p)) {
        ReleaseCapture();
        m_bPressed = false;
        Invalidate(FALSE);
        GiveFocusBack();
    }
    Default();
}

void COwnerDrawnButton::OnLButtonUp(UINT flags, CPoint p)
{
    if (GetCapture() == this) {
        ReleaseCapture();
        CRect client;
        GetClientRect(&client);
        if (client.PtInRect(p))
            if (CWnd* parent = GetParent())
                parent->PostMessage(WM_COMMAND, WPARAM(m_nID), 0);
        m_bPressed = false;
        Invalidate(FALSE);
        GiveFocusBack();
    }
    Default();
}

void COwnerDrawnButton::DrawItem(DRAWITEMSTRUCT* item)
{
    // Selection changes need no drawing here, as the mouse handlers invalidate the button
    // themselves.
    if (!item || !item->pDC || item->itemAction == ODA_SELECT)
        return;
    CDC* dc = item->pDC;
    CRect r = item->rcItem;
    dc->FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
    // BF_ADJUST shrinks r to the inside of the edge, so the caption is laid out within it.
    dc->DrawEdge(&r, m_bPressed ? UINT(EDGE_SUNKEN) : UINT(EDGE_RAISED), BF_RECT | BF_ADJUST | (m_bPressed ? UINT(BF_SOFT) : 0u));
    if (m_bPressed)
        r.OffsetRect(1, 1);
    const CString caption = GetWindowText();
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    // Centred across, from the top: the caption is drawn without the single-line flag.
    CRect shadow = r;
    // The highlight copy goes one pixel right and down and is drawn first, so the caption proper
    // lies over it.
    shadow.OffsetRect(1, 1);
    const COLORREF oldColour = dc->SetTextColor(GetSysColor(COLOR_BTNHIGHLIGHT));
    dc->DrawText(caption, &shadow, DT_CENTER | DT_VCENTER);
    dc->SetTextColor(GetSysColor(IsWindowEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    dc->DrawText(caption, &r, DT_CENTER | DT_VCENTER);
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
}
