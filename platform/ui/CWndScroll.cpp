// The scroll-bar operations of windows: a window's bar is the control it answers for it, else its
// own. A custom window shows its own bars once it has them (WS_HSCROLL / WS_VSCROLL), as Qt bars
// along its right and bottom edges that narrow the client area; other windows keep the state only.
#include "CScrollBar.h"
#include "CDC.h"
#include "CWnd.h"
#include "OwnScrollBars.h"
#include "SystemMetrics.h"

#include <QMouseEvent>
#include <QPointer>
#include <QSize>
#include <QWidget>

namespace {

// The square where both bars meet: outside the client area, it takes the mouse so that nothing
// reaches the window from there.
class ScrollCorner : public QWidget {
public:
    explicit ScrollCorner(QWidget* parent) : QWidget(parent)
    {
        // Without this, a plain child widget paints no background and the Window colour set in the
        // palette below would not show.
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        palette.setColor(QPalette::Window, QColor(GetRValue(face), GetGValue(face), GetBValue(face)));
        setPalette(palette);
    }

protected:
    // Qt passes a mouse event that a widget leaves unaccepted on to its parent, here the window's
    // own widget. Accepting press, release, double click and move stops each of them at the
    // corner.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
    void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }
};

// Whatever is not SB_VERT counts as horizontal, so SB_BOTH has to be split off before the call, as
// ShowScrollBar does.
UINT StyleBit(int bar) { return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL; }

}  // namespace

// The state is made on first use, even by a const getter, so a window can hold positions and
// ranges without showing a bar. Making it leaves inUse alone; ShowScrollBar sets that.
ScrollState& CWnd::OwnBar(int bar) const
{
    if (!m_ownBars)
        m_ownBars = std::make_unique<OwnScrollBars>();
    return m_ownBars->state[bar == SB_VERT ? 1 : 0];
}

QSize CWnd::ClientSize() const
{
    const QWidget* client = GetClientWidget();
    if (!client)
        return QSize(0, 0);
    QSize size = client->size();
    // The bars are children lying over the widget, so its own size does not shrink for them and
    // their thickness is taken off here. With bars 17 pixels thick, a 300 x 200 widget with both
    // styles has a client area of 283 x 183.
    if (m_bCustom && m_pClientWidget == nullptr) {
        if (m_dwStyle & WS_VSCROLL)
            size.rwidth() -= GetSystemMetrics(SM_CXVSCROLL);
        if (m_dwStyle & WS_HSCROLL)
            size.rheight() -= GetSystemMetrics(SM_CYHSCROLL);
    }
    return size.expandedTo(QSize(0, 0));
}

void CWnd::LayoutOwnBars()
{
    // Style bits alone bring up no bar: until ShowScrollBar has set inUse, nothing is created
    // here.
    if (!m_bCustom || !m_pWidget || m_pClientWidget || !m_ownBars || !m_ownBars->inUse)
        return;
    const bool wanted[2] = {(m_dwStyle & WS_HSCROLL) != 0, (m_dwStyle & WS_VSCROLL) != 0};
    const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    const int w = m_pWidget->width(), h = m_pWidget->height();
    for (int bar = 0; bar < 2; ++bar) {
        QPointer<ScrollRequestBar>& widget = m_ownBars->widget[bar];
        if (!wanted[bar]) {
            if (widget)
                widget->hide();
            continue;
        }
        if (!widget) {
            // The callbacks hold the handle and look the window up at each call. A bar that
            // outlives its window then finds null, where a captured this would dangle.
            const HWND hwnd = m_hWnd;
            auto state = [hwnd, bar]() -> ScrollState* {
                CWnd* wnd = CWnd::FromHandle(hwnd);
                return wnd ? &wnd->OwnBar(bar) : nullptr;
            };
            auto notify = [hwnd, bar](UINT code, int pos) {
                if (CWnd* wnd = CWnd::FromHandle(hwnd))
                    wnd->SendMessage(bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKELONG(WORD(code), WORD(pos)), 0);
            };
            // The parent widget owns the bar and deletes it; the QPointer then turns null. State
            // set before the bar existed had no widget to reach, so it is shown right after
            // creation.
            widget = new ScrollRequestBar(bar == SB_VERT ? Qt::Vertical : Qt::Horizontal, m_pWidget, state, notify);
            ShowOwnBarState(bar);
        }
        // Each bar stops short of the other to leave the corner free. For 300 x 200 and 17 pixel
        // bars, the vertical one is at (283, 0) with size 17 x 183, the horizontal one at (0, 183)
        // with size 283 x 17, and the corner at (283, 183).
        if (bar == SB_VERT)
            widget->setGeometry(w - cx, 0, cx, h - (wanted[0] ? cy : 0));
        else
            widget->setGeometry(0, h - cy, w - (wanted[1] ? cx : 0), cy);
        widget->show();
        widget->raise();
    }
    if (wanted[0] && wanted[1]) {
        if (!m_ownBars->corner)
            m_ownBars->corner = new ScrollCorner(m_pWidget);
        m_ownBars->corner->setGeometry(w - cx, h - cy, cx, cy);
        m_ownBars->corner->show();
        m_ownBars->corner->raise();
    } else if (m_ownBars->corner) {
        m_ownBars->corner->hide();
    }
}

bool CWnd::IsOwnBarWidget(const QWidget* widget) const
{
    // The null test matters: bars not yet created are null pointers, and a null argument would
    // compare equal to them.
    return m_ownBars && widget &&
           (widget == m_ownBars->widget[0] || widget == m_ownBars->widget[1] || widget == m_ownBars->corner);
}

void CWnd::ShowOwnBarState(int bar)
{
    if (!m_ownBars)
        return;
    if (ScrollRequestBar* widget = m_ownBars->widget[bar == SB_VERT ? 1 : 0]) {
        const ScrollState& state = OwnBar(bar);
        widget->ShowState(state);
        widget->setEnabled(state.enabled);
    }
}

// The classic rules of a shown bar: it shows while its range has something to scroll and goes
// when not, unless asked to stay, disabled.
void CWnd::ApplyOwnBarRules(int bar, UINT mask)
{
    // A change of position alone cannot alter whether there is something to scroll, so only a new
    // range or page gets past here.
    if (!m_bCustom || !m_ownBars || !m_ownBars->inUse || !(mask & (SIF_RANGE | SIF_PAGE)))
        return;
    ScrollState& state = OwnBar(bar);
    // The range includes both ends. For 0 to 99, a page of 100 shows everything and gives false,
    // while a page of 99 leaves one step and gives true. A page of 0 means none is set, and then a
    // range with max above min is enough.
    const bool scrollable = state.max > state.min && (state.page == 0 || state.page <= state.max - state.min);
    const bool shown = (m_dwStyle & StyleBit(bar)) != 0;
    if (scrollable) {
        // Set before ShowScrollBar, which may create the bar and show this state on it at once.
        state.enabled = true;
        if (!shown)
            ShowScrollBar(UINT(bar), TRUE);
    } else if (mask & SIF_DISABLENOSCROLL) {
        state.enabled = !shown;  // a shown bar stays, greyed; a hidden one stays hidden
    } else if (shown) {
        ShowScrollBar(UINT(bar), FALSE);
    }
    ShowOwnBarState(bar);
}

BOOL CWnd::ShowScrollBar(UINT bar, BOOL show)
{
    if (bar != SB_HORZ && bar != SB_VERT && bar != SB_BOTH)
        return FALSE;
    DWORD bits = bar == SB_BOTH ? DWORD(WS_HSCROLL | WS_VSCROLL) : DWORD(StyleBit(int(bar)));
    // Called for its side effect: it makes m_ownBars, which the next line dereferences.
    OwnBar(SB_HORZ);
    m_ownBars->inUse = true;  // the rules of shown bars hold from now on
    // Measured before the style changes, because ClientSize works from the style bits.
    const QSize before = ClientSize();
    m_dwStyle = show ? (m_dwStyle | bits) : (m_dwStyle & ~bits);
    LayoutOwnBars();
    const QSize after = ClientSize();
    if (after.width() > before.width() || after.height() > before.height())
        InvalidateRect(nullptr, TRUE);  // what the bar covered is client area again
    // The widget itself keeps its size, so Qt reports no resize and the window is told here. A
    // call that changes nothing sends nothing, so a WM_SIZE handler that sets the same range again
    // does not loop.
    if (after != before && m_hWnd && !m_bDestroying)
        SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(after.width(), after.height()));
    return TRUE;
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
    // Set returns the position held before, which is this method's result.
    const int old = OwnBar(bar).Set(info);
    ShowOwnBarState(bar);
    return old;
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
    // Going through SetScrollInfo lets the new range show or hide the bar. The mask lacks
    // SIF_DISABLENOSCROLL, so a range of 0 to 0 hides a shown bar of a custom window once its bars
    // are in use.
    SetScrollInfo(bar, &info, redraw);
}

BOOL CWnd::SetScrollInfo(int bar, const SCROLLINFO* info, BOOL redraw)
{
    if (!info)
        return FALSE;
    if (CScrollBar* control = GetScrollBarCtrl(bar))
        return control->SetScrollInfo(info, redraw);
    // Stored first, since the rules below judge the merged state, not info. The separate
    // ShowOwnBarState is needed for changes of position alone, where ApplyOwnBarRules returns
    // early.
    OwnBar(bar).Set(*info);
    ShowOwnBarState(bar);
    ApplyOwnBarRules(bar, info->fMask);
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
    if (CScrollBar* control = GetScrollBarCtrl(bar)) {
        control->EnableScrollBar(enable ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
    } else {
        // For a bar in use on a custom window this lasts until a range or page with something to
        // scroll is set, which enables the bar again.
        OwnBar(bar).enabled = enable != FALSE;
        ShowOwnBarState(bar);
    }
}

BOOL CWnd::IsScrollBarEnabled(int bar) const
{
    if (CScrollBar* control = GetScrollBarCtrl(bar))
        return control->IsWindowEnabled();
    return OwnBar(bar).enabled;
}
