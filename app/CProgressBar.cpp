/*
 * Lays a progress control over one pane of the status bar, to the right of a label written in that
 * pane. Create saves the pane's text and Resize writes the label and fits the control beside it.
 * Erasing the background calls Resize again, so the control follows changes of the pane. Clear
 * hides the control and gives the pane its text back.
 */
#include "CProgressBar.h"

#include "CClientDC.h"
#include "CFrameWnd.h"
#include "CStatusBar.h"
#include "CStringTable.h"
#include "CWinApp.h"
#include "ShellUtils.h"

#include <QFontMetrics>
#include <QWidget>

CProgressBar::CProgressBar(const char* text, int sizePercent, int maximum, BOOL smooth, int pane)
{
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
    // An object that already has its window refuses a second Create.
    if (!bar || m_hWnd)
        return FALSE;
    CRect r;
    bar->GetItemRect(pane, &r);
    if (!CProgressCtrl::Create(WS_CHILD | WS_VISIBLE | (smooth ? DWORD(PBS_SMOOTH) : DWORD(0)), r, bar, 1))
        return FALSE;
    SetRange32(0, maximum);
    SetStep(1);
    ShowWindow(SW_SHOW);
    GetWidget()->raise();
    m_strText = text ? text : "";
    m_nSize = sizePercent;
    m_nPane = pane;
    // Read before Resize writes the label over it; Clear needs the old text.
    m_strPrevText = bar->GetPaneText(pane);
    Resize();
    return TRUE;
}

void CProgressBar::Resize()
{
    CStatusBar* bar = GetStatusBar();
    // A hidden bar stops here, so an erase after Clear does not put the label back.
    if (!bar || !m_hWnd || !IsWindowVisible())
        return;
    bar->SetPaneText(m_nPane, m_strText);
    CRect r;
    bar->GetItemRect(m_nPane, &r);
    if (!m_strText.IsEmpty()) {
        QFontMetrics fm(bar->GetWidget()->font());
        r.left += fm.horizontalAdvance(QString::fromUtf8(m_strText.c_str())) + 4 * fm.horizontalAdvance(QLatin1Char(' '));
    }
    // With 200 pixels left beside the label and a size of 75, 25 * 200 / 100 = 50 pixels come off
    // the right.
    r.right -= (100 - m_nSize) * r.Width() / 100;
    if (r.right < r.left)
        r.right = r.left;
    int inset = r.Height() / 10;
    r.top += inset;
    r.bottom -= inset;
    // Moving repaints, and the erase calls Resize again; an unchanged rectangle ends that circle.
    if (!(r == m_rcLast)) {
        MoveWindow(&r, TRUE);
        m_rcLast = r;
    }
}

BOOL CProgressBar::OnEraseBkgnd(CDC* dc)
{
    Resize();
    return CProgressCtrl::OnEraseBkgnd(dc);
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
