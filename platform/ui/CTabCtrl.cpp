#include "CTabCtrl.h"

#include "CClientDC.h"
#include "CPaintDC.h"

namespace {
constexpr int kTabHeight = 22;
}

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (!CWnd::Create("SysTabControl32", nullptr, style, rect, parent, id))
        return FALSE;
    SetBackgroundColor(GetSysColor(COLOR_BTNFACE));
    return TRUE;
}

void CTabCtrl::ModifyStyle(DWORD remove, DWORD add)
{
    m_dwStyle = (m_dwStyle & ~remove) | add;
    Invalidate();
}

int CTabCtrl::InsertItem(int index, const char* text, int image)
{
    index = std::clamp(index, 0, GetItemCount());
    m_items.insert(m_items.begin() + index, Item{CString(text), image});
    if (m_nCurSel < 0)
        m_nCurSel = 0;
    else if (index <= m_nCurSel && GetItemCount() > 1)
        ++m_nCurSel;
    Invalidate();
    return index;
}

BOOL CTabCtrl::DeleteAllItems()
{
    m_items.clear();
    m_nCurSel = -1;
    Invalidate();
    return TRUE;
}

CString CTabCtrl::GetItemText(int index) const
{
    return index >= 0 && index < GetItemCount() ? m_items[std::size_t(index)].text : CString();
}

int CTabCtrl::GetItemImage(int index) const
{
    return index >= 0 && index < GetItemCount() ? m_items[std::size_t(index)].image : -1;
}

void CTabCtrl::SetImageStrip(const CBitmap* strip, int cellSize)
{
    m_pStrip = strip;
    m_nImageSize = cellSize;
    Invalidate();
}

void CTabCtrl::DrawImage(CDC* dc, int image, int x, int y, BOOL disabled) const
{
    if (!m_pStrip || image < 0)
        return;
    CDC mem;
    mem.CreateCompatibleDC(dc);
    mem.SelectObject(const_cast<CBitmap*>(m_pStrip));
    dc->BitBlt(x, y, m_nImageSize, m_nImageSize, &mem, image * m_nImageSize, 0, SRCCOPY);
    if (disabled) {
        // Greyed: the image's pixels lightened towards the face colour.
        for (int py = 0; py < m_nImageSize; ++py)
            for (int px = 0; px < m_nImageSize; ++px) {
                COLORREF c = dc->GetPixel(x + px, y + py);
                BYTE grey = BYTE((GetRValue(c) + GetGValue(c) + GetBValue(c)) / 6 + 128);
                dc->SetPixel(x + px, y + py, RGB(grey, grey, grey));
            }
    }
}

BOOL CTabCtrl::GetItemRect(int index, RECT* r) const
{
    if (index < 0 || index >= GetItemCount())
        return FALSE;
    CClientDC dc(const_cast<CTabCtrl*>(this));
    int x = 2;
    for (int i = 0; i <= index; ++i) {
        const Item& item = m_items[std::size_t(i)];
        int w = dc.GetTextExtent(item.text).cx + 16 + (item.image >= 0 ? m_nImageSize + 2 : 0);
        if (i == index) {
            *r = CRect(x, 2, x + w, 2 + kTabHeight);
            return TRUE;
        }
        x += w;
    }
    return FALSE;
}

int CTabCtrl::HitTest(CPoint p) const
{
    for (int i = 0; i < GetItemCount(); ++i) {
        CRect r;
        GetItemRect(i, &r);
        if (r.PtInRect(p))
            return i;
    }
    return -1;
}

LRESULT CTabCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case TCM_GETCURSEL: return m_nCurSel;
    case TCM_GETITEMCOUNT: return GetItemCount();
    case TCM_SETCURSEL: {
        int index = int(wParam);
        if (index < 0 || index >= GetItemCount())
            return -1;
        int old = m_nCurSel;
        m_nCurSel = index;
        Invalidate();
        return old;
    }
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

void CTabCtrl::DrawItem(DRAWITEMSTRUCT* dis)
{
    CDC* dc = dis->pDC;
    CRect r(dis->rcItem);
    const Item& item = m_items[dis->itemID];
    int x = r.left + 8;
    if (item.image >= 0) {
        DrawImage(dc, item.image, x, r.top + (r.Height() - m_nImageSize) / 2, FALSE);
        x += m_nImageSize + 2;
    }
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(GetSysColor(COLOR_BTNTEXT));
    CRect text(x, r.top, r.right, r.bottom);
    dc->DrawText(item.text, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
}

void CTabCtrl::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CPen shadow(PS_SOLID, 0, GetSysColor(COLOR_BTNSHADOW));
    CPen* oldPen = dc.SelectObject(&shadow);
    dc.MoveTo(0, 2 + kTabHeight);
    dc.LineTo(client.right, 2 + kTabHeight);
    for (int i = 0; i < GetItemCount(); ++i) {
        CRect r;
        GetItemRect(i, &r);
        if (i == m_nCurSel) {
            r.InflateRect(2, 0);
            r.top -= 2;
            r.bottom += 1;
        }
        dc.FillSolidRect(&r, GetSysColor(i == m_nCurSel ? COLOR_WINDOW : COLOR_BTNFACE));
        dc.MoveTo(r.left, r.bottom - 1);
        dc.LineTo(r.left, r.top);
        dc.LineTo(r.right - 1, r.top);
        dc.LineTo(r.right - 1, r.bottom);
        DRAWITEMSTRUCT dis;
        dis.CtlID = m_nID;
        dis.itemID = UINT(i);
        dis.itemState = i == m_nCurSel ? ODS_SELECTED : 0;
        dis.hwndItem = m_hWnd;
        dis.pDC = &dc;
        dis.rcItem = r;
        if (m_dwStyle & TCS_OWNERDRAWFIXED)
            dis.rcItem = CRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
        DrawItem(&dis);
    }
    dc.SelectObject(oldPen);
}

BOOL CTabCtrl::NotifySelChanging()
{
    CWnd* parent = GetParent();
    NMHDR hdr{m_hWnd, m_nID, TCN_SELCHANGING};
    LRESULT refused = 0;
    // The control sees its own notice first (reflection); only then its parent.
    if (OnChildNotify(WM_NOTIFY, 0, LPARAM(&hdr), &refused))
        return !refused;
    return !(parent && parent->SendMessage(WM_NOTIFY, m_nID, LPARAM(&hdr)) != 0);
}

void CTabCtrl::NotifySelChange()
{
    NMHDR hdr{m_hWnd, m_nID, TCN_SELCHANGE};
    LRESULT result = 0;
    if (OnChildNotify(WM_NOTIFY, 0, LPARAM(&hdr), &result))
        return;
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_NOTIFY, m_nID, LPARAM(&hdr));
}

void CTabCtrl::OnLButtonDown(UINT flags, CPoint p)
{
    int hit = HitTest(p);
    if (hit < 0 || hit == m_nCurSel)
        return;
    if (!NotifySelChanging())
        return;
    SendMessage(TCM_SETCURSEL, WPARAM(hit));
    NotifySelChange();
}

void CTabCtrl::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    int count = GetItemCount();
    if (count == 0 || (vk != VK_LEFT && vk != VK_RIGHT && vk != VK_UP && vk != VK_DOWN)) {
        Default();
        return;
    }
    int next = (vk == VK_LEFT || vk == VK_UP) ? m_nCurSel - 1 : m_nCurSel + 1;
    if (next < 0 || next >= count || !NotifySelChanging())
        return;
    SendMessage(TCM_SETCURSEL, WPARAM(next));
    NotifySelChange();
}
