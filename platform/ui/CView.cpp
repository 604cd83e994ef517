/*
 * Connects a view to its document and frame: commands try the view first, painting goes through
 * OnPrepareDC and OnDraw, and a click or the window's end updates the frame's active view.
 */
#include "CView.h"

#include "CDocument.h"
#include "CFrameWnd.h"
#include "CMDIChildWnd.h"
#include "CMDIFrameWnd.h"
#include "CPaintDC.h"
#include "CPrintInfo.h"

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

LRESULT CView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITIALUPDATE) {
        OnInitialUpdate();
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// With 0xFFFF as the page count, page 1 passes and page 2 clears the flag; PrintPages tests it
// before StartPage, so no empty second page comes out. An override that prints more pages sets the
// flag again after calling this.
void CView::OnPrepareDC(CDC* dc, CPrintInfo* info)
{
    if (info && dc && dc->IsPrinting() && info->GetMaxPage() == 0xFFFF && info->m_nCurPage > 1)
        info->m_bContinuePrinting = FALSE;
}

void CView::OnPaint()
{
    CPaintDC dc(this);
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

// The frame and the document let go of the view here, while it still exists, because PostNcDestroy
// deletes it.
void CView::OnDestroy()
{
    if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetActiveView() == this)
        frame->SetActiveView(nullptr, FALSE);
    if (m_pDocument)
        m_pDocument->RemoveView(this);
    CWnd::OnDestroy();
}

int CView::OnMouseActivate(CWnd* topParent, UINT hitTest, UINT message)
{
    int answer = CWnd::OnMouseActivate(topParent, hitTest, message);
    // An answer that refuses activation leaves both the active child and the active view as they
    // are.
    if (answer == MA_NOACTIVATE || answer == MA_NOACTIVATEANDEAT)
        return answer;
    if (CFrameWnd* frame = GetParentFrame()) {
        // The MDI child is activated first, and only if it is not active yet; then the view
        // becomes active within it.
        if (auto* child = dynamic_cast<CMDIChildWnd*>(frame); child && child->GetMDIFrame() &&
                                                             child->GetMDIFrame()->MDIGetActive() != child)
            child->MDIActivate();
        frame->SetActiveView(this);
    }
    return answer;
}
