/*
 * Creates a header and a body view side by side, links them, and afterwards keeps its own height
 * equal to that of the lanes. OnCreate places the panes provisionally by CalcPaneRects; from then
 * on OnSize places them by the body's total size, then resizes this window around them. The body
 * triggers that pass by sending its parent a size message when its lanes change.
 */
#include "CConductorTilingView.h"

#include "CConductorLeftView.h"
#include "CConductorView.h"
#include "CDocTemplate.h"
#include "CDocument.h"
#include "CScrollBar.h"
#include "CSplitView.h"

IMPLEMENT_DYNCREATE(CConductorTilingView)

void CConductorTilingView::CalcPaneRects(const CRect& rect, CRect& header, CRect& body)
{
    // Emptied first, so that the early returns below hand back two empty places.
    header.SetRectEmpty();
    body.SetRectEmpty();
    const int width = rect.Width();
    const int height = rect.Height();
    if (width <= 0 || height <= 0)
        return;
    // Whole steps of the design: a step of 0 (a rectangle larger than the design's numerator)
    // leaves the panes for the first size message.
    const int stepX = 50000 / width;
    const int stepY = 30000 / height;
    if (stepX == 0 || stepY == 0)
        return;
    // A 500 x 300 rectangle gives steps of 100 and 100: the header is 10800 / 100 = 108 wide and
    // 5000 / 100 = 50 high, and the body takes the other 392 pixels.
    header = CRect(rect.left, rect.top, rect.left + 10800 / stepX, rect.top + 5000 / stepY);
    body = CRect(header.right, rect.top, rect.left + width, header.bottom);
}

int CConductorTilingView::OnCreate(void* createStruct)
{
    if (CView::OnCreate(createStruct) == -1)
        return -1;
    CRect client;
    GetClientRect(&client);
    CRect header, body;
    CalcPaneRects(client, header, body);
    CCreateContext context;
    context.m_pCurrentDoc = GetDocument();
    context.m_pNewDocTemplate = GetDocument() ? GetDocument()->GetDocTemplate() : nullptr;
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER;
    m_pHeader = dynamic_cast<CConductorLeftView*>(
        CreateChildViewOfClass(this, kHeaderId, header, style, context, RUNTIME_CLASS(CConductorLeftView), false));
    m_pBody = dynamic_cast<CConductorView*>(
        CreateChildViewOfClass(this, kBodyId, body, style, context, RUNTIME_CLASS(CConductorView), false));
    // Returning -1 makes the creation of this window fail, so a tiling view that was created has
    // both panes.
    if (!m_pHeader || !m_pBody)
        return -1;
    m_pHeader->SetBodyView(m_pBody);
    return 0;
}

void CConductorTilingView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    SendMessageToDescendants(WM_INITIALUPDATE);
}

CScrollBar* CConductorTilingView::GetScrollBarCtrl(int bar) const
{
    CWnd* parent = GetParent();
    return bar == SB_HORZ && parent ? parent->GetScrollBarCtrl(bar) : nullptr;
}

void CConductorTilingView::OnSize(UINT type, int cx, int cy)
{
    Default();
    // Size messages can arrive while the window is being created, before the panes exist.
    if (type == SIZE_MINIMIZED || !m_pHeader || !m_pBody)
        return;
    // The height comes from the lanes; the cy of the message is not used.
    const int height = int(m_pBody->GetTotalSize().cy);
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW;
    m_pHeader->SetWindowPos(nullptr, 0, 0, kHeaderWidth, height, flags);
    m_pBody->SetWindowPos(nullptr, kHeaderWidth, 0, cx - kHeaderWidth, height, flags);
    CRect bounds, r;
    for (CWnd* pane : {static_cast<CWnd*>(m_pHeader), static_cast<CWnd*>(m_pBody)}) {
        pane->GetWindowRect(&r);
        ScreenToClient(&r);
        bounds.UnionRect(bounds, r);
    }
    CRect client;
    GetClientRect(&client);
    // Resizing below brings another size message here. Once the panes' union equals the client
    // there is nothing to adjust, and this return ends the chain.
    if (bounds.IsRectEmpty() || bounds == client)
        return;
    SetWindowPos(nullptr, 0, 0, bounds.Width(), bounds.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (auto* split = dynamic_cast<CSplitView*>(GetParent()))
        split->RestackPanes();
}

void CConductorTilingView::OnHScroll(UINT code, UINT pos, CWnd* scrollBar)
{
    if (m_pBody)
        m_pBody->SendMessage(WM_HSCROLL, MAKELONG(WORD(code), WORD(pos)), LPARAM(scrollBar ? scrollBar->m_hWnd : nullptr));
}
