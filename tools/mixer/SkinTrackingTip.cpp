/*
 * Creates a tip for a control and keeps it below the cursor, with text asked from the answerer
 * window. The caller owns the tip and calls MoveTrackingTip again whenever the mouse moves. The
 * control's window handle names the tool throughout, so it must stay the same while the tip lives.
 */
#include "SkinTrackingTip.h"

#include "CToolTipCtrl.h"
#include "CWnd.h"

namespace skin {

namespace {

constexpr int kBelowCursor = 32;
constexpr UINT kTrackFlags = TTF_IDISHWND | 0x0020 | 0x0080;  // TTF_TRACK | TTF_ABSOLUTE

}  // namespace

std::unique_ptr<CToolTipCtrl> MakeTrackingTip(CWnd* control, CWnd* answerer)
{
    if (!control || !answerer)
        return nullptr;
    auto tip = std::make_unique<CToolTipCtrl>();
    if (!tip->Create(control) || !tip->AddTrackingTool(answerer, UINT_PTR(control->m_hWnd))) {
        control->MessageBox("Couldn't create the ToolTip control.", "Error", MB_OK);
        return nullptr;
    }
    // Text and place are set before activation, so the tip doesn't first show without them.
    MoveTrackingTip(*tip, control, answerer);
    tip->TrackActivate(TRUE, answerer, UINT_PTR(control->m_hWnd));
    return tip;
}

void MoveTrackingTip(CToolTipCtrl& tip, CWnd* control, CWnd* answerer)
{
    POINT cursor;
    GetCursorPos(&cursor);
    NMTTDISPTEXT text;
    text.hdr.hwndFrom = control->m_hWnd;
    text.hdr.idFrom = UINT_PTR(control->m_hWnd);
    text.hdr.code = TTN_NEEDTEXT;
    text.uFlags = kTrackFlags;
    answerer->SendMessage(WM_NOTIFY, WPARAM(control->GetDlgCtrlID()), LPARAM(&text));
    // The answer may come through the lpszText pointer or in the notice's own szText buffer.
    tip.UpdateTipText(text.lpszText ? text.lpszText : text.szText, answerer, UINT_PTR(control->m_hWnd));
    tip.TrackPosition(cursor.x, cursor.y + kBelowCursor);
}

}  // namespace skin
