/*
 * Plays and paints piano keys on behalf of a roll view, whose drawer holds the key geometry and
 * the pressed state. The mouse handlers and the public PressKey and ReleaseKey all go through
 * Sound and Silence, which share m_nSoundingKey, so at most one key sounds at a time. SetPianoView
 * has to come first: without a view nothing is drawn or played.
 */
#include "CPianoLeftView.h"

#include "CDC.h"
#include "CDrumDrawer.h"
#include "CPianoTilingView.h"
#include "CPianoView.h"

IMPLEMENT_DYNCREATE(CPianoLeftView)

void CPianoLeftView::SetPianoView(CPianoView* view)
{
    m_pPianoView = view;
    if (!view)
        return;
    view->SetKeyboardPane(this);
    view->GetTrackPortChannel(m_nPort, m_nChannel);
}

CScrollBar* CPianoLeftView::GetScrollBarCtrl(int bar) const
{
    return bar == SB_VERT ? CTiledView::GetScrollBarCtrl(bar) : nullptr;
}

void CPianoLeftView::OnInitialUpdate()
{
    CTiledView::OnInitialUpdate();
    if (m_pPianoView)
        SetScrollSizes(MM_TEXT, m_pPianoView->GetDrawer()->GetSize());
}

void CPianoLeftView::SetTotalHeight(int height) { SetScrollSizes(MM_TEXT, CSize(GetTotalSize().cx, height)); }

void CPianoLeftView::OnPrepareDC(CDC* dc, CPrintInfo* info)
{
    CTiledView::OnPrepareDC(dc, info);
    // Both horizontal origins go to 0 while the vertical ones keep the scrolling, so the column
    // stays at the left edge.
    dc->SetViewportOrg(0, dc->GetViewportOrg().y);
    dc->SetWindowOrg(0, dc->GetWindowOrg().y);
}

void CPianoLeftView::OnDraw(CDC* dc)
{
    CRect clip;
    if (dc->GetClipBox(&clip) == NULLREGION || clip.IsRectEmpty() || !m_pPianoView)
        return;
    CDrumDrawer* drawer = m_pPianoView->GetDrawer();
    drawer->SetOrigin(0, 0);
    drawer->Draw(dc);
    // Below key 0 down to the window's bottom.
    CRect row;
    drawer->GetRowRect(0, row);
    CRect client;
    GetClientRect(&client);
    // Erasing is switched off, so this gap must be painted here: a client 500 high scrolled by
    // 1200 reaches down to layout 1700.
    const int bottom = client.bottom + GetScrollPosition().y;
    if (bottom > row.bottom) {
        CRect below(clip.left, row.bottom, clip.right, bottom);
        dc->FillSolidRect(&below, CPianoView::kBackground);
    }
}

// ---- Sounding keys ----

int CPianoLeftView::KeyAt(CPoint client) const
{
    if (!m_pPianoView)
        return -1;
    return m_pPianoView->GetDrawer()->KeyFromPoint(CPoint(client.x, client.y + GetScrollPosition().y), nullptr);
}

void CPianoLeftView::RepaintKey(const CRect& layout)
{
    CRect r = layout;
    // Layout to client: a key at layout 700 with the view scrolled by 500 is repainted at 200.
    r.OffsetRect(0, -GetScrollPosition().y);
    InvalidateRect(&r, FALSE);
    UpdateWindow();
}

void CPianoLeftView::Sound(int key)
{
    if (key < 0 || !m_pPianoView)
        return;
    m_pPianoView->PlayNoteOn(key, m_nPort, m_nChannel);
    CRect r;
    if (m_pPianoView->GetDrawer()->PressKey(key, r))
        RepaintKey(r);
    m_nSoundingKey = key;
}

void CPianoLeftView::Silence()
{
    if (m_nSoundingKey < 0 || !m_pPianoView)
        return;
    const int key = m_nSoundingKey;
    // Cleared before the note-off and the immediate repaint, so a nested call finds nothing
    // sounding and sends no second note-off.
    m_nSoundingKey = -1;
    m_pPianoView->PlayNoteOff(key, m_nPort, m_nChannel);
    CRect r;
    if (m_pPianoView->GetDrawer()->ReleaseKey(key, r))
        RepaintKey(r);
}

void CPianoLeftView::PressKey(CDC*, int key)
{
    if (key < 0 || !m_pPianoView)
        return;
    // The old key is released first, because its note-off needs the port and channel held before
    // the refresh below.
    Silence();
    m_pPianoView->GetTrackPortChannel(m_nPort, m_nChannel);
    Sound(key);
}

int CPianoLeftView::ReleaseKey(CDC*)
{
    if (m_nSoundingKey < 0)
        return -1;
    const int key = m_nSoundingKey;
    Silence();
    return key;
}

void CPianoLeftView::OnLButtonDown(UINT flags, CPoint p)
{
    if (m_nSoundingKey >= 0 || !m_pPianoView)
        return;
    const int key = KeyAt(p);
    if (key < 0)
        return;
    m_pPianoView->GetTrackPortChannel(m_nPort, m_nChannel);
    SetCapture();
    Sound(key);
}

void CPianoLeftView::OnMouseMove(UINT flags, CPoint p)
{
    if (GetCapture() != this)
        return;
    // Sliding over the column plays each key in turn.
    const int key = KeyAt(p);
    if (key == m_nSoundingKey)
        return;
    // Off the keys KeyAt gives -1: the old key stops and Sound does nothing, but the capture
    // stays, so sliding back plays again.
    Silence();
    Sound(key);
}

void CPianoLeftView::OnLButtonUp(UINT flags, CPoint p)
{
    if (GetCapture() != this)
        return;
    Silence();
    ReleaseCapture();
}

void CPianoLeftView::OnCaptureChanged(CWnd* newHolder)
{
    // Also ends the note when another window takes the capture; after a normal button release the
    // key is already -1.
    Silence();
    CTiledView::OnCaptureChanged(newHolder);
}

BOOL CPianoLeftView::OnMouseWheel(UINT flags, short delta, CPoint screenPoint)
{
    if (auto* tiling = dynamic_cast<CPianoTilingView*>(GetParent()))
        tiling->SendMessage(WM_MOUSEWHEEL, MAKELONG(WORD(flags), WORD(delta)), MAKELPARAM(screenPoint.x, screenPoint.y));
    return TRUE;
}
