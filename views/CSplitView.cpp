/*
 * Stacks child panes from top to bottom with a gap between them and paints the gaps. The list
 * m_panes holds the order, and the child ids follow it: InsertPane and DeletePane change the list
 * and then let RecalcLayout renumber and place the windows. A horizontal scroll request is
 * repeated to each pane from the same starting position. ShowPanel and HidePanel add and remove a
 * fixed-height panel, the expression strip or the chord pane, at index 0, and keep the editor
 * view's scroll position across the change.
 */
#include "CSplitView.h"

#include "CCmdUI.h"
#include "CDC.h"
#include "CDocTemplate.h"
#include "CDocument.h"
#include "CEdit.h"
#include "CChordPane.h"
#include "CExpressionStrip.h"
#include "CFrameWnd.h"
#include "CKivDoc.h"
#include "CKivView.h"
#include "CScrlForm.h"
#include "CScrollBar.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CSplitView)

CSplitView::CSplitView() = default;

int CSplitView::OnCreate(void* createStruct)
{
    int result = CView::OnCreate(createStruct);
    if (result != -1)
        InitToolTips();
    return result;
}

void CSplitView::OnDestroy()
{
    // A window hears of its destruction before its children are destroyed, so the panes can still
    // be reached here; after the base call they could not be relied on.
    m_toolTip.TrackActivate(FALSE, this);
    // The panes go in any order: the chord form lets the editor view go while both exist.
    if (CChordPane* chord = GetChordPane())
        chord->AttachToView(nullptr);
    CView::OnDestroy();
}

void CSplitView::InitToolTips()
{
    m_toolTip.Create(this);
    m_toolTip.AddTrackingTool(this, 0);
    // Delays are in milliseconds: the tip stays for up to about 33 seconds, the largest signed
    // 16-bit value, and appears without waiting.
    m_toolTip.SetDelayTime(TTDT_AUTOPOP, 32767);
    m_toolTip.SetDelayTime(TTDT_INITIAL, 0);
    m_toolTip.TrackActivate(TRUE, this, 0);
}

BOOL CSplitView::PreTranslateMessage(MSG* msg)
{
    const bool relayed = msg->message == WM_MOUSEMOVE || msg->message == WM_LBUTTONDOWN || msg->message == WM_LBUTTONUP;
    if (relayed && !dynamic_cast<CEdit*>(GetFocus()))
        m_toolTip.RelayEvent(msg);
    return CView::PreTranslateMessage(msg);
}

CWnd* CSplitView::GetPane(int index) const
{
    return index >= 0 && index < int(m_panes.size()) ? m_panes[size_t(index)].m_pWnd : nullptr;
}

void CSplitView::RecalcLayout(bool renumber)
{
    if (m_panes.empty())
        return;
    CRect client;
    GetClientRect(&client);
    const int n = int(m_panes.size());
    // Panes are reached by pointer here, not by id, so it does no harm that two of them share an
    // id for a moment while the numbers move along.
    if (renumber)
        for (int i = 0; i < n; ++i)
            if (CWnd* pane = m_panes[size_t(i)].m_pWnd)
                pane->SetDlgCtrlID(int(IdFromIndex(i)));
    // A pane that may not be resized keeps its height; the others share what is left.
    int fixed = 0, sharing = 0;
    for (const SViewInfo& info : m_panes) {
        if (info.m_pWnd && !info.m_bResizable) {
            CRect r;
            info.m_pWnd->GetWindowRect(&r);
            fixed += r.Height();
        } else {
            ++sharing;
        }
    }
    // For a height of 501, a gap of 6 and three panes of which the first is fixed at 80, the share
    // is (501 - 12 - 80) / 2 = 204. The panes start at 0, 86 and 296, and the last takes the
    // remaining 205, so the rounding loss leaves no strip at the bottom.
    const int share = sharing > 0 ? (client.Height() - (n - 1) * m_nPaneGap - fixed) / sharing : 0;
    int y = client.top;
    for (int i = 0; i < n; ++i) {
        CWnd* pane = m_panes[size_t(i)].m_pWnd;
        if (!pane)
            continue;
        int height = i == n - 1 ? client.bottom - y : share;
        if (!m_panes[size_t(i)].m_bResizable) {
            CRect r;
            pane->GetWindowRect(&r);
            height = r.Height();
        }
        pane->SetWindowPos(nullptr, client.left, y, client.Width(), height, SWP_NOZORDER | SWP_NOACTIVATE);
        CRect placed;
        pane->GetWindowRect(&placed);
        // A pane may change the size it is given, so the next one starts from the height it really
        // took; the planned height serves only when the window's rectangle is empty.
        y += (placed.IsRectEmpty() ? height : placed.Height()) + m_nPaneGap;
    }
}

// Keeps the heights the panes have now and only closes or opens the space between them, as is
// needed after a pane changed its own height. The last pane is stretched to the bottom even if it
// is marked as not resizable.
void CSplitView::RestackPanes()
{
    CRect client;
    GetClientRect(&client);
    int y = client.top;
    for (size_t i = 0; i < m_panes.size(); ++i) {
        CWnd* pane = m_panes[i].m_pWnd;
        if (!pane)
            continue;
        CRect r;
        pane->GetWindowRect(&r);
        const int height = i + 1 == m_panes.size() ? client.bottom - y : r.Height();
        pane->SetWindowPos(nullptr, client.left, y, client.Width(), height, SWP_NOZORDER | SWP_NOACTIVATE);
        y += height + m_nPaneGap;
    }
}

int CSplitView::DeletePane(int index)
{
    if (index < 0 || index >= int(m_panes.size()))
        return int(m_panes.size());
    CWnd* pane = m_panes[size_t(index)].m_pWnd;
    // The entry leaves the list before its window is destroyed, so that a layout or a scroll
    // request set off by the destruction does not meet the dying pane. DeleteAllPanes empties the
    // list first for the same reason.
    m_panes.erase(m_panes.begin() + index);
    if (pane)
        pane->DestroyWindow();
    RecalcLayout(true);
    return int(m_panes.size());
}

int CSplitView::InsertPane(int index, CWnd* wnd, bool resizable)
{
    // Past the end the pane is appended: the array has no empty places.
    index = std::clamp(index, 0, int(m_panes.size()));
    m_panes.insert(m_panes.begin() + index, SViewInfo{wnd, resizable});
    RecalcLayout(true);
    return int(m_panes.size());
}

// Only a direct child counts. A view nested in a pane's own form has that form as its parent, so
// it is not found, and the focus window is put to the same test.
CWnd* CSplitView::GetActivePane() const
{
    int index = -1;
    if (CFrameWnd* frame = GetParentFrame())
        if (CWnd* view = frame->GetActiveView(); view && IsChildPane(view, index))
            return view;
    if (CWnd* focus = GetFocus(); focus && IsChildPane(focus, index))
        return focus;
    return nullptr;
}

void CSplitView::CreatePanes(int count)
{
    DeleteAllPanes();
    CreateEqualPanes(count);
}

void CSplitView::CreateEqualPanes(int count)
{
    if (count <= 0)
        return;
    CRect client;
    GetClientRect(&client);
    // For a height of 500, a gap of 6 and three panes each gets 162, and the last 164. A pane that
    // cannot be made leaves its place blank: y moves on, but the list gets no entry.
    const int share = (client.Height() - m_nPaneGap * (count - 1)) / count;
    int y = client.top;
    for (int i = 0; i < count; ++i) {
        const int height = i == count - 1 ? client.bottom - y : share;
        if (CWnd* pane = CreateDefaultPane(i, client.Width(), height)) {
            m_panes.push_back({pane, true});
            pane->SetWindowPos(nullptr, client.left, y, client.Width(), height, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        y += height + m_nPaneGap;
    }
}

int CSplitView::DeleteAllPanes()
{
    std::vector<SViewInfo> panes;
    panes.swap(m_panes);
    for (SViewInfo& info : panes)
        if (info.m_pWnd)
            info.m_pWnd->DestroyWindow();
    return 0;
}

UINT CSplitView::CreateView(int index, const CRuntimeClass* viewClass, int width, int height, CCreateContext* context,
                            bool sendInitialUpdate)
{
    UINT id = IdFromIndex(index);
    // A new pane may be asked for at an index whose id is still in use. With three panes shown, a
    // panel for index 0 takes the first free id after theirs and keeps it until InsertPane
    // renumbers. The window is not in m_panes yet; the caller must insert it.
    while (GetDlgItem(int(id)))
        ++id;
    CCreateContext own;
    if (!context) {
        // The document of the active pane, else this view's; the new pane is updated at once.
        auto* active = dynamic_cast<CView*>(GetActivePane());
        FillCreateContext(own, viewClass);
        if (active)
            own.m_pCurrentDoc = active->GetDocument();
        own.m_pNewDocTemplate = own.m_pCurrentDoc ? own.m_pCurrentDoc->GetDocTemplate() : nullptr;
        context = &own;
        sendInitialUpdate = true;
    }
    CView* view = CreateChildViewOfClass(this, id, CRect(0, 0, width, height), WS_CHILD | WS_VISIBLE, *context, viewClass,
                                         sendInitialUpdate);
    return view ? id : 0;
}

CWnd* CSplitView::CreateDefaultPane(int, int, int)
{
    // The plain framework view cannot be made.
    return nullptr;
}

void CSplitView::DrawSplitter(CDC* dc, int kind, const CRect& rect)
{
    if (!dc) {
        CRect r = rect;
        InvalidateRect(&r, TRUE);
        return;
    }
    if (kind != 0)
        return;  // the bar's box is the only kind any layout asks for
    CRect r = rect;
    dc->Draw3dRect(&r, GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_WINDOWFRAME));
    r.DeflateRect(1, 1);
    dc->Draw3dRect(&r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    r.DeflateRect(1, 1);
    // The two frames use up two pixels on each side, so a bar four pixels high has nothing left to
    // fill.
    if (!r.IsRectEmpty())
        dc->FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
}

void CSplitView::DrawAllSplitters(CDC* dc, int width, int height)
{
    for (size_t i = 0; i + 1 < m_panes.size(); ++i) {
        CWnd* pane = m_panes[i].m_pWnd;
        if (!pane)
            continue;
        CRect r;
        pane->GetWindowRect(&r);
        ScreenToClient(&r);
        if (r.right < width) {
            CRect beside(r.right, r.top, width, r.bottom);
            dc->FillSolidRect(&beside, GetSysColor(COLOR_BTNFACE));
        }
        CRect bar(0, r.bottom, width, r.bottom + m_nPaneGap);
        // The panes are stacked downwards, so once one bar lies below the client area the later
        // ones do too.
        if (bar.top > height)
            break;
        DrawSplitter(dc, 0, bar);
    }
}

void CSplitView::GetInsideRect(CRect& rect) const
{
    GetClientRect(&rect);
    rect.DeflateRect(m_nBorderX, m_nBorderY);
}

// The index is worked out from the child id, not looked up in m_panes, so it is right only after
// the ids were renumbered. On failure it is -1.
bool CSplitView::IsChildPane(const CWnd* wnd, int& index) const
{
    index = -1;
    if (!wnd || wnd->GetParent() != this)
        return false;
    const UINT id = UINT(wnd->GetDlgCtrlID());
    if (id < kFirstPaneId || id > kLastPaneId)
        return false;
    index = int(id - kFirstPaneId);
    return true;
}

void CSplitView::FillCreateContext(CCreateContext& context, const CRuntimeClass* viewClass) const
{
    context.m_pCurrentDoc = GetDocument();
    context.m_pNewDocTemplate = GetDocument() ? GetDocument()->GetDocTemplate() : nullptr;
    context.m_pNewViewClass = viewClass;
}

COwnerDrawnButton* CSplitView::GetZoomInButton() const
{
    auto* form = dynamic_cast<CScrlForm*>(GetParent());
    return form ? form->GetZoomInButton() : nullptr;
}

COwnerDrawnButton* CSplitView::GetZoomOutButton() const
{
    auto* form = dynamic_cast<CScrlForm*>(GetParent());
    return form ? form->GetZoomOutButton() : nullptr;
}

CScrollBar* CSplitView::GetScrollBarCtrl(int bar) const
{
    // The horizontal bar is the form's; the vertical ones belong to each pane's own form.
    if (bar != SB_HORZ)
        return nullptr;
    CWnd* parent = GetParent();
    return parent ? parent->GetScrollBarCtrl(bar) : nullptr;
}

void CSplitView::OnDraw(CDC* dc)
{
    CRect clip;
    if (dc->GetClipBox(&clip) == NULLREGION)
        return;
    CRect client;
    GetClientRect(&client);
    DrawAllSplitters(dc, client.Width(), client.Height());
}

void CSplitView::OnSize(UINT type, int cx, int cy)
{
    Default();
    if (type != SIZE_MINIMIZED)
        RecalcLayout(false);
}

void CSplitView::OnHScroll(UINT code, UINT pos, CWnd* scrollBar)
{
    // Every pane gets the request from the same position: the bar's is put back after each pane
    // but the first, which is handled last and leaves the bar where the panes went.
    auto* control = dynamic_cast<CScrollBar*>(scrollBar);
    if (!control)
        control = GetScrollBarCtrl(SB_HORZ);
    const int before = control ? control->GetScrollPos() : 0;
    const HWND bar = control ? control->m_hWnd : nullptr;
    // An expression strip scrolls with the bar rather than by the request, and the chord pane
    // only repaints from where the editor went: they hear it last, after the bar has moved.
    std::vector<HWND> panes, strips;
    // Handles are kept instead of pointers because a pane's handler may destroy other panes;
    // FromHandle then gives null and the pane is passed over.
    for (const SViewInfo& info : m_panes) {
        const bool follower = dynamic_cast<CExpressionStrip*>(info.m_pWnd) || dynamic_cast<CChordPane*>(info.m_pWnd);
        (follower ? strips : panes).push_back(info.m_pWnd ? info.m_pWnd->m_hWnd : nullptr);
    }
    for (int i = int(panes.size()) - 1; i >= 0; --i) {
        if (CWnd* pane = FromHandle(panes[size_t(i)]))
            pane->SendMessage(WM_HSCROLL, MAKELONG(WORD(code), WORD(pos)), LPARAM(bar));
        // Say the bar is at 100 and the request moves it by 10. Each pane but the first takes it
        // to 110 and it is put back to 100; the first leaves it at 110, which the followers then
        // read. Without the reset the second pane served would start from 110. The handle is
        // checked before the pointer is used, in case the bar has gone.
        if (i >= 1 && FromHandle(bar) == control && control)
            control->SetScrollPos(before, FALSE);
    }
    for (HWND strip : strips)
        if (CWnd* pane = FromHandle(strip))
            pane->SendMessage(WM_HSCROLL, MAKELONG(WORD(code), WORD(pos)), LPARAM(bar));
    Default();
}

BOOL CSplitView::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    // The gaps between the panes keep the cursor they have.
    if (wnd == this && hitTest == HTCLIENT)
        return TRUE;
    return CView::OnSetCursor(wnd, hitTest, message);
}

CExpressionStrip* CSplitView::GetExpressionStrip() const
{
    // Only index 0 is looked at, since ShowPanel inserts there; GetChordPane relies on the same
    // place.
    return m_panes.empty() ? nullptr : dynamic_cast<CExpressionStrip*>(m_panes.front().m_pWnd);
}

bool CSplitView::ShowExpressionStrip(CKivView* owner, bool relayout)
{
    return ShowPanel(CExpressionStrip::kClassName, owner, relayout, [owner](CWnd* pane) {
        auto* strip = dynamic_cast<CExpressionStrip*>(pane);
        if (strip && owner)
            strip->AttachToView(owner, true);
        return strip != nullptr;
    });
}

bool CSplitView::HideExpressionStrip(CKivView* owner, bool relayout)
{
    CExpressionStrip* strip = GetExpressionStrip();
    if (!strip)
        return false;
    strip->AttachToView(owner, false);
    HidePanel(owner, relayout);
    return true;
}

CChordPane* CSplitView::GetChordPane() const
{
    return m_panes.empty() ? nullptr : dynamic_cast<CChordPane*>(m_panes.front().m_pWnd);
}

bool CSplitView::ShowChordPanel(CKivView* owner, int stripLeft, bool relayout)
{
    return ShowPanel(CChordPane::kClassName, owner, relayout, [owner, stripLeft](CWnd* pane) {
        auto* form = dynamic_cast<CChordPane*>(pane);
        if (form) {
            form->SetStripLeft(stripLeft);
            form->AttachToView(owner);
        }
        return form != nullptr;
    });
}

bool CSplitView::HideChordPanel(CKivView* owner, bool relayout)
{
    // The form lets its view go as its window goes.
    if (!GetChordPane())
        return false;
    HidePanel(owner, relayout);
    return true;
}

bool CSplitView::ShowPanel(const char* className, CKivView* owner, bool relayout, const std::function<bool(CWnd*)>& attach)
{
    const CRuntimeClass* panelClass = CRuntimeClass::FromName(className);
    if (!panelClass)
        return false;
    CCreateContext context;
    FillCreateContext(context, panelClass);
    // The initial update is held back here and sent below, once attach has tied the panel to its
    // view. When attach refuses the window it is destroyed, and the pane list has not been
    // touched.
    const UINT id = CreateView(0, panelClass, 10, 10, &context, false);
    CWnd* pane = id ? GetDlgItem(int(id)) : nullptr;
    if (!pane || !attach(pane)) {
        if (pane)
            pane->DestroyWindow();
        return false;
    }
    // Read before the panel takes its space, because the new layout can move the view; it is set
    // again after Relayout.
    const CPoint scroll = owner ? owner->GetScrollPosition() : CPoint();
    pane->SendMessage(WM_INITIALUPDATE);
    // A fixed pane keeps the height its window has, so the panel must have taken its own height by
    // now, or it starts out 10 pixels high.
    InsertPane(0, pane, false);
    if (owner) {
        if (relayout)
            owner->Relayout(CKivView::kBars);
        owner->ScrollToPosition(scroll);
        owner->Redraw(true);
        owner->UpdateBars();
    }
    return true;
}

void CSplitView::HidePanel(CKivView* owner, bool relayout)
{
    const CPoint scroll = owner ? owner->GetScrollPosition() : CPoint();
    // Removes whatever stands first, so the callers make sure beforehand that it is their panel.
    // The owner then becomes the active view, as the destroyed pane may have been it.
    DeletePane(0);
    if (CFrameWnd* frame = GetParentFrame(); frame && owner) {
        if (relayout)
            owner->Relayout(CKivView::kBars);
        frame->SetActiveView(owner);
        owner->ScrollToPosition(scroll);
        owner->Redraw(true);
        owner->UpdateBars();
    }
}

void CSplitView::UpdateExpressionToggle(CCmdUI* ui, bool shown) const
{
    ui->SetCheck(shown ? 1 : 0);
    auto* doc = dynamic_cast<CKivDoc*>(GetDocument());
    // Shown while playing too (the strip is then disabled); not while an edit is under way.
    const bool idle = doc && (!doc->IsBusy(CKivDoc::BUSY_PLAYING | CKivDoc::BUSY_EDIT_LOCK | CKivDoc::BUSY_EDIT_REQUEST) ||
                              doc->IsPlayerBusy());
    // A shown strip can always be switched off. A hidden one can be switched on only if its class
    // is registered, and a busy player lifts the bar that the busy flags set.
    ui->Enable(shown || (idle && CRuntimeClass::FromName(CExpressionStrip::kClassName)));
}

void CSplitView::UpdateChordToggle(CCmdUI* ui, bool shown) const
{
    ui->SetCheck(shown ? 1 : 0);
    auto* doc = dynamic_cast<CKivDoc*>(GetDocument());
    // Unlike the strip's toggle this one makes no exception for a busy player: while the document
    // is playing, a hidden chord pane cannot be shown.
    const bool idle = doc && !doc->IsBusy(CKivDoc::BUSY_PLAYING | CKivDoc::BUSY_EDIT_LOCK | CKivDoc::BUSY_EDIT_REQUEST);
    ui->Enable(shown || (idle && CRuntimeClass::FromName(CChordPane::kClassName)));
}
