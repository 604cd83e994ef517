/*
 * Builds the tiles of a piano window, wires them to each other and keeps them stacked in bands as
 * the window changes size. OnCreate makes the tiles under fixed ids and stores pointers to them,
 * and later methods reach the tiles through those pointers. The conductor pair may be missing,
 * which leaves its band with a height of 0. Vertical scrolling goes to the keyboard and then to
 * the roll, with the shared bar put back between the two. Band positions come from LayOutTiles, so
 * a change of the tone band's height needs LayOutAgain after it.
 */
#include "CPianoTilingView.h"

#include "CDocTemplate.h"
#include "CFrameWnd.h"
#include "CKivMultiTrView.h"
#include "CPianoLeftView.h"
#include "CPianoView.h"
#include "CScrollBar.h"
#include "CToneBodyView.h"
#include "CToneLeftView.h"
#include "KivResourceIds.h"

IMPLEMENT_DYNCREATE(CPianoTilingView)

int CPianoTilingView::OnCreate(void* createStruct)
{
    if (CView::OnCreate(createStruct) == -1)
        return -1;
    CRect client;
    GetClientRect(&client);
    CCreateContext context;
    FillTileContext(context);
    const DWORD style = WS_CHILD | WS_VISIBLE;
    // Each tile starts with the whole client area; LayOutTiles at the end of this method gives it
    // its real place.
    const CRect provisional(0, 0, client.Width(), client.Height());
    const CRuntimeClass* lanesClass = CRuntimeClass::FromName(kConductorLanesClass);
    const CRuntimeClass* headerClass = CRuntimeClass::FromName(kConductorHeaderClass);
    // The lanes and their header come as a pair: with one class unregistered, neither tile is
    // made.
    if (lanesClass && headerClass) {
        CreateTile(kConductorLanesId, lanesClass, provisional, &context, style);
        CreateTile(kConductorHeaderId, headerClass, provisional, &context, style);
    }
    CreateTile(kKeyboardId, RUNTIME_CLASS(CPianoLeftView), provisional, &context, style);
    CreateTile(kPianoRollId, RUNTIME_CLASS(CPianoView), provisional, &context, style);
    CreateTile(kToneHeaderId, RUNTIME_CLASS(CToneLeftView), provisional, &context, style);
    const BOOL lane = CreateTile(kToneLaneId, RUNTIME_CLASS(CToneBodyView), provisional, &context, style);
    // Looking each tile up by id and casting it also checks it: a tile that is absent or of
    // another class leaves a null pointer.
    m_pConductor = dynamic_cast<CKivMultiTrView*>(GetDlgItem(int(kConductorLanesId)));
    m_pConductorHeader = dynamic_cast<CView*>(GetDlgItem(int(kConductorHeaderId)));
    m_pKeyboard = dynamic_cast<CPianoLeftView*>(GetDlgItem(int(kKeyboardId)));
    m_pPianoView = dynamic_cast<CPianoView*>(GetDlgItem(int(kPianoRollId)));
    m_pToneHeader = dynamic_cast<CToneLeftView*>(GetDlgItem(int(kToneHeaderId)));
    m_pToneLane = dynamic_cast<CToneBodyView*>(GetDlgItem(int(kToneLaneId)));
    m_pTile = m_pPianoView;
    // The conductor pair is not tested because the window works without it. A missing tile of the
    // other four makes the creation of the window fail.
    if (!lane || !m_pKeyboard || !m_pPianoView || !m_pToneHeader || !m_pToneLane)
        return -1;
    if (m_pConductor) {
        m_pConductor->SetHeaderView(m_pConductorHeader);
        m_pConductor->LinkPianoView(m_pPianoView);
        m_pConductor->SetShortBarEnds(true);
    }
    // The links are made before LayOutTiles: sizing the roll runs its SetScrollSizes, which passes
    // the new extent on to the tone lane and the keyboard through these pointers.
    m_pPianoView->SetKeyboardPane(m_pKeyboard);
    m_pPianoView->SetToneLane(m_pToneLane);
    m_pToneLane->SetPianoView(m_pPianoView);
    m_pToneLane->SetHeaderView(m_pToneHeader);
    m_pKeyboard->SetPianoView(m_pPianoView);
    m_pToneHeader->SetBodyView(m_pToneLane);
    m_pPianoView->SetShortBarEnds(true);
    m_pToneLane->SetShortBarEnds(true);
    LayOutTiles(client.Width(), client.Height());
    return 0;
}

void CPianoTilingView::OnInitialUpdate()
{
    CTilingView::OnInitialUpdate();
    SendMessageToDescendants(WM_INITIALUPDATE);
}

void CPianoTilingView::LayOutTiles(int cx, int cy)
{
    // With lanes 60 high and the tone band open, the tone tiles take y 60 to 92 and the keyboard
    // and roll start at 92. In a client of 800 by 600 the roll is then 692 wide and 508 high.
    const int conductor = GetConductorHeight();
    const int tone = m_bToneLaneOpen ? kToneBandOpen : kToneBandClosed;
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    auto place = [&](CWnd* tile, int left, int top, int right, int bottom) {
        if (tile)
            tile->SetWindowPos(nullptr, left, top, right - left, bottom - top, flags);
    };
    place(m_pConductorHeader, 0, 0, kHeaderWidth, conductor);
    place(m_pConductor, kHeaderWidth, 0, cx, conductor);
    place(m_pToneHeader, 0, conductor, kHeaderWidth, conductor + tone);
    place(m_pToneLane, kHeaderWidth, conductor, cx, conductor + tone);
    place(m_pKeyboard, 0, conductor + tone, kHeaderWidth, cy);
    place(m_pPianoView, kHeaderWidth, conductor + tone, cx, cy);
}

void CPianoTilingView::OnSize(UINT type, int cx, int cy)
{
    Default();
    // Size messages can arrive before OnCreate has stored the roll; there is nothing to lay out
    // then.
    if (type == SIZE_MINIMIZED || !m_pPianoView)
        return;
    CRect before;
    GetClientRect(&before);
    LayOutTiles(cx, cy);
    // A window lower than the bands above the roll grows to hold them.
    CRect bounds;
    for (CWnd* tile : {static_cast<CWnd*>(m_pConductorHeader), static_cast<CWnd*>(m_pConductor), static_cast<CWnd*>(m_pToneHeader),
                       static_cast<CWnd*>(m_pToneLane), static_cast<CWnd*>(m_pKeyboard), static_cast<CWnd*>(m_pPianoView)}) {
        if (!tile)
            continue;
        // Window rectangles are in screen coordinates and must be converted before they are
        // compared with the client. The union ignores empty rectangles, so a conductor band
        // without height adds nothing.
        CRect r;
        tile->GetWindowRect(&r);
        ScreenToClient(&r);
        bounds.UnionRect(bounds, r);
    }
    if (bounds.IsRectEmpty())
        return;
    // In a client 50 high, bands of 60 and 32 reach down to 92, so the window is resized to 92.
    // That brings another size message, and the pass it starts updates the bars.
    if (bounds.Height() > before.Height()) {
        SetWindowPos(nullptr, 0, 0, bounds.right, bounds.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    m_pPianoView->UpdateBars();
}

// ---- The track and the tone band ----

void CPianoTilingView::SetTrack(CMidiTrack* track)
{
    if (!m_pPianoView)
        return;
    m_pPianoView->SetTrack(track);
    for (CWnd* tile : {static_cast<CWnd*>(m_pKeyboard), static_cast<CWnd*>(m_pToneHeader), static_cast<CWnd*>(m_pToneLane)}) {
        if (!tile)
            continue;
        tile->Invalidate(TRUE);
        tile->UpdateWindow();
    }
    // The conductor lanes are painted when they next paint, not now: a new window is given its
    // track before the lanes have had their initial update, and until then their rows may still
    // name the tracks of the song the new document replaced.
    for (CWnd* tile : {static_cast<CWnd*>(m_pConductorHeader), static_cast<CWnd*>(m_pConductor)})
        if (tile)
            tile->Invalidate(TRUE);
}

CMidiTrack* CPianoTilingView::GetTrack() const { return m_pPianoView ? m_pPianoView->GetTrack() : nullptr; }

// Only the header is resized here; the lane, the keyboard and the roll keep their places until
// LayOutAgain. The state is stored before the tiles are tested, so a call made before they exist
// still decides the first layout.
void CPianoTilingView::SetToneLaneOpen(bool open)
{
    if (open == m_bToneLaneOpen)
        return;
    m_bToneLaneOpen = open;
    if (!m_pToneHeader || !m_pToneLane)
        return;
    CRect r;
    m_pToneHeader->GetWindowRect(&r);
    ScreenToClient(&r);
    m_pToneHeader->SetWindowPos(nullptr, r.left, r.top, r.Width(), open ? kToneBandOpen : kToneBandClosed,
                                SWP_NOZORDER | SWP_NOACTIVATE);
    m_pToneHeader->Invalidate(TRUE);
    m_pToneLane->Invalidate(TRUE);
}

void CPianoTilingView::LayOutAgain()
{
    CRect client;
    GetClientRect(&client);
    // A size message, unlike a direct call of LayOutTiles, also runs the growth check and the
    // update of the bars in OnSize.
    SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
}

int CPianoTilingView::GetConductorHeight() const { return m_pConductor ? int(m_pConductor->GetTotalSize().cy) : 0; }

CSize CPianoTilingView::GetZoom() const { return m_pPianoView ? m_pPianoView->GetZoom() : CSize(40, 100); }

void CPianoTilingView::SetZoom(CSize zoom)
{
    if (m_pPianoView)
        m_pPianoView->SetZoom(zoom);
}

// ---- Scrolling, the wheel, zoom and arrow keys ----

void CPianoTilingView::OnVScroll(UINT code, UINT pos, CWnd* scrollBar)
{
    // The keyboard and the roll share the bar: each moves its own picture from where the bar was.
    CScrollBar* bar = GetScrollBarCtrl(SB_VERT);
    // Suppose the keyboard's handler takes the bar from 200 to 210. Unless it is put back to 200,
    // the roll would start from 210 and end one step ahead of the keyboard. The bar is put back
    // without a redraw, as the roll is about to move it.
    const int before = bar ? bar->GetScrollPos() : 0;
    const WPARAM request = MAKELONG(WORD(code), WORD(pos));
    const LPARAM handle = LPARAM(scrollBar ? scrollBar->m_hWnd : nullptr);
    if (m_pKeyboard)
        m_pKeyboard->SendMessage(WM_VSCROLL, request, handle);
    if (bar)
        bar->SetScrollPos(before, FALSE);
    if (m_pPianoView)
        m_pPianoView->SendMessage(WM_VSCROLL, request, handle);
}

BOOL CPianoTilingView::OnMouseWheel(UINT flags, short delta, CPoint screenPoint)
{
    CScrollBar* bar = GetScrollBarCtrl(SB_VERT);
    // Without an enabled vertical bar the wheel moves nothing, yet the message counts as handled.
    if (!bar || !bar->IsWindowEnabled())
        return TRUE;
    const int before = bar->GetScrollPos();
    if (m_pKeyboard)
        m_pKeyboard->DoMouseWheel(flags, delta, screenPoint);
    // The same restoration as in OnVScroll: both panes must start from one position.
    bar->SetScrollPos(before, FALSE);
    if (m_pPianoView)
        m_pPianoView->DoMouseWheel(flags, delta, screenPoint);
    return TRUE;
}

void CPianoTilingView::OnZoom(UINT id)
{
    // The roll goes first because it lays out the bars the tiles share. SendMessage returns only
    // when that is done, so the lanes below are told afterwards.
    if (m_pPianoView)
        m_pPianoView->SendMessage(WM_COMMAND, id);
    // A vertical zoom changes only the height of the rows, which concerns the roll and, through
    // it, the keyboard.
    if (id != ID_ZOOM_HORZ_IN && id != ID_ZOOM_HORZ_OUT)
        return;
    if (m_pConductor)
        m_pConductor->SendMessage(WM_COMMAND, id);
    if (m_pToneLane)
        m_pToneLane->SendMessage(WM_COMMAND, id);
}

void CPianoTilingView::EndPendingEdit()
{
    if (m_pConductor)
        m_pConductor->EndLaneEdit();
}

CWnd* CPianoTilingView::GetArrowKeyTarget(CWnd* addressed) const
{
    // The active view gets the arrow keys if it is the tone lane, the roll or the conductor lanes.
    // With another view active, such as a header, the window first addressed keeps them; without a
    // frame there is no target.
    CFrameWnd* frame = GetParentFrame();
    if (!frame)
        return nullptr;
    CView* active = frame->GetActiveView();
    if (active && (active == m_pToneLane || active == m_pPianoView || (m_pConductor && active == m_pConductor)))
        return active;
    return addressed;
}
