#include "CMDIChildWnd.h"

#include "CMDIFrameWnd.h"
#include "CView.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

BOOL CMDIChildWnd::CreateFrameWidget(CWnd* parent, DWORD style)
{
    m_pMDIFrame = dynamic_cast<CMDIFrameWnd*>(parent);
    if (!m_pMDIFrame || !m_pMDIFrame->GetMdiArea())
        return FALSE;
    m_pSubWindow = new QMdiSubWindow;
    m_pSubWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    m_pMainWindow = new QMainWindow(nullptr, Qt::Widget);
    m_pSubWindow->setWidget(m_pMainWindow);
    m_pMDIFrame->GetMdiArea()->addSubWindow(m_pSubWindow);
    m_pSubWindow->resize(400, 300);
    return AttachWidget(m_pSubWindow, nullptr, 0, style & ~WS_VISIBLE);
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const { return m_pMDIFrame; }

void CMDIChildWnd::MDIActivate()
{
    if (m_pMDIFrame)
        m_pMDIFrame->MDIActivate(this);
}

void CMDIChildWnd::ActivateFrame(int showCmd)
{
    CFrameWnd::ActivateFrame(showCmd);
    MDIActivate();
}

void CMDIChildWnd::OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated)
{
    CFrameWnd::OnMDIActivate(activate, activated, deactivated);
    if (CView* view = GetActiveView())
        view->OnActivateView(activate, view, view);
}
