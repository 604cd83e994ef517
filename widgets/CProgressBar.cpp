/*
 * Borrows a status bar pane for a progress display: Create saves the pane's text and registers for
 * layout notices, and Resize writes the bar's own text and fits the bar beside it. Clear hides the
 * window without destroying it, and SetPos or StepIt shows it again.
 */
#include "CProgressBar.h"

#include "CClientDC.h"
#include "CFrameWnd.h"
#include "CStatusBar.h"
#include "CStringTable.h"
#include "CWinApp.h"
#include "ShellUtils.h"

namespace {
// The status bar's notice that a pane moved (a message of this window class's own).
constexpr UINT WM_PANE_LAYOUT = WM_USER + 1;
}  // namespace

CProgressBar::CProgressBar(const char* text, int sizePercent, int maximum, BOOL smooth, int pane)
{
    // The handler must be in place before Create registers this window for the notice.
    HandleMessage(WM_PANE_LAYOUT, &CProgressBar::OnPaneLayout);
    Create(text, sizePercent, maximum, smooth, pane);
}

CProgressBar::~CProgressBar()
{
    if (m_hWnd)
        Clear();
}

CStatusBar* CProgressBar::GetStatusBar() const
{
    CWnd* main = AfxGetMainWnd();
    if (auto* frame = dynamic_cast<CFrameWnd*>(main))
        return dynamic_cast<CStatusBar*>(frame->GetMessageBar());
    return GetMainStatusBar();
}

BOOL CProgressBar::Create(const char* text, int sizePercent, int maximum, BOOL smooth, int pane)
{
    CStatusBar* bar = GetStatusBar();
    if (!bar || m_hWnd)
        return FALSE;
    CRect r;
    bar->GetItemRect(pane, &r);
    if (!CProgressCtrl::Create(WS_CHILD | WS_VISIBLE | (smooth ? DWORD(PBS_SMOOTH) : DWORD(0)), r, bar, 1))
        return FALSE;
    SetRange32(0, maximum);
    SetStep(1);
    ShowWindow(SW_SHOW);
    BringWindowToTop();
    m_strText = text ? text : "";
    m_nSize = sizePercent;
    m_nPane = pane;
    // Saved before Resize overwrites the pane with the bar's own text.
    m_strPrevText = bar->GetPaneText(pane);
    bar->AddPaneLayoutListener(this, WM_PANE_LAYOUT);
    Resize();
    return TRUE;
}

LRESULT CProgressBar::OnPaneLayout(WPARAM pane, LPARAM)
{
    if (int(pane) == m_nPane)
        Resize();
    return 0;
}

void CProgressBar::Resize()
{
    CStatusBar* bar = GetStatusBar();
    // A hidden bar leaves the pane alone, so a layout notice after Clear does not write the
    // progress text back.
    if (!bar || !m_hWnd || !IsWindowVisible())
        return;
    bar->SetPaneText(m_nPane, m_strText);
    CRect r;
    bar->GetItemRect(m_nPane, &r);
    if (!m_strText.IsEmpty()) {
        CClientDC dc(bar);
        CFont* old = dc.SelectObject(bar->GetFont());
        r.left += dc.GetTextExtent(m_strText).cx + 4 * dc.GetTextExtent(" ").cx;
        dc.SelectObject(old);
    }
    // With a pane from 0 to 300, text 80 wide and spaces 4 wide, left is 96 and 204 remains; at 50
    // percent right becomes 300 - 102 = 198. Text wider than the pane collapses the bar to zero
    // width.
    r.right -= (100 - m_nSize) * r.Width() / 100;
    if (r.right < r.left)
        r.right = r.left;
    int inset = r.Height() / 10;
    r.top += inset;
    r.bottom -= inset;
    if (!(r == m_rcLast)) {
        MoveWindow(&r, TRUE);
        m_rcLast = r;
    }
}

int CProgressBar::SetPos(int pos)
{
    ShowWindow(SW_SHOW);
    return CProgressCtrl::SetPos(pos);
}

int CProgressBar::StepIt()
{
    ShowWindow(SW_SHOW);
    return CProgressCtrl::StepIt();
}

void CProgressBar::Clear()
{
    if (!m_hWnd)
        return;
    ShowWindow(SW_HIDE);
    if (CStatusBar* bar = GetStatusBar())
        bar->SetPaneText(m_nPane, m_nPane == 0 ? kiv::LoadResString(AFX_IDS_IDLEMESSAGE) : m_strPrevText);
}
