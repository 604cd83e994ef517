/*
 * Runs a tabbed window that shows one page at a time and makes each page's window when it is first
 * needed. SetActivePage and the tab notifications both end in ShowPage, which alone switches
 * windows, the tab selection and the active and previous indexes. The page being left is asked
 * before ShowPage is called, never inside it. FitToPages sets the sheet's size, and OnSize then
 * places the tabs and the pages.
 */
#include "CPropertySheet.h"

#include "CDC.h"
#include "CPropertyPage.h"

#include <QWidget>

#include <algorithm>

namespace {

// The tabs' row and the gap around the pages, in logical pixels.
constexpr int kTabRow = 26;
constexpr int kMargin = 4;

}  // namespace

CPropertySheet::CPropertySheet(const char* caption, CWnd* parent, UINT selectPage)
    : m_strCaption(caption ? caption : ""), m_pParent(parent), m_nActive(int(selectPage))
{
}

CPropertySheet::~CPropertySheet()
{
    // The window must go while m_tab and the page list still exist; both are destroyed after this
    // body.
    if (m_hWnd)
        DestroyWindow();
}

void CPropertySheet::AddPage(CPropertyPage* page)
{
    // A page already in the list is ignored, so a page has one index and one tab.
    if (!page || GetPageIndex(page) >= 0)
        return;
    page->m_pSheet = this;
    m_pages.push_back(page);
    if (CTabCtrl* tab = GetTabControl())
        tab->InsertItem(tab->GetItemCount(), page->GetCaption());
}

CPropertyPage* CPropertySheet::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[std::size_t(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const
{
    auto it = std::find(m_pages.begin(), m_pages.end(), page);
    return it == m_pages.end() ? -1 : int(it - m_pages.begin());
}

// Looked up by handle instead of returning m_tab, since another object may serve the window by
// now.
CTabCtrl* CPropertySheet::GetTabControl() const { return dynamic_cast<CTabCtrl*>(FromHandle(m_hTab)); }

CRect CPropertySheet::GetPageRect() const
{
    return CRect(kMargin, kTabRow + kMargin, kMargin + m_pageSize.cx, kTabRow + kMargin + m_pageSize.cy);
}

BOOL CPropertySheet::Create(CWnd* parent, DWORD style, DWORD exStyle)
{
    if (m_hWnd)
        return FALSE;
    if (parent)
        m_pParent = parent;
    if (style == DWORD(-1))
        style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    const bool visible = style & WS_VISIBLE;
    // WS_VISIBLE is held back until the end, so the window first appears with its page made and
    // its final size.
    style &= ~(WS_CHILD | WS_VISIBLE);
    if (!CWnd::Create("PropertySheet", m_strCaption, style, CRect(0, 0, 2 * kMargin, kTabRow + 2 * kMargin), m_pParent, 0))
        return FALSE;
    if (exStyle & WS_EX_TOOLWINDOW)
        GetWidget()->setWindowFlag(Qt::Tool, true);
    SetBackgroundColor(GetSysColor(COLOR_BTNFACE));
    if (!m_tab.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 2 * kMargin, kTabRow), this, IDC_TAB_CONTROL)) {
        DestroyWindow();
        return FALSE;
    }
    m_hTab = m_tab.m_hWnd;
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        m_tab.InsertItem(int(i), m_pages[i]->GetCaption());
    // As large as the largest page from the start, though the pages' windows are made later.
    m_pageSize = CSize(0, 0);
    for (const CPropertyPage* page : m_pages) {
        const CSize size = page->MeasureTemplate(this);
        m_pageSize.cx = std::max(m_pageSize.cx, size.cx);
        m_pageSize.cy = std::max(m_pageSize.cy, size.cy);
    }
    m_nPrevious = -1;
    // An index out of range is brought back: with three pages, 7 becomes 2.
    const int first = std::clamp(m_nActive, 0, std::max(0, GetPageCount() - 1));
    // No page is on show yet; with -1 here ShowPage finds no previous page to hide or to record.
    m_nActive = -1;
    if (!m_pages.empty())
        ShowPage(first);
    FitToPages();
    if (visible)
        ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CPropertySheet::SetActivePage(int index)
{
    if (index < 0 || index >= GetPageCount())
        return FALSE;
    if (!m_hWnd) {
        m_nActive = index;
        return TRUE;
    }
    if (index == m_nActive)
        return TRUE;
    if (CPropertyPage* current = GetActivePage(); current && current->m_hWnd && !current->OnKillActive())
        return FALSE;
    return ShowPage(index);
}

BOOL CPropertySheet::ShowPage(int index)
{
    CPropertyPage* page = GetPage(index);
    if (!page)
        return FALSE;
    if (!page->m_hWnd) {
        // A failure here leaves the page on show and both indexes as they were.
        if (!page->CreatePage(this))
            return FALSE;
        FitToPages();
    }
    const int before = m_nActive;
    CPropertyPage* previous = GetPage(before);
    const CRect area = GetPageRect();
    page->MoveWindow(&area);
    const int previousBefore = m_nPrevious;
    if (before != index)
        m_nPrevious = before;
    // Set before the tab is selected: should that send TCN_SELCHANGE, OnNotify finds the selection
    // equal to m_nActive and does not enter ShowPage again.
    m_nActive = index;
    page->ShowWindow(SW_SHOW);
    if (previous && previous != page && previous->m_hWnd)
        previous->ShowWindow(SW_HIDE);
    CTabCtrl* tab = GetTabControl();
    if (tab && tab->GetCurSel() != index)
        tab->SetCurSel(index);  // a tab that refuses leaves the page on show all the same
    if (page->OnSetActive())
        return TRUE;
    // A refusal undoes the switch, both indexes included: with page 0 on show and 2 before it, a
    // refusal by page 1 restores 0 and 2. The returning page gets no second OnSetActive. With no
    // earlier page window to return to, the refusing page stays on show.
    if (previous && previous != page && previous->m_hWnd) {
        m_nActive = before;
        m_nPrevious = previousBefore;
        previous->ShowWindow(SW_SHOW);
        page->ShowWindow(SW_HIDE);
        if (tab && tab->GetCurSel() != before)
            tab->SetCurSel(before);
    }
    return FALSE;
}

void CPropertySheet::FitToPages()
{
    if (!m_hWnd)
        return;
    for (CPropertyPage* page : m_pages) {
        if (!page->m_hWnd)
            continue;
        page->GetWidget()->ensurePolished();
        const QSize hint = page->GetWidget()->sizeHint().expandedTo(page->GetWidget()->minimumSizeHint());
        // The size only grows: a page that asks for less never shrinks the sheet.
        m_pageSize.cx = std::max(m_pageSize.cx, LONG(hint.width()));
        m_pageSize.cy = std::max(m_pageSize.cy, LONG(hint.height()));
    }
    // Pages of 300 by 200 make a sheet of 308 by 234, with the page area starting at (4, 30).
    const int width = m_pageSize.cx + 2 * kMargin;
    const int height = m_pageSize.cy + kTabRow + 2 * kMargin;
    GetWidget()->setFixedSize(width, height);
    // Called directly because a widget whose size stays the same gets no resize event, and a page
    // just made must still be placed.
    OnSize(SIZE_RESTORED, width, height);
}

void CPropertySheet::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    if (CTabCtrl* tab = GetTabControl())
        tab->MoveWindow(0, 0, cx, kTabRow);
    const CRect pages = GetPageRect();
    for (CPropertyPage* page : m_pages)
        if (page->m_hWnd)
            page->MoveWindow(&pages);
}

BOOL CPropertySheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (!hdr)
        return CWnd::OnNotify(wParam, lParam, result);
    const bool fromTab = hdr->hwndFrom == m_hTab;
    CPropertyPage* current = GetActivePage();
    if (hdr->code == PSN_KILLACTIVE || (fromTab && hdr->code == TCN_SELCHANGING)) {
        // Non-zero keeps the page on show.
        *result = current && current->m_hWnd && !current->OnKillActive();
        return TRUE;
    }
    if (fromTab && hdr->code == TCN_SELCHANGE) {
        // The old page was asked at TCN_SELCHANGING, before the selection moved, so ShowPage is
        // called without asking again.
        if (CTabCtrl* tab = GetTabControl(); tab && tab->GetCurSel() != m_nActive)
            ShowPage(tab->GetCurSel());
        *result = 0;
        return TRUE;
    }
    return CWnd::OnNotify(wParam, lParam, result);
}

void CPropertySheet::OnDestroy()
{
    CWnd::OnDestroy();
    // m_nActive is kept, so a later Create opens on the page last shown.
    m_hTab = nullptr;
}
