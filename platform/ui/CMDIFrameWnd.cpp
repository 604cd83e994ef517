/*
 * Hosts the child frames in a QMdiArea, the central widget of the Qt main window, and turns Qt's
 * activation signal into WM_MDIACTIVATE messages. The signal leads to OnSubWindowActivated, which
 * remembers the active child by handle, while MDIGetActive asks the area afresh on each call. The
 * active frame, the active document and the command route all build on MDIGetActive, and without
 * an active child they fall back to this frame or to null.
 */
#include "CMDIFrameWnd.h"

#include "CMDIChildWnd.h"
#include "CView.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

BOOL CMDIFrameWnd::OnCreateClient(CCreateContext*)
{
    m_pMdiArea = new QMdiArea(m_pMainWindow);
    // As a classic MDI client: a child frame reaching past the area can be scrolled to.
    m_pMdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pMdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pMainWindow->setCentralWidget(m_pMdiArea);
    // The connection keeps the handle instead of this and looks the frame up at each signal, so a
    // handle that no longer gives a CMDIFrameWnd makes the signal do nothing.
    HWND self = m_hWnd;
    QObject::connect(m_pMdiArea, &QMdiArea::subWindowActivated, m_pMdiArea, [self](QMdiSubWindow* sub) {
        if (auto* frame = dynamic_cast<CMDIFrameWnd*>(CWnd::FromHandle(self)); frame && sub)
            frame->OnSubWindowActivated(CWnd::FromWidget(sub));
    });
    return TRUE;
}

void CMDIFrameWnd::OnSubWindowActivated(CWnd* child)
{
    HWND activated = child ? child->m_hWnd : nullptr;
    HWND deactivated = m_hActiveChild;
    if (!activated || activated == deactivated)
        return;
    // Stored before the messages go out, so an activation started by a handler is compared with
    // the new child. Going from A to B, first A and then B get the same pair: A as deactivated, B
    // as activated.
    m_hActiveChild = activated;
    if (CWnd* old = CWnd::FromHandle(deactivated))
        old->SendMessage(WM_MDIACTIVATE, WPARAM(deactivated), LPARAM(activated));
    if (CWnd* now = CWnd::FromHandle(activated))
        now->SendMessage(WM_MDIACTIVATE, WPARAM(deactivated), LPARAM(activated));
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive() const
{
    if (!m_pMdiArea)
        return nullptr;
    QMdiSubWindow* sub = m_pMdiArea->activeSubWindow();
    if (!sub) {
        // Without focus (a minimised or hidden main window) the area keeps no active window;
        // the topmost child then counts as the active one.
        QList<QMdiSubWindow*> list = m_pMdiArea->subWindowList(QMdiArea::StackingOrder);
        sub = list.isEmpty() ? nullptr : list.back();
    }
    return dynamic_cast<CMDIChildWnd*>(CWnd::FromWidget(sub));
}

void CMDIFrameWnd::MDIActivate(CMDIChildWnd* child)
{
    // Only asks Qt; m_hActiveChild and the messages follow from the area's signal.
    if (m_pMdiArea && child && child->GetSubWindow())
        m_pMdiArea->setActiveSubWindow(child->GetSubWindow());
}

std::vector<CMDIChildWnd*> CMDIFrameWnd::GetChildFrames() const
{
    std::vector<CMDIChildWnd*> frames;
    if (m_pMdiArea)
        for (QMdiSubWindow* sub : m_pMdiArea->subWindowList(QMdiArea::CreationOrder))
            if (auto* f = dynamic_cast<CMDIChildWnd*>(CWnd::FromWidget(sub)))
                frames.push_back(f);
    return frames;
}

CRect CMDIFrameWnd::GetMDIClientRect() const
{
    if (!m_pMdiArea)
        return CRect();
    // The viewport leaves out the area's scroll bars, so the size shrinks while they show.
    const QSize size = m_pMdiArea->viewport()->size();
    return CRect(0, 0, size.width(), size.height());
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame()
{
    CMDIChildWnd* child = MDIGetActive();
    return child ? static_cast<CFrameWnd*>(child) : this;
}

CDocument* CMDIFrameWnd::GetActiveDocument()
{
    CMDIChildWnd* child = MDIGetActive();
    return child ? child->GetActiveDocument() : nullptr;
}

void CMDIFrameWnd::OnIdleUpdateCmdUI()
{
    CFrameWnd::OnIdleUpdateCmdUI();
    for (CMDIChildWnd* child : GetChildFrames())
        child->OnIdleUpdateCmdUI();
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CMDIChildWnd* child = MDIGetActive(); child && child->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
