// The scroll-bar operations of windows: a window's bar is the control it answers for it, else its
// own state (kept, not shown).
#include "CScrollBar.h"
#include "CWnd.h"
#include "ScrollState.h"

ScrollState& CWnd::OwnBar(int bar) const
{
    if (!m_ownBars)
        m_ownBars = std::make_unique<ScrollState[]>(2);
    return m_ownBars[bar == SB_VERT ? 1 : 0];
}

int CWnd::GetScrollPos(int bar) const
{
    if (CScrollBar* control = GetScrollBarCtrl(bar))
        return control->GetScrollPos();
    return OwnBar(bar).pos;
}

int CWnd::SetScrollPos(int bar, int pos, BOOL redraw)
{
    if (CScrollBar* control = GetScrollBarCtrl(bar))
        return control->SetScrollPos(pos, redraw);
    SCROLLINFO info;
    info.fMask = SIF_POS;
    info.nPos = pos;
    return OwnBar(bar).Set(info);
}

void CWnd::GetScrollRange(int bar, int* min, int* max) const
{
    if (CScrollBar* control = GetScrollBarCtrl(bar)) {
        control->GetScrollRange(min, max);
        return;
    }
    *min = OwnBar(bar).min;
    *max = OwnBar(bar).max;
}

void CWnd::SetScrollRange(int bar, int min, int max, BOOL redraw)
{
    SCROLLINFO info;
    info.fMask = SIF_RANGE;
    info.nMin = min;
    info.nMax = max;
    SetScrollInfo(bar, &info, redraw);
}

BOOL CWnd::SetScrollInfo(int bar, const SCROLLINFO* info, BOOL redraw)
{
    if (!info)
        return FALSE;
    if (CScrollBar* control = GetScrollBarCtrl(bar))
        return control->SetScrollInfo(info, redraw);
    OwnBar(bar).Set(*info);
    return TRUE;
}

BOOL CWnd::GetScrollInfo(int bar, SCROLLINFO* info, UINT mask) const
{
    if (!info)
        return FALSE;
    if (CScrollBar* control = GetScrollBarCtrl(bar))
        return control->GetScrollInfo(info, mask);
    OwnBar(bar).Get(*info, mask);
    return TRUE;
}

int CWnd::GetScrollLimit(int bar) const
{
    if (CScrollBar* control = GetScrollBarCtrl(bar))
        return control->GetScrollLimit();
    return OwnBar(bar).Limit();
}

void CWnd::EnableScrollBarCtrl(int bar, BOOL enable)
{
    if (CScrollBar* control = GetScrollBarCtrl(bar))
        control->EnableScrollBar(enable ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
    else
        OwnBar(bar).enabled = enable != FALSE;
}

BOOL CWnd::IsScrollBarEnabled(int bar) const
{
    if (CScrollBar* control = GetScrollBarCtrl(bar))
        return control->IsWindowEnabled();
    return OwnBar(bar).enabled;
}
