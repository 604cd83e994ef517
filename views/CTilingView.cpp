/*
 * Fills its client area with one child view and stands between that view and the windows above it.
 * OnCreate makes the tile, and OnSize keeps it at full size, then settles the neighbouring panes
 * and the bars. Scroll requests, zoom commands and arrow keys that arrive here are sent on to the
 * tile as messages, while the tile's own search for a scroll bar passes upward through
 * GetScrollBarCtrl.
 */
#include "CTilingView.h"

#include "CDocTemplate.h"
#include "CDocument.h"
#include "CEdit.h"
#include "CFrameWnd.h"
#include "CKivMultiTrView.h"
#include "CScrollBar.h"
#include "CSplitView.h"
#include "KivResourceIds.h"

CTilingView::CTilingView() { HandleCommandRange(ID_ZOOM_HORZ_IN, ID_ZOOM_VERT_OUT, &CTilingView::OnZoom); }

void CTilingView::FillTileContext(CCreateContext& context) const
{
    context.m_pCurrentDoc = GetDocument();
    context.m_pNewDocTemplate = GetDocument() ? GetDocument()->GetDocTemplate() : nullptr;
}

BOOL CTilingView::CreateTile(UINT id, const CRuntimeClass* viewClass, const CRect& rect, const CCreateContext* context,
                             DWORD style)
{
    // The old child goes first, so that the id names a single child when the new one is looked up
    // by it.
    if (CWnd* old = GetDlgItem(int(id)))
        old->DestroyWindow();
    CCreateContext made;
    if (context) {
        made.m_pCurrentDoc = context->m_pCurrentDoc;
        made.m_pNewDocTemplate = context->m_pNewDocTemplate;
    } else {
        CFrameWnd* frame = GetParentFrame();
        CView* active = frame ? frame->GetActiveView() : nullptr;
        made.m_pCurrentDoc = active ? active->GetDocument() : GetDocument();
        made.m_pNewDocTemplate = made.m_pCurrentDoc ? made.m_pCurrentDoc->GetDocTemplate() : nullptr;
    }
    // The tile is of the class asked for, whatever the context named.
    made.m_pNewViewClass = viewClass;
    // The border is dropped even when the caller asks for it, as OnCreate does, so the tile's
    // client fills the whole rectangle. The last argument requests the initial update only when no
    // context came in.
    return CreateChildViewOfClass(this, id, rect, style & ~DWORD(WS_BORDER), made, viewClass, context == nullptr) != nullptr;
}

int CTilingView::OnCreate(void* createStruct)
{
    if (CView::OnCreate(createStruct) == -1)
        return -1;
    CRect client;
    GetClientRect(&client);
    CCreateContext context;
    FillTileContext(context);
    if (!CreateTile(kTileId, GetTileClass(), client, &context, WS_CHILD | WS_VISIBLE | WS_BORDER))
        return -1;
    // Set only after the tile exists; until then OnSize and the forwarding methods find null and
    // leave the tile alone.
    m_pTile = GetDlgItem(int(kTileId));
    return 0;
}

CScrollBar* CTilingView::GetScrollBarCtrl(int bar) const
{
    CWnd* parent = GetParent();
    return parent ? parent->GetScrollBarCtrl(bar) : nullptr;
}

void CTilingView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CTilingView::OnSize(UINT type, int cx, int cy)
{
    Default();
    if (type == SIZE_MINIMIZED || !m_pTile)
        return;
    // The order matters: the tile takes its new size, restacking may change the pane sizes once
    // more, and only then does UpdateBars measure the client. The folded layout comes last,
    // because UpdateBars may just have enabled the horizontal bar.
    m_pTile->SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    // The split view above this view's form keeps the heights of its other panes.
    if (CWnd* form = GetParent())
        if (auto* split = dynamic_cast<CSplitView*>(form->GetParent()))
            split->RestackPanes();
    if (auto* view = dynamic_cast<CKivView*>(m_pTile)) {
        view->UpdateBars();
        if (view->GetLayoutMode() == CKivView::LAYOUT_FOLDED)
            if (CScrollBar* bar = GetScrollBarCtrl(SB_HORZ))
                bar->EnableWindow(FALSE);
    }
}

void CTilingView::EndPendingEdit()
{
    if (auto* lanes = dynamic_cast<CKivMultiTrView*>(m_pTile))
        lanes->EndLaneEdit();
}

void CTilingView::OnHScroll(UINT code, UINT pos, CWnd* scrollBar)
{
    EndPendingEdit();
    // The bar's handle travels along because CTiledView ignores requests from a bar other than its
    // own. Cutting pos to 16 bits does no harm there, as the thumb position is read from the bar.
    if (m_pTile)
        m_pTile->SendMessage(WM_HSCROLL, MAKELONG(WORD(code), WORD(pos)), LPARAM(scrollBar ? scrollBar->m_hWnd : nullptr));
}

void CTilingView::OnVScroll(UINT code, UINT pos, CWnd* scrollBar)
{
    EndPendingEdit();
    if (m_pTile)
        m_pTile->SendMessage(WM_VSCROLL, MAKELONG(WORD(code), WORD(pos)), LPARAM(scrollBar ? scrollBar->m_hWnd : nullptr));
}

BOOL CTilingView::OnMouseWheel(UINT flags, short delta, CPoint screenPoint)
{
    // The vertical bar is tested here because CTiledView::DoMouseWheel would otherwise turn to the
    // horizontal axis. TRUE is answered even when nothing scrolls, so the wheel message goes no
    // further up.
    CScrollBar* bar = GetScrollBarCtrl(SB_VERT);
    if (auto* tile = dynamic_cast<CTiledView*>(m_pTile); tile && bar && bar->IsWindowEnabled())
        tile->DoMouseWheel(flags, delta, screenPoint);
    return TRUE;
}

void CTilingView::OnZoom(UINT id)
{
    if (m_pTile)
        m_pTile->SendMessage(WM_COMMAND, id);
}

CWnd* CTilingView::GetArrowKeyTarget(CWnd*) const { return m_pTile; }

BOOL CTilingView::PreTranslateMessage(MSG* msg)
{
    const bool key = msg->message == WM_KEYDOWN || msg->message == WM_KEYUP;
    // The four arrow codes are consecutive, from VK_LEFT through up and right to VK_DOWN.
    if (!key || msg->wParam < VK_LEFT || msg->wParam > VK_DOWN)
        return CView::PreTranslateMessage(msg);
    CWnd* addressed = FromHandle(msg->hwnd);
    // An edit box moves its own caret.
    if (dynamic_cast<CEdit*>(addressed))
        return FALSE;
    CWnd* target = GetArrowKeyTarget(addressed);
    // A key already addressed to its target takes the normal dispatch; sending it as well would
    // deliver it twice.
    if (target == addressed)
        return FALSE;
    // The key is delivered directly, and TRUE then keeps the original message from being
    // dispatched to the window it was addressed to.
    if (target)
        target->SendMessage(msg->message, msg->wParam, msg->lParam);
    return TRUE;
}
