/*
 * Paints the skin's background for a dialog and for the controls lying on it. LoadSkin fetches the
 * bitmap from the global manager, the erase step fits it to the client area, and controls call
 * PaintBackgroundUnder while painting to get the piece beneath them. The fetched bitmap is held
 * until the next load or the destructor, so a fetch must stay paired with a release.
 */
#include "CSkinDialog.h"

#include "CBitmapManager.h"
#include "CDC.h"

CSkinDialog::CSkinDialog(UINT idd, CWnd* parent) : CDialog(idd, parent) {}

CSkinDialog::~CSkinDialog()
{
    // The window goes before the bitmap, since its erase step draws from it.
    if (m_hWnd)
        DestroyWindow();
    g_bitmapManager.ReleaseBitmap(m_pBackground);
}

BOOL CSkinDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    LoadSkin();
    return TRUE;
}

void CSkinDialog::LoadSkin()
{
    g_bitmapManager.ReleaseBitmap(m_pBackground);
    m_pBackground = m_nBackgroundId ? g_bitmapManager.GetBitmap(m_nBackgroundId) : nullptr;
    if (HasPicture(m_pBackground) && m_hWnd)
        Invalidate(TRUE);
}

void CSkinDialog::PaintBackground(CDC* dc, CPoint origin)
{
    if (!HasPicture(m_pBackground))
        return;
    const CSize size = m_pBackground->GetSize();
    // With origin (40, 25) a 400 x 300 bitmap is drawn from (-40, -25) to (360, 275), so the
    // context's (0, 0) shows background pixel (40, 25).
    DrawSkinBitmap(dc, m_pBackground, -origin.x, -origin.y, size.cx - origin.x, size.cy - origin.y, FALSE);
}

void CSkinDialog::PaintBackgroundUnder(CWnd* child, CDC* dc)
{
    CRect r;
    child->GetWindowRect(&r);
    ScreenToClient(&r);
    PaintBackground(dc, r.TopLeft());
}

void CSkinDialog::PlaceControls(std::span<const SControlPlace> places)
{
    for (const SControlPlace& place : places)
        if (CWnd* control = GetDlgItem(int(place.id)))
            control->SetWindowPos(nullptr, place.rect.left, place.rect.top, place.rect.right - place.rect.left,
                                  place.rect.bottom - place.rect.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
}

BOOL CSkinDialog::OnEraseBkgnd(CDC* dc)
{
    CDialog::OnEraseBkgnd(dc);
    CRect client;
    GetClientRect(&client);
    if (!client.IsRectEmpty() && HasPicture(m_pBackground))
        DrawSkinBitmap(dc, m_pBackground, client.left, client.top, client.right, client.bottom, FALSE);
    return TRUE;
}

void CSkinDialog::OnLButtonDown(UINT flags, CPoint point)
{
    // Only the user's own press drags: a control's press notice carries the point (0, 0), which
    // is bare background, and must not move the window while the control is being used.
    if (m_bDragByBackground && IsDeliveringEvent() && ChildWindowFromPoint(point) == this) {
        CPoint screen = point;
        ClientToScreen(&screen);
        // Posing as a title-bar press hands the move to the system; being posted, it is handled
        // only after this handler returns.
        PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
    }
    CDialog::OnLButtonDown(flags, point);
}

CSkinDialog* SkinParentOf(const CWnd* control) { return control ? dynamic_cast<CSkinDialog*>(control->GetParent()) : nullptr; }
