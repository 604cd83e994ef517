/*
 * Draws a row of tabs whose texts, images and selection live in a State that Data() fetches
 * through the widget. A click and an arrow key take the same path: NotifySelChanging may refuse,
 * TCM_SETCURSEL sent to the control itself stores the index, and NotifySelChange announces it.
 * SetCurSel sends only the middle message, so it raises no notice. Painting and hit testing both
 * take their places from GetItemRect.
 */
#include "CTabCtrl.h"

#include "CClientDC.h"
#include "CPaintDC.h"

#include "ControlState.h"

#include <vector>

namespace {
constexpr int kTabHeight = 22;
}

// curSel is -1 only while there are no tabs. The strip is not owned: the caller's bitmap must live
// as long as tabs are drawn from it.
struct CTabCtrl::State {
    struct Item {
        CString text;
        int image;
    };
    std::vector<Item> items;
    int curSel = -1;
    const CBitmap* strip = nullptr;
    int imageSize = 0;
};

CTabCtrl::State* CTabCtrl::Data() const { return ControlStateOrBlank<State>(GetWidget()); }

int CTabCtrl::GetItemCount() const { return int(Data()->items.size()); }
int CTabCtrl::GetCurSel() const { return Data()->curSel; }
int CTabCtrl::GetImageWidth() const { return Data()->imageSize; }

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
    // An index out of range is clamped, so a large one appends. The first tab becomes the
    // selection; later the same tab stays selected: with curSel 1, inserting at 0 makes it 2,
    // while inserting at 2 leaves it 1. No notice is sent.
    index = std::clamp(index, 0, GetItemCount());
    Data()->items.insert(Data()->items.begin() + index, State::Item{CString(text), image});
    if (Data()->curSel < 0)
        Data()->curSel = 0;
    else if (index <= Data()->curSel && GetItemCount() > 1)
        ++Data()->curSel;
    Invalidate();
    return index;
}

BOOL CTabCtrl::DeleteAllItems()
{
    Data()->items.clear();
    Data()->curSel = -1;
    Invalidate();
    return TRUE;
}

CString CTabCtrl::GetItemText(int index) const
{
    return index >= 0 && index < GetItemCount() ? Data()->items[std::size_t(index)].text : CString();
}

int CTabCtrl::GetItemImage(int index) const
{
    return index >= 0 && index < GetItemCount() ? Data()->items[std::size_t(index)].image : -1;
}

void CTabCtrl::SetImageStrip(const CBitmap* strip, int cellSize)
{
    Data()->strip = strip;
    Data()->imageSize = cellSize;
    Invalidate();
}

void CTabCtrl::DrawImage(CDC* dc, int image, int x, int y, BOOL disabled) const
{
    if (!Data()->strip || image < 0)
        return;
    CDC mem;
    mem.CreateCompatibleDC(dc);
    mem.SelectObject(const_cast<CBitmap*>(Data()->strip));
    // The cells lie side by side: with cells of 16, image 3 is copied from x = 48.
    dc->BitBlt(x, y, Data()->imageSize, Data()->imageSize, &mem, image * Data()->imageSize, 0, SRCCOPY);
    if (disabled) {
        // Greyed: the image's pixels lightened towards the face colour.
        for (int py = 0; py < Data()->imageSize; ++py)
            for (int px = 0; px < Data()->imageSize; ++px) {
                COLORREF c = dc->GetPixel(x + px, y + py);
                // The average is halved and raised by 128, so black becomes 128 and white 765 / 6
                // + 128 = 255, which still fits a byte.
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
        const State::Item& item = Data()->items[std::size_t(i)];
        // 8 pixels of padding on each side, plus the image and a gap of 2. A text 40 wide with an
        // image of 16 makes 40 + 16 + 18 = 74, so as the first tab it runs from 2 to 76 and the
        // next starts at 76. DrawItem relies on the same padding and gap.
        int w = dc.GetTextExtent(item.text).cx + 16 + (item.image >= 0 ? Data()->imageSize + 2 : 0);
        if (i == index) {
            *r = CRect(x, 2, x + w, 2 + kTabHeight);
            return TRUE;
        }
        x += w;
    }
    return FALSE;
}

// Tests the plain rectangles; the extra margin OnPaint gives the selected tab does not count.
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
    case TCM_GETCURSEL: return Data()->curSel;
    case TCM_GETITEMCOUNT: return GetItemCount();
    case TCM_SETCURSEL: {
        int index = int(wParam);
        // A bad index answers -1 and leaves the selection alone; otherwise the answer is the index
        // selected before.
        if (index < 0 || index >= GetItemCount())
            return -1;
        int old = Data()->curSel;
        Data()->curSel = index;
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
    const State::Item& item = Data()->items[dis->itemID];
    int x = r.left + 8;
    if (item.image >= 0) {
        DrawImage(dc, item.image, x, r.top + (r.Height() - Data()->imageSize) / 2, FALSE);
        x += Data()->imageSize + 2;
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
        // The selected tab grows from 2..24 to 0..25 vertically, so its fill covers the line at y
        // = 24 and the tab looks joined to the page below.
        if (i == Data()->curSel) {
            r.InflateRect(2, 0);
            r.top -= 2;
            r.bottom += 1;
        }
        dc.FillSolidRect(&r, GetSysColor(i == Data()->curSel ? COLOR_WINDOW : COLOR_BTNFACE));
        dc.MoveTo(r.left, r.bottom - 1);
        dc.LineTo(r.left, r.top);
        dc.LineTo(r.right - 1, r.top);
        dc.LineTo(r.right - 1, r.bottom);
        DRAWITEMSTRUCT dis;
        dis.CtlID = m_nID;
        dis.itemID = UINT(i);
        dis.itemState = i == Data()->curSel ? UINT(ODS_SELECTED) : 0u;
        dis.hwndItem = m_hWnd;
        dis.pDC = &dc;
        dis.rcItem = r;
        // DrawItem is called with or without this style; the style only keeps the item's rectangle
        // one pixel inside the frame lines.
        if (m_dwStyle & TCS_OWNERDRAWFIXED)
            dis.rcItem = CRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
        DrawItem(&dis);
    }
    // The pen is destroyed before the DC, being declared later, so it must not stay selected.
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
    // A click beside the tabs or on the selected one raises no notice.
    if (hit < 0 || hit == Data()->curSel)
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
    int next = (vk == VK_LEFT || vk == VK_UP) ? Data()->curSel - 1 : Data()->curSel + 1;
    // The keys stop at both ends instead of wrapping, and the range is tested first so that the
    // parent is asked only about a tab that exists.
    if (next < 0 || next >= count || !NotifySelChanging())
        return;
    SendMessage(TCM_SETCURSEL, WPARAM(next));
    NotifySelChange();
}
