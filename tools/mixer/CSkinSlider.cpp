#include "CSkinSlider.h"

#include "CBitmapManager.h"
#include "CImageList.h"
#include "CPaintDC.h"
#include "CSkinCheckbox.h"
#include "CSkinDialog.h"
#include "CToolTipCtrl.h"
#include "SkinTrackingTip.h"

#include <cstdio>

namespace {

// The mesh of every slider, made by the first load and kept for the rest of the program.
CImageList& SliderMesh()
{
    static CImageList mesh;
    return mesh;
}

}  // namespace

CSkinSlider::CSkinSlider() = default;

CSkinSlider::~CSkinSlider() { ReleaseBitmaps(); }

void CSkinSlider::ReleaseBitmaps()
{
    g_bitmapManager.ReleaseBitmap(m_pChannel);
    g_bitmapManager.ReleaseBitmap(m_pThumb);
    m_pChannel = m_pThumb = nullptr;
}

void CSkinSlider::PreSubclassWindow()
{
    ModifyStyle(WS_TABSTOP, 0);
    EnableToolTips(TRUE);
    EnableOwnerPaint();
}

void CSkinSlider::SetBitmaps(UINT channel, UINT thumb, BOOL)
{
    m_nChannelId = channel;
    m_nThumbId = thumb;
    LoadSkin();
}

void CSkinSlider::LoadSkin()
{
    ReleaseBitmaps();
    if (!GetParent())
        return;
    if (m_nChannelId)
        m_pChannel = g_bitmapManager.GetBitmap(m_nChannelId);
    if (m_nThumbId)
        m_pThumb = g_bitmapManager.GetBitmap(m_nThumbId);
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
    DrawSkinBitmap(&dc, m_pChannel, client.left, client.top, client.right, client.bottom, TRUE);
    if (m_bMesh && SliderMesh().GetImageCount() > 0) {
        CRect place;
        GetWindowRect(&place);
        if (CWnd* parent = GetParent())
            parent->ScreenToClient(&place);
        DrawMesh(&dc, SliderMesh(), client, place.TopLeft());
    }
    CRect thumb;
    GetThumbRect(&thumb);
    DrawSkinBitmap(&dc, m_pThumb, thumb.left, thumb.top, thumb.right, thumb.bottom, TRUE);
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
    if (!m_pTracking)
        return;
    m_pTracking.reset();
    if (CWnd* parent = GetParent())
        parent->EnableToolTips(TRUE);
}

void CSkinSlider::OnLButtonUp(UINT flags, CPoint point)
{
    EndTracking();
    if (GetCapture() == this)
        ReleaseCapture();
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

INT_PTR CSkinSlider::OnToolHitTest(CPoint, TOOLINFO* info) const
{
    CWnd* parent = GetParent();
    if (!parent)
        return -1;
    info->uFlags = TTF_IDISHWND;
    info->hwnd = parent->m_hWnd;
    info->uId = UINT_PTR(m_hWnd);
    GetClientRect(&info->rect);
    return GetDlgCtrlID();
}

BOOL CSkinSlider::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr->code != TTN_NEEDTEXT)
        return CSliderCtrl::OnNotify(wParam, lParam, result);
    auto* text = reinterpret_cast<NMTTDISPTEXT*>(lParam);
    CWnd* tool = FromHandle(HWND(hdr->idFrom));
    if (!(text->uFlags & TTF_IDISHWND) || !tool || !tool->GetDlgCtrlID())
        return FALSE;
    std::snprintf(text->szText, sizeof(text->szText), " %3d ", GetPos());
    return TRUE;
}

void CSkinSlider::OnDestroy()
{
    EndTracking();
    CSliderCtrl::OnDestroy();
}
