/*
 * Keeps range, page and position in m_state and mirrors them into a Qt bar, which reads the same
 * state through a callback. Program changes go into the state first and then to the bar through
 * ShowState; user requests travel the other way, through Notify to the parent, without changing
 * the position here.
 */
#include "CScrollBar.h"

#include "ScrollRequestBar.h"

BOOL CScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // The callbacks capture this object, so it must stay at its address while the bar can call
    // them.
    auto* bar = new ScrollRequestBar(style & SBS_VERT ? Qt::Vertical : Qt::Horizontal, parent ? parent->GetWidget() : nullptr,
                                     [this] { return &m_state; }, [this](UINT code, int pos) { Notify(code, pos); });
    bar->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    if (!AttachWidget(bar, parent, id, style))
        return FALSE;
    // Shows a range or position that was set before the widget existed.
    ShowState();
    return TRUE;
}

void CScrollBar::Notify(UINT code, int pos)
{
    // WORD keeps the low 16 bits only: position 70000 arrives as 4464.
    if (CWnd* parent = GetParent())
        parent->SendMessage(IsVertical() ? WM_VSCROLL : WM_HSCROLL, MAKELONG(WORD(code), WORD(pos)), LPARAM(m_hWnd));
}

void CScrollBar::ShowState()
{
    if (auto* bar = static_cast<ScrollRequestBar*>(GetWidget()))
        bar->ShowState(m_state);
}

int CScrollBar::SetScrollPos(int pos, BOOL)
{
    SCROLLINFO info;
    // The mask limits the change to the position; range and page stay.
    info.fMask = SIF_POS;
    info.nPos = pos;
    int old = m_state.Set(info);
    ShowState();
    return old;
}

void CScrollBar::GetScrollRange(int* min, int* max) const
{
    *min = m_state.min;
    *max = m_state.max;
}

void CScrollBar::SetScrollRange(int min, int max, BOOL redraw)
{
    SCROLLINFO info;
    info.fMask = SIF_RANGE;
    info.nMin = min;
    info.nMax = max;
    SetScrollInfo(&info, redraw);
}

BOOL CScrollBar::SetScrollInfo(const SCROLLINFO* info, BOOL)
{
    if (!info)
        return FALSE;
    m_state.Set(*info);
    ShowState();
    return TRUE;
}

BOOL CScrollBar::GetScrollInfo(SCROLLINFO* info, UINT mask) const
{
    if (!info)
        return FALSE;
    m_state.Get(*info, mask);
    return TRUE;
}

BOOL CScrollBar::EnableScrollBar(UINT arrows)
{
    EnableWindow(arrows != ESB_DISABLE_BOTH);
    return TRUE;
}
