/*
 * Surrounds one child view with a scroll bar and two zoom buttons and hands on what they are
 * asked. OnCreate makes the controls and then the child; each size message goes through OnSize to
 * the derived form's LayOut, which decides the positions. Scroll requests travel down to the child
 * through PassScroll, while the search for a bar travels up through GetScrollBarCtrl. The zoom
 * handlers ask ZoomDocument for leave before they pass their command to the child.
 */
#include "CScrlForm.h"

#include "CDC.h"
#include "CDocTemplate.h"
#include "CFrameWnd.h"
#include "CKivDoc.h"
#include "CKivView.h"
#include "CMainFrameLink.h"
#include "CStringTable.h"
#include "KivResourceIds.h"
#include "SystemMetrics.h"

#include <algorithm>
#include <cstring>

CScrlForm::CScrlForm(bool vertical, UINT zoomInId, UINT zoomOutId, UINT barId)
    : m_bVertical(vertical), m_nZoomInId(zoomInId), m_nZoomOutId(zoomOutId), m_nBarId(barId)
{
}

// The controls start as squares at the origin and get their real places from LayOut. The child's
// class comes from a virtual method, so the child is made here: in the constructor the derived
// override would not be reached yet.
int CScrlForm::OnCreate(void* createStruct)
{
    if (CView::OnCreate(createStruct) == -1)
        return -1;
    const int s = GetSystemMetrics(m_bVertical ? SM_CXVSCROLL : SM_CYHSCROLL);
    const CRect square(0, 0, s, s);
    m_zoomOut.Create("-", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, square, this, m_nZoomOutId);
    m_zoomIn.Create("+", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, square, this, m_nZoomInId);
    m_bar.Create(WS_CHILD | WS_VISIBLE | (m_bVertical ? SBS_VERT : SBS_HORZ), CRect(0, 0, s, s), this, m_nBarId);
    CRect client;
    GetClientRect(&client);
    if (const CRuntimeClass* cls = GetChildViewClass())
        CreateChildView(kChildId, cls, client, nullptr, WS_CHILD | WS_VISIBLE);
    return 0;
}

BOOL CScrlForm::CreateChildView(UINT id, const CRuntimeClass* viewClass, const CRect& rect, CCreateContext* context, DWORD style)
{
    if (CWnd* old = GetDlgItem(int(id)))
        old->DestroyWindow();
    CCreateContext own;
    if (!context) {
        // The document of the frame's active view, else this form's; the child is updated at once.
        CFrameWnd* frame = GetParentFrame();
        CView* active = frame ? frame->GetActiveView() : nullptr;
        own.m_pCurrentDoc = active ? active->GetDocument() : GetDocument();
        own.m_pNewDocTemplate = own.m_pCurrentDoc ? own.m_pCurrentDoc->GetDocTemplate() : nullptr;
    }
    // The initial update is sent only when the context was made here; a caller that passes its own
    // context must see to it itself.
    return CreateChildViewOfClass(this, id, rect, style & ~DWORD(WS_BORDER), context ? *context : own, viewClass, !context) != nullptr;
}

CScrollBar* CScrlForm::GetScrollBarCtrl(int bar) const
{
    // With a right-edge form in a split view in a bottom-edge form, a request for SB_HORZ climbs
    // to the outer form, which answers. Until the bar's window exists the answer for the form's
    // own axis is null, so callers must check.
    if (bar == (m_bVertical ? SB_VERT : SB_HORZ))
        return m_bar.m_hWnd ? const_cast<COwnerScrollBar*>(&m_bar) : nullptr;
    CWnd* parent = GetParent();
    return parent ? parent->GetScrollBarCtrl(bar) : nullptr;
}

void CScrlForm::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    EnableToolTips(TRUE);
    CRect client;
    GetClientRect(&client);
    SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
}

void CScrlForm::OnActivateView(BOOL activate, CView* activated, CView*)
{
    if (!activate || activated != this)
        return;
    if (auto* child = dynamic_cast<CView*>(GetChildView()))
        if (CFrameWnd* frame = GetParentFrame())
            frame->SetActiveView(child);
}

void CScrlForm::OnSize(UINT type, int cx, int cy)
{
    Default();
    // A size message can arrive while the window is still being created, before the buttons have
    // windows, and a minimized window has no useful size.
    if (type == SIZE_MINIMIZED || !m_zoomIn.m_hWnd || !m_zoomOut.m_hWnd)
        return;
    LayOut(cx, cy);
}

void CScrlForm::PassScroll(UINT message, UINT code, UINT pos, CWnd* scrollBar)
{
    if (CWnd* child = GetChildView())
        child->SendMessage(message, MAKELONG(WORD(code), WORD(pos)), LPARAM(scrollBar ? scrollBar->m_hWnd : nullptr));
}

void CScrlForm::OnHScroll(UINT code, UINT pos, CWnd* scrollBar) { PassScroll(WM_HSCROLL, code, pos, scrollBar); }
void CScrlForm::OnVScroll(UINT code, UINT pos, CWnd* scrollBar) { PassScroll(WM_VSCROLL, code, pos, scrollBar); }

BOOL CScrlForm::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* info = reinterpret_cast<NMTTDISPTEXT*>(lParam);
    // Only the header is common to all notifications, so the code is tested before uFlags is read.
    // TTF_IDISHWND says that idFrom is a window handle and not an id.
    if (info->hdr.code == TTN_NEEDTEXT && (info->uFlags & TTF_IDISHWND)) {
        // A button's tip is the string of its command.
        if (CWnd* tool = FromHandle(HWND(info->hdr.idFrom))) {
            const CString text = kiv::LoadResString(UINT(tool->GetDlgCtrlID()));
            std::strncpy(info->szText, text.c_str(), sizeof info->szText - 1);
            info->lpszText = nullptr;
            return TRUE;
        }
    }
    return CView::OnNotify(wParam, lParam, result);
}

CKivDoc* CScrlForm::ZoomDocument() const
{
    auto* doc = dynamic_cast<CKivDoc*>(GetDocument());
    return doc && !doc->IsBusy(CKivDoc::BUSY_PLAYING) ? doc : nullptr;
}

void CScrlForm::ActivateChild(CWnd* child)
{
    if (auto* view = dynamic_cast<CView*>(child))
        if (CFrameWnd* frame = GetParentFrame())
            frame->SetActiveView(view);
    child->SetFocus();
}

// ---- The bottom-edge form ----

CHScrlForm::CHScrlForm() : CScrlForm(false, ID_ZOOM_HORZ_IN, ID_ZOOM_HORZ_OUT, kBarId)
{
    HandleCommand(ID_ZOOM_HORZ_IN, &CHScrlForm::OnZoomIn);
    HandleCommand(ID_ZOOM_HORZ_OUT, &CHScrlForm::OnZoomOut);
}

void CHScrlForm::LayOut(int cx, int cy)
{
    const int s = GetSystemMetrics(SM_CYHSCROLL);
    CRect c(0, 0, cx, cy);
    const bool keep = m_bar.IsWindowEnabled();
    const int position = m_bar.GetScrollPos();
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    // For a client of 400 by 300 and s = 17 the buttons stand at x = 366 and 349, y = 283. The bar
    // is 350 wide, one pixel under the zoom-in button, and the square from x = 383 stays free.
    m_zoomOut.SetWindowPos(nullptr, c.right - 2 * s, c.bottom - s, s, s, flags);
    m_zoomIn.SetWindowPos(nullptr, c.right - 3 * s, c.bottom - s, s, s, flags);
    m_bar.SetWindowPos(nullptr, c.left, c.bottom - s, std::max(0, c.right - 3 * s - c.left + 1), s, flags);
    if (CWnd* child = GetChildView())
        child->SetWindowPos(nullptr, c.left, c.top, c.Width(), std::max(0, c.Height() - s), SWP_NOZORDER);
    // An enabled bar gets back the position read before the moves, since resizing the child can
    // make it set the bar anew.
    if (keep)
        m_bar.SetScrollPos(position, TRUE);
}

BOOL CHScrlForm::OnEraseBkgnd(CDC* dc)
{
    // Only the free square right of the buttons shows the form itself.
    CRect client;
    GetClientRect(&client);
    const CRect corner(client.right - GetSystemMetrics(SM_CXVSCROLL), client.bottom - GetSystemMetrics(SM_CYHSCROLL),
                       client.right, client.bottom);
    if (dc)
        dc->FillSolidRect(&corner, GetSysColor(COLOR_BTNFACE));
    return TRUE;
}

void CHScrlForm::OnZoomIn()
{
    CWnd* child = GetChildView();
    if (!ZoomDocument() || !child)
        return;
    // The command runs to its end inside SendMessage and may replace the child's window, so the
    // child is looked up again before it is activated.
    child->SendMessage(WM_COMMAND, ID_ZOOM_HORZ_IN);
    if (CWnd* again = GetChildView())
        ActivateChild(again);
}

void CHScrlForm::OnZoomOut()
{
    CWnd* child = GetChildView();
    if (!ZoomDocument() || !child)
        return;
    ActivateChild(child);
    child->SendMessage(WM_COMMAND, ID_ZOOM_HORZ_OUT);
}

// ---- An editor window ----

CEditorSplitForm::CEditorSplitForm() { HandleMessage(WM_KIV_CLEAR_SELECTION, &CEditorSplitForm::OnClearSelection); }

// The explicit CCmdTarget call searches this object's own handlers without the view's usual step
// to the document. That step is left to the split view; the base's full routing serves only while
// there is none.
BOOL CEditorSplitForm::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // Its own buttons first; the rest through the split view (and its document).
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWnd* split = GetChildView())
        return split->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    return CHScrlForm::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CEditorSplitForm::OnActivateView(BOOL activate, CView* activated, CView*)
{
    if (!activate || activated != this)
        return;
    if (CKivView* view = GetEditorView())
        if (CFrameWnd* frame = GetParentFrame())
            frame->SetActiveView(view);
}

LRESULT CEditorSplitForm::OnClearSelection(WPARAM, LPARAM)
{
    if (CKivView* view = GetEditorView()) {
        view->ClearSelection();
        view->Redraw(false);
    }
    return 0;
}

// ---- The right-edge form ----

CVScrlForm::CVScrlForm() : CScrlForm(true, ID_ZOOM_VERT_IN, ID_ZOOM_VERT_OUT, kBarId)
{
    // One handler serves both ids, which must stay neighbours in rising order, as the range takes
    // in every id between them.
    HandleCommandRange(ID_ZOOM_VERT_IN, ID_ZOOM_VERT_OUT, &CVScrlForm::OnZoom);
}

void CVScrlForm::LayOut(int cx, int cy)
{
    const int s = GetSystemMetrics(SM_CXVSCROLL);
    CRect c(0, 0, cx, cy);
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    // For 400 by 300 and s = 17 the buttons stand at y = 283 and 266, and the bar is 267 high.
    m_zoomOut.SetWindowPos(nullptr, c.right - s, c.bottom - s, s, s, flags);
    m_zoomIn.SetWindowPos(nullptr, c.right - s, c.bottom - 2 * s, s, s, flags);
    m_bar.SetWindowPos(nullptr, c.right - s, c.top, s, std::max(0, c.bottom - 2 * s - c.top + 1), flags);
    if (CWnd* child = GetChildView())
        child->SetWindowPos(nullptr, c.left, c.top, std::max(0, c.Width() - s), c.Height(), SWP_NOZORDER);
}

void CVScrlForm::OnZoom(UINT id)
{
    CWnd* child = GetChildView();
    if (!ZoomDocument() || !child)
        return;
    ActivateChild(child);
    // Posted, not sent: the command waits in the queue until this handler has returned, so nothing
    // here touches the child after it has acted.
    child->PostMessage(WM_COMMAND, id);
}
