/*
 * Keeps a knob's value and its pointer angle side by side and converts between them through the
 * mixer helpers. SetValue moves both, SetBearing moves the pointer alone, and painting turns the
 * angle into an entry of a table of pointer ends. A press starts a drag, each move during it sets
 * the value and reports it to the parent, and the release ends it. The knobs share one face image,
 * counted by constructor and destructor without a lock, so they must be made and destroyed on one
 * thread.
 */
#include "CSkinAngleCtrl.h"

#include "CImageList.h"
#include "CPaintDC.h"
#include "CPen.h"
#include "CSkinDialog.h"
#include "CToolTipCtrl.h"
#include "KivResourceIds.h"
#include "MixerRules.h"
#include "SkinTrackingTip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kFace = 15;
// Where the pointer ends for each 8 degrees of the sweep, from its start.
constexpr POINT kPointerTips[32] = {
    {4, 13}, {3, 12}, {2, 11}, {1, 10}, {1, 9}, {1, 8},  {1, 7},  {1, 6},  {1, 5},   {2, 3},   {3, 2},
    {4, 2},  {4, 1},  {5, 1},  {6, 1},  {7, 1}, {7, 1},  {8, 1},  {9, 1},  {10, 1},  {10, 2},  {11, 2},
    {12, 3}, {12, 4}, {13, 5}, {13, 6}, {13, 7}, {13, 8}, {13, 9}, {12, 10}, {11, 11}, {10, 12},
};

// The knob face of every knob, made by the first and gone with the last.
std::unique_ptr<CImageList> g_face;
int g_knobs = 0;

// Turns a bearing (clockwise from straight up) into an angle counter-clockwise from the x axis;
// GetBearing uses the same formula to turn it back. Bearing 230 gives 580 mod 360 = 220, the angle
// a new knob starts with. The added 360 keeps the dividend from going negative for bearings up to
// 810.
double AngleOfBearing(int bearing) { return std::fmod(450.0 - bearing + 360.0, 360.0); }

}  // namespace

CSkinAngleCtrl::CSkinAngleCtrl()
{
    if (g_knobs++ == 0) {
        g_face = std::make_unique<CImageList>();
        g_face->Create(IDB_MIXER_KNOB, kFace, 1, RGB(255, 0, 255));
    }
}

CSkinAngleCtrl::~CSkinAngleCtrl()
{
    if (--g_knobs == 0)
        g_face.reset();
}

void CSkinAngleCtrl::PreSubclassWindow()
{
    // Without SS_NOTIFY a static control lets mouse messages pass through to its parent, and the
    // knob could not be pressed.
    ModifyStyle(0x0E, DWORD(WS_TABSTOP) | SS_NOTIFY | SS_OWNERDRAW);
    EnableToolTips(TRUE);
}

void CSkinAngleCtrl::SetRange(int min, int max)
{
    if (min >= max)
        return;
    m_nMin = min;
    m_nMax = max;
    m_nValue = std::clamp(m_nValue, m_nMin, m_nMax);
}

void CSkinAngleCtrl::SetValue(int value)
{
    m_nValue = std::clamp(value, m_nMin, m_nMax);
    const int bearing = mixer::KnobValueToBearing(value);
    if (bearing != mixer::kNoValue)
        SetBearing(bearing);
}

int CSkinAngleCtrl::GetBearing() const { return int(std::fmod(450.0 - m_dAngle + 360.0, 360.0)); }

void CSkinAngleCtrl::SetBearing(int bearing) { m_dAngle = AngleOfBearing(bearing); }

void CSkinAngleCtrl::Redraw()
{
    m_bRelayout = TRUE;
    Invalidate(FALSE);
}

int CSkinAngleCtrl::ReadPointer()
{
    const mixer::SKnobReading reading = mixer::KnobBearingToValue(GetBearing());
    if (reading.bearing != GetBearing()) {
        SetBearing(reading.bearing);
        Redraw();
    }
    return reading.value;
}

CPoint CSkinAngleCtrl::GetPointerTip() const
{
    // At the end of the sweep m_nPointer is 64, and 64 / 2 = 32 is one past the table, so the
    // clamp gives its last entry, 31.
    const POINT tip = kPointerTips[std::clamp(m_nPointer / 2, 0, 31)];
    return CPoint(tip.x, tip.y);
}

void CSkinAngleCtrl::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (m_bRelayout) {
        m_centre = CPoint(client.Width() / 2, client.Height() / 2);
        m_bRelayout = FALSE;
    }
    const int position = mixer::SweepPosition(GetBearing());
    // In the dead zone there is no sweep position, and the pointer is painted where it last was.
    if (position != mixer::kNoValue)
        m_nPointer = position / 4;
    if (CSkinDialog* parent = SkinParentOf(this))
        parent->PaintBackgroundUnder(this, &dc);
    if (g_face)
        g_face->Draw(&dc, 0, CPoint(0, 0), ILD_NORMAL);
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    CPen* before = dc.SelectObject(&red);
    dc.MoveTo(m_centre);
    dc.LineTo(GetPointerTip());
    // The pen must leave the device context before it is destroyed at the end of the function.
    dc.SelectObject(before);
}

void CSkinAngleCtrl::SendToParent(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (CWnd* parent = GetParent())
        parent->SendMessage(message, wParam, lParam);
}

void CSkinAngleCtrl::OnLButtonDown(UINT flags, CPoint point)
{
    const int angle = mixer::PressAngle(point.x - m_centre.x, point.y - m_centre.y);
    const HWND self = m_hWnd;
    if (std::fabs(angle - m_dAngle) < m_dTolerance) {
        SendToParent(WM_LBUTTONDOWN, 0, 0);
        // The parent's handler may have destroyed the knob, so the check uses the saved handle and
        // reads no member.
        if (FromHandle(self) != this)
            return;
        m_bDragging = TRUE;
        // Capture keeps the moves coming when the mouse leaves the small face.
        if (GetCapture() != this) {
            SetCapture();
            m_pTracking = skin::MakeTrackingTip(this, this);
        }
    }
    SetFocus();
    CStatic::OnLButtonDown(flags, point);
}

void CSkinAngleCtrl::OnMouseMove(UINT flags, CPoint point)
{
    if (m_pTracking)
        skin::MoveTrackingTip(*m_pTracking, this, this);
    if ((flags & MK_LBUTTON) && m_bDragging) {
        CPoint cursor = point, centre = m_centre;
        ClientToScreen(&cursor);
        ClientToScreen(&centre);
        // The value comes from the distance to the centre column, not from where the press was.
        // With 0..127 the middle is 63: 10 pixels right gives 83, 32 right gives 127, and 32 left
        // gives -1, limited to 0.
        const int value = std::clamp((m_nMin + m_nMax) / 2 + 2 * (cursor.x - centre.x), m_nMin, m_nMax);
        SetValue(value);
        // Sent after SetValue, so a parent that calls GetValue in its handler gets the value the
        // message carries.
        SendToParent(WM_HSCROLL, MAKELONG(WORD(SB_THUMBPOSITION), WORD(m_nValue)), LPARAM(m_hWnd));
        Invalidate(FALSE);
        if (m_pTracking)
            skin::MoveTrackingTip(*m_pTracking, this, this);
    }
    CStatic::OnMouseMove(flags, point);
}

void CSkinAngleCtrl::EndTracking() { m_pTracking.reset(); }

void CSkinAngleCtrl::OnLButtonUp(UINT flags, CPoint point)
{
    EndTracking();
    const HWND self = m_hWnd;
    SendToParent(WM_LBUTTONUP, 0, 0);
    if (FromHandle(self) != this)
        return;
    m_bDragging = FALSE;
    if (GetCapture() == this)
        ReleaseCapture();
    CStatic::OnLButtonUp(flags, point);
}

void CSkinAngleCtrl::OnLButtonDblClk(UINT flags, CPoint point)
{
    NMHDR hdr;
    hdr.hwndFrom = m_hWnd;
    hdr.idFrom = UINT_PTR(GetDlgCtrlID());
    hdr.code = NM_DBLCLK;
    const HWND self = m_hWnd;
    if (CWnd* owner = GetOwner())
        owner->SendMessage(WM_NOTIFY, WPARAM(hdr.idFrom), LPARAM(&hdr));
    if (FromHandle(self) == this)
        CStatic::OnLButtonDblClk(flags, point);
}

void CSkinAngleCtrl::OnKeyUp(UINT vk, UINT repeat, UINT flags)
{
    SendToParent(WM_KEYUP, 0, 0);
    CStatic::OnKeyUp(vk, repeat, flags);
}

void CSkinAngleCtrl::OnSetFocus(CWnd* old)
{
    CStatic::OnSetFocus(old);
    Redraw();
}

void CSkinAngleCtrl::OnKillFocus(CWnd* next)
{
    CStatic::OnKillFocus(next);
    Redraw();
}

CString CSkinAngleCtrl::GetTipText()
{
    const mixer::SKnobTip tip = mixer::KnobTip(m_nTipMode, m_nValue, GetBearing());
    if (tip.bearing != GetBearing()) {
        SetBearing(tip.bearing);
        Invalidate(FALSE);
    }
    return tip.text;
}

// Makes the whole client area one tool identified by its window handle, which is how OnNotify
// finds the knob again from idFrom.
INT_PTR CSkinAngleCtrl::OnToolHitTest(CPoint, TOOLINFO* info) const
{
    info->uFlags = TTF_IDISHWND;
    info->hwnd = m_hWnd;
    info->uId = UINT_PTR(m_hWnd);
    GetClientRect(&info->rect);
    return GetDlgCtrlID();
}

BOOL CSkinAngleCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr->code != TTN_NEEDTEXT)
        return CStatic::OnNotify(wParam, lParam, result);
    auto* text = reinterpret_cast<NMTTDISPTEXT*>(lParam);
    CWnd* tool = FromHandle(HWND(hdr->idFrom));
    if (!(text->uFlags & TTF_IDISHWND) || !tool || !tool->GetDlgCtrlID())
        return FALSE;
    const CString answer = GetTipText();
    std::snprintf(text->szText, sizeof(text->szText), "%s", answer.c_str());
    return TRUE;
}

void CSkinAngleCtrl::OnDestroy()
{
    EndTracking();
    CStatic::OnDestroy();
}
