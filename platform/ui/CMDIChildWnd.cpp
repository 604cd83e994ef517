#include "CMDIChildWnd.h"

#include "CMDIFrameWnd.h"
#include "CView.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>

BOOL CMDIChildWnd::CreateFrameWidget(CWnd* parent, DWORD style)
{
    m_pMDIFrame = dynamic_cast<CMDIFrameWnd*>(parent);
    if (!m_pMDIFrame || !m_pMDIFrame->GetMdiArea())
        return FALSE;
    m_pSubWindow = new QMdiSubWindow;
    m_pSubWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    m_pMainWindow = new QMainWindow(nullptr, Qt::Widget);
    m_pSubWindow->setWidget(m_pMainWindow);
    QMdiArea* area = m_pMDIFrame->GetMdiArea();
    const qsizetype others = area->subWindowList().size();
    area->addSubWindow(m_pSubWindow);
    // Where a classic window system opens a child frame: a title bar's height down and right
    // of the one opened before, back at the top left where it would not fit, and wholly inside
    // the client area once the area has a size. The area's own placing looks for the least
    // covered place and may put it mostly out of sight below a window that fills the area.
    const QSize client = area->viewport()->size();
    const QSize size = client.isEmpty() ? QSize(400, 300) : QSize(400, 300).boundedTo(client);
    const int step = m_pSubWindow->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, m_pSubWindow);
    int offset = int(others) * step;
    if (offset + size.width() > client.width() || offset + size.height() > client.height())
        offset = 0;
    m_pSubWindow->setGeometry(offset, offset, size.width(), size.height());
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
