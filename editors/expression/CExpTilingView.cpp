/*
 * Builds the three panes of the expression strip, links them to each other and lays them out side
 * by side. The body in the middle follows the time axis of an attached editor view, whose header
 * width also decides where the body starts. Attaching therefore leads to a new layout. Horizontal
 * scrolling and track changes are handed on to the body.
 */
#include "CExpTilingView.h"

#include "CDocTemplate.h"
#include "CDocument.h"
#include "CExpBodyView.h"
#include "CExpLeftView.h"
#include "CExpRightView.h"
#include "CKivView.h"
#include "CScrollBar.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CExpTilingView)

int CExpTilingView::OnCreate(void* createStruct)
{
    if (CView::OnCreate(createStruct) == -1)
        return -1;
    CCreateContext context;
    context.m_pCurrentDoc = GetDocument();
    context.m_pNewDocTemplate = GetDocument() ? GetDocument()->GetDocTemplate() : nullptr;
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER;
    // Provisional places; the first size message lays the panes out.
    m_pLeftPane = dynamic_cast<CExpLeftView*>(
        CreateChildViewOfClass(this, kLeftId, CRect(0, 0, 108, kHeight), style, context, RUNTIME_CLASS(CExpLeftView), false));
    m_pBody = dynamic_cast<CExpBodyView*>(
        CreateChildViewOfClass(this, kBodyId, CRect(108, 0, 455, kHeight), style, context, RUNTIME_CLASS(CExpBodyView), false));
    m_pRightPane = dynamic_cast<CExpRightView*>(
        CreateChildViewOfClass(this, kRightId, CRect(455, 0, 500, kHeight), style, context, RUNTIME_CLASS(CExpRightView), false));
    if (!m_pRightPane)
        return -1;
    // Linked only once all three exist, since each SetBody call needs the body's pointer.
    if (m_pLeftPane)
        m_pLeftPane->SetBody(m_pBody);
    if (m_pBody)
        m_pBody->SetLeftPane(m_pLeftPane);
    m_pRightPane->SetBody(m_pBody);
    return 0;
}

void CExpTilingView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    // The panes do their own first set-up on this message; the left form selects its initial kind
    // and method then.
    SendMessageToDescendants(WM_INITIALUPDATE);
}

void CExpTilingView::OnSize(UINT type, int cx, int cy)
{
    CView::OnSize(type, cx, cy);
    // Size messages can arrive while the panes are still being created.
    if (type == SIZE_MINIMIZED || !m_pLeftPane || !m_pBody || !m_pRightPane)
        return;
    CRect parent;
    if (CWnd* owner = GetParent())
        owner->GetClientRect(&parent);
    // The body's ticks stand under the view's: beside a score the left pane is as wide as the
    // score's header strip, which may be wider than the pane's own width.
    const CKivView* owner = m_pBody->GetOwner();
    // With a header 150 wide and a parent 1000 wide, the left pane gets 150, the body 1000 - 45 -
    // 150 = 805 and the right pane 45. Without an owner the left pane keeps 108.
    const int left = std::max(int(CExpLeftView::kWidth), owner ? owner->GetHeaderWidth() : 0);
    // The width comes from the parent, not from cx, and never drops below the two side panes, so
    // the body's width cannot become negative.
    const int width = std::max(parent.Width(), left + int(CExpRightView::kWidth));
    m_pLeftPane->MoveWindow(0, 0, left, kHeight);
    m_pBody->MoveWindow(left, 0, width - CExpRightView::kWidth - left, kHeight);
    m_pRightPane->MoveWindow(width - CExpRightView::kWidth, 0, CExpRightView::kWidth, kHeight);
    // The strip is as large as its panes.
    if (cx != width || cy != kHeight)
        SetWindowPos(nullptr, 0, 0, width, kHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CExpTilingView::OnHScroll(UINT code, UINT pos, CWnd* scrollBar)
{
    // Repacks the request as the window message it came from: code in the low word, position in
    // the high word.
    if (m_pBody)
        m_pBody->SendMessage(WM_HSCROLL, MAKELONG(WORD(code), WORD(pos)), LPARAM(scrollBar ? scrollBar->m_hWnd : nullptr));
}

CScrollBar* CExpTilingView::GetScrollBarCtrl(int bar) const
{
    if (bar != SB_HORZ)
        return nullptr;
    // Returns the parent's bar, so that scrolling code working on this view acts on the window's
    // shared scroll bar.
    CWnd* parent = GetParent();
    return parent ? parent->GetScrollBarCtrl(bar) : nullptr;
}

void CExpTilingView::AttachToView(CKivView* view, bool attach)
{
    if (!m_pBody)
        return;
    if (!attach) {
        if (view)
            view->SetHeaderView(nullptr);
        return;
    }
    // The owner must be set before the layout below, because OnSize asks it for the header width.
    // A null view takes the left pane back to its own width.
    m_pBody->SetOwner(view);
    if (view) {
        view->SetHeaderView(m_pBody);
        m_pBody->SetShortBarEnds(view->HasShortBarEnds());
    }
    // The left pane takes the width of the view's header strip.
    if (m_hWnd) {
        CRect client;
        GetClientRect(&client);
        // Called directly because the strip's size may not have changed, in which case no size
        // message would come.
        OnSize(SIZE_RESTORED, client.Width(), client.Height());
    }
}

CWnd* CExpTilingView::GetMainPane() const { return m_pBody; }

void CExpTilingView::OnTrackChanged()
{
    if (m_pBody)
        m_pBody->OnTrackChanged();
}
