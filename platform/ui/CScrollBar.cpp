#include "CScrollBar.h"

#include "SystemMetrics.h"

#include <QScrollBar>

// The Qt bar shows the state; its own moves are taken back and sent to the parent as requests.
struct CScrollBar::Widget : QScrollBar {
    Widget(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent)
    {
        setTracking(false);  // a drag moves the thumb on screen, never the value
    }
};

BOOL CScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    auto* bar = new Widget(style & SBS_VERT ? Qt::Vertical : Qt::Horizontal, parent ? parent->GetWidget() : nullptr);
    bar->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [this, bar](int action) {
        UINT code = SB_ENDSCROLL;
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
        case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
        case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
        case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
        case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
        case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
        default: break;  // a move: the thumb goes back to the position (drags come as sliderMoved)
        }
        bar->setSliderPosition(m_state.pos);
        if (code != SB_ENDSCROLL)
            Notify(code, 0);
        bar->setSliderPosition(m_state.pos);  // what the parent decided, which Qt now takes as the value
    });
    // While dragged the thumb stays under the mouse; the value moves only by the program.
    QObject::connect(bar, &QAbstractSlider::sliderMoved, bar, [this](int position) {
        m_state.trackPos = position;
        Notify(SB_THUMBTRACK, position);
    });
    QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [this, bar] {
        Notify(SB_THUMBPOSITION, m_state.trackPos);
        bar->setSliderPosition(m_state.pos);
    });
    if (!AttachWidget(bar, parent, id, style))
        return FALSE;
    ShowState();
    return TRUE;
}

void CScrollBar::Notify(UINT code, int pos)
{
    m_bActed = true;
    if (CWnd* parent = GetParent())
        parent->SendMessage(IsVertical() ? WM_VSCROLL : WM_HSCROLL, MAKELONG(WORD(code), WORD(pos)), LPARAM(m_hWnd));
}

void CScrollBar::OnLButtonUp(UINT flags, CPoint p)
{
    HWND self = m_hWnd;
    Default();
    if (FromHandle(self) == this && m_bActed) {
        Notify(SB_ENDSCROLL, 0);
        m_bActed = false;
    }
}

void CScrollBar::ShowState()
{
    auto* bar = static_cast<QScrollBar*>(GetWidget());
    if (!bar)
        return;
    const QSignalBlocker block(bar);
    bar->setRange(m_state.min, m_state.Limit());
    bar->setPageStep(std::max(m_state.page, 1));
    bar->setSingleStep(1);
    if (!bar->isSliderDown())
        bar->setValue(m_state.pos);
}

int CScrollBar::SetScrollPos(int pos, BOOL)
{
    SCROLLINFO info;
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
