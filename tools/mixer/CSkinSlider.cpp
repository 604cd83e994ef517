/*
 * Paints a trackbar from channel, mesh and thumb, and runs a tip that follows the mouse through a
 * drag. OnLButtonDown takes the capture and creates m_pTracking, OnMouseMove moves it, and
 * OnLButtonUp or OnDestroy drops it through EndTracking. The parent's ordinary tips are switched
 * off while the tracking tip is up, and EndTracking switches them on again.
 */
#include "CSkinSlider.h"

#include "CBitmapManager.h"
#include "CImageList.h"
#include "CPaintDC.h"
#include "CSkinCheckbox.h"
#include "CSkinDialog.h"
#include "CToolTipCtrl.h"
#include "SkinTrackingTip.h"


namespace {

// The mesh of every slider, made by the first load and kept for the rest of the program.
CImageList& SliderMesh()
{
    static CImageList mesh;
    return mesh;
}

}  // namespace

CSkinSlider::CSkinSlider() = default;

CSkinSlider::~CSkinSlider() = default;

void CSkinSlider::PreSubclassWindow()
{
    // Takes the slider out of the dialog's Tab order.
    ModifyStyle(WS_TABSTOP, 0);
    EnableToolTips(TRUE);
    EnableOwnerPaint();
}

void CSkinSlider::SetBitmaps(UINT channel, UINT thumb, BOOL)
{
    m_bitmaps.ids[CHANNEL] = channel;
    m_bitmaps.ids[THUMB] = thumb;
    LoadSkin();
}

void CSkinSlider::LoadSkin()
{
    m_bitmaps.Release();
    if (!GetParent())
        return;
    m_bitmaps.Load();
    // A reload clears the mesh flag, so a caller that wants the slider dimmed must set m_bMesh
    // again afterwards.
    m_bMesh = FALSE;
    if (SliderMesh().GetImageCount() == 0)
        MakeMeshImageList(SliderMesh());
    Invalidate(TRUE);
}

void CSkinSlider::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    DrawSkinBitmap(&dc, m_bitmaps.bitmaps[CHANNEL], client.left, client.top, client.right, client.bottom, TRUE);
    if (m_bMesh && SliderMesh().GetImageCount() > 0) {
        CRect place;
        GetWindowRect(&place);
        if (CWnd* parent = GetParent())
            parent->ScreenToClient(&place);
        DrawMesh(&dc, SliderMesh(), client, place.TopLeft());
    }
    CRect thumb;
    GetThumbRect(&thumb);
    DrawSkinBitmap(&dc, m_bitmaps.bitmaps[THUMB], thumb.left, thumb.top, thumb.right, thumb.bottom, TRUE);
}

void CSkinSlider::OnLButtonDown(UINT flags, CPoint point)
{
    SetCapture();
    if (CWnd* parent = GetParent())
        parent->EnableToolTips(FALSE);
    m_pTracking = skin::MakeTrackingTip(this, GetParent());
    FollowCursor();
    CSliderCtrl::OnLButtonDown(flags, point);
}

void CSkinSlider::OnMouseMove(UINT flags, CPoint point)
{
    CSliderCtrl::OnMouseMove(flags, point);
    FollowCursor();  // after the trackbar moved, so that the tip tells the new value
    if (CSkinDialog* parent = SkinParentOf(this))
        parent->OnSkinMouseMove(UINT(GetDlgCtrlID()), point);
}

void CSkinSlider::EndTracking()
{
    // Makes a second call harmless: after a normal release OnDestroy finds no tip and leaves the
    // parent's tips alone.
    if (!m_pTracking)
        return;
    m_pTracking.reset();
    if (CWnd* parent = GetParent())
        parent->EnableToolTips(TRUE);
}

void CSkinSlider::OnLButtonUp(UINT flags, CPoint point)
{
    EndTracking();
    // Gives up only a capture the slider still holds, not one that another window has taken since.
    if (GetCapture() == this)
        ReleaseCapture();
    // The parent hears of the end before the base class handles the release, with the tracking tip
    // already gone.
    if (CSkinDialog* parent = SkinParentOf(this))
        parent->OnSkinSliderScroll(UINT(GetDlgCtrlID()), TB_ENDTRACK, GetPos());
    CSliderCtrl::OnLButtonUp(flags, point);
    Invalidate(TRUE);
}

void CSkinSlider::OnLButtonDblClk(UINT flags, CPoint point)
{
    CRect thumb;
    GetThumbRect(&thumb);
    if (thumb.PtInRect(point)) {
        NMHDR hdr;
        hdr.hwndFrom = m_hWnd;
        hdr.idFrom = UINT_PTR(GetDlgCtrlID());
        hdr.code = NM_DBLCLK;
        // Sent rather than posted, because hdr lives on this stack frame and must exist while the
        // owner reads it.
        if (CWnd* owner = GetOwner())
            owner->SendMessage(WM_NOTIFY, WPARAM(hdr.idFrom), LPARAM(&hdr));
    }
    CSliderCtrl::OnLButtonDblClk(flags, point);
}

void CSkinSlider::FollowCursor()
{
    if (m_pTracking)
        skin::MoveTrackingTip(*m_pTracking, this, GetParent());
}

CString CSkinSlider::GetTrackingTipText() const
{
    return m_pTracking ? m_pTracking->GetToolText(GetParent(), UINT_PTR(m_hWnd)) : CString();
}

void CSkinSlider::OnDestroy()
{
    EndTracking();
    CSliderCtrl::OnDestroy();
}
