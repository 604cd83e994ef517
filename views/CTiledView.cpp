/*
 * Keeps a view's image in step with scroll positions that are stored in the scroll bars and not in
 * the view. SetScrollSizes records the total, page and line sizes, and UpdateBars later compares
 * them with the client and writes ranges, pages and enabled states to the bars. Scroll messages
 * and the wheel become differences that OnScrollBy limits and applies, while
 * ScrollToDevicePosition takes a position directly. Both move the existing image through
 * ScrollContents, and OnPrepareDC shifts the drawing origin by the same position, so newly painted
 * parts join the moved ones.
 */
#include "CTiledView.h"

#include "CDC.h"
#include "CScrollBar.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// Lines a notch of the wheel scrolls, as the desktop's default.
constexpr int kWheelLines = 3;

}  // namespace

BOOL CTiledView::Create(const char* className, const char* windowName, DWORD style, const RECT& rect, CWnd* parent,
                        UINT id)
{
    // With these styles gone, AxisHasBar finds no bar on a tile that has no shared control, and
    // OnScrollBy then leaves that axis where it is.
    return CView::Create(className, windowName, style & ~DWORD(WS_HSCROLL | WS_VSCROLL), rect, parent, id);
}

CScrollBar* CTiledView::GetScrollBarCtrl(int bar) const
{
    CWnd* parent = GetParent();
    return parent ? parent->GetScrollBarCtrl(bar) : nullptr;
}

void CTiledView::SetScrollSizes(int mapMode, SIZE total, SIZE page, SIZE line)
{
    int oldMapMode = m_nMapMode;
    m_nMapMode = mapMode;
    m_totalLog = CSize(total.cx, std::abs(total.cy));
    m_totalDev = m_totalLog;
    m_pageDev = CSize(page.cx, std::abs(page.cy));
    m_lineDev = CSize(line.cx, std::abs(line.cy));
    if (m_pageDev.cx == 0)
        m_pageDev.cx = m_totalDev.cx / 10;
    if (m_pageDev.cy == 0)
        m_pageDev.cy = m_totalDev.cy / 10;
    if (m_lineDev.cx == 0)
        m_lineDev.cx = m_pageDev.cx / 10;
    if (m_lineDev.cy == 0)
        m_lineDev.cy = m_pageDev.cy / 10;
    if (m_hWnd && mapMode != oldMapMode)
        Invalidate(TRUE);
}

CPoint CTiledView::GetScrollPosition() const { return GetDeviceScrollPosition(); }

CPoint CTiledView::GetDeviceScrollPosition() const
{
    CPoint p(GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT));
    // A total of 300 in a client of 500 gives -(500 - 300) / 2 = -100, which OnPrepareDC turns
    // into an origin of +100. The value is computed on each call and replaces the bar's position
    // in the answer only.
    if (m_bCenter && m_hWnd) {
        CRect client;
        GetClientRect(&client);
        if (m_totalDev.cx < client.Width())
            p.x = -(client.Width() - m_totalDev.cx) / 2;
        if (m_totalDev.cy < client.Height())
            p.y = -(client.Height() - m_totalDev.cy) / 2;
    }
    return p;
}

void CTiledView::GetDeviceScrollSizes(int& mapMode, CSize& total, CSize& page, CSize& line) const
{
    mapMode = m_nMapMode;
    total = m_totalDev;
    page = m_pageDev;
    line = m_lineDev;
}

void CTiledView::ScrollToPosition(POINT p)
{
    // The inner max keeps the upper bound from falling below 0, as std::clamp needs a lower bound
    // no greater than the upper.
    CPoint target(std::clamp(p.x, 0, std::max(0, GetScrollLimit(SB_HORZ))),
                  std::clamp(p.y, 0, std::max(0, GetScrollLimit(SB_VERT))));
    ScrollToDevicePosition(target);
}

bool CTiledView::AxisHasBar(int bar) const
{
    // Where a control exists its enabled state alone decides. UpdateBars sets that state, so
    // disabling the control also stops OnScrollBy on the axis.
    if (CScrollBar* control = GetScrollBarCtrl(bar))
        return control->IsWindowEnabled();
    return (GetStyle() & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0;
}

BOOL CTiledView::DoMouseWheel(UINT, short delta, CPoint)
{
    const bool vertical = AxisHasBar(SB_VERT);
    if (!vertical && !AxisHasBar(SB_HORZ))
        return FALSE;
    // Turning the wheel away from the user gives a positive delta and must lower the position: 120
    // gives -3 lines, and with a line of 20 a displacement of -60, which a page of 50 would cut to
    // -50.
    const int lines = -int(delta) * kWheelLines / WHEEL_DELTA;
    const int line = vertical ? m_lineDev.cy : m_lineDev.cx;
    const int page = vertical ? m_pageDev.cy : m_pageDev.cx;
    const int displacement = std::clamp(lines * line, -page, page);
    BOOL scrolled = OnScrollBy(vertical ? CSize(0, displacement) : CSize(displacement, 0), TRUE);
    if (scrolled)
        UpdateWindow();
    return scrolled;
}

void CTiledView::ScrollToDevicePosition(POINT p)
{
    // The positions are read back after setting, because a bar may hold them to its range; the
    // image moves by the change that really took place. ScrollContents therefore runs with the new
    // positions in place, whereas OnScrollBy calls it while the bars still hold the old ones.
    CPoint old(GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT));
    SetScrollPos(SB_HORZ, p.x);
    SetScrollPos(SB_VERT, p.y);
    CPoint now(GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT));
    if (now != old)
        ScrollContents(old.x - now.x, old.y - now.y);
}

BOOL CTiledView::GetTrueClientSize(CSize& size, CSize& barSizes)
{
    CRect client;
    GetClientRect(&client);
    size = client.Size();
    GetScrollBarSizes(barSizes);
    // The tiles' bars belong to their containers: nothing of the client is a bar's room.
    return size.cx > barSizes.cx && size.cy > barSizes.cy;
}

void CTiledView::GetScrollBarSizes(CSize& sizes)
{
    // A bar is either a separate control or a window's own state, which is never shown: neither
    // takes room from the client.
    sizes = CSize(0, 0);
}

void CTiledView::GetScrollBarState(CSize client, CSize& needBars, CSize& range, CPoint& move, BOOL insideClient)
{
    CSize bars;
    GetScrollBarSizes(bars);
    // A total of 1000 in a client of 400 gives a range of 600, so an old position of 700 is
    // brought back to 600 below. A range of zero or less means that the whole axis fits.
    range = CSize(m_totalDev.cx - client.cx, m_totalDev.cy - client.cy);
    move = GetDeviceScrollPosition();
    bool needH = range.cx > 0;
    bool needV = range.cy > 0;
    // A client measured with room for the bars loses that room to each bar that is needed, and
    // a bar needed on one axis may make the other axis need one too.
    if (!insideClient) {
        if (needH && !needV && range.cy + bars.cy > 0)
            needV = true;
        if (needV && !needH && range.cx + bars.cx > 0)
            needH = true;
        if (needV)
            range.cx += bars.cx;
        if (needH)
            range.cy += bars.cy;
    }
    // An axis that fits goes to 0, which also keeps the negative offset of a centred view from
    // being written to a bar.
    if (!needH)
        move.x = 0;
    if (!needV)
        move.y = 0;
    if (needH && move.x > range.cx)
        move.x = range.cx;
    if (needV && move.y > range.cy)
        move.y = range.cy;
    needBars = CSize(needH ? 1 : 0, needV ? 1 : 0);
}

void CTiledView::UpdateBars()
{
    // The calls below can lead back here through bar or size changes; the flag makes a nested call
    // return at once, so each way out must clear it.
    if (m_bInsideUpdate || !m_hWnd)
        return;
    m_bInsideUpdate = true;
    // No container of ours answers the frame's recalculation request: the client comes from the
    // tile itself.
    CSize client, bars;
    // With bar sizes of zero, a failure means an empty client, which goes on to the normal path.
    // The early exit serves an override that reports bars with a size of their own.
    if (!GetTrueClientSize(client, bars)) {
        CRect rect;
        GetClientRect(&rect);
        if (!rect.IsRectEmpty()) {
            EnableScrollBarCtrl(SB_HORZ, FALSE);
            EnableScrollBarCtrl(SB_VERT, FALSE);
            m_bInsideUpdate = false;
            return;
        }
    }
    CSize need, range;
    CPoint move;
    GetScrollBarState(client, need, range, move, TRUE);
    if (need.cx)
        client.cy -= bars.cy;
    if (need.cy)
        client.cx -= bars.cx;
    // The position is moved before the range is set. In the other order a shrinking range would
    // make the bar pull its position in by itself, and no difference would be left to scroll the
    // image by.
    ScrollToDevicePosition(move);
    // The arrays are indexed by the bar constants, SB_HORZ being 0 and SB_VERT 1.
    const int pages[2] = {client.cx, client.cy};
    const int totals[2] = {m_totalDev.cx, m_totalDev.cy};
    const bool needs[2] = {need.cx != 0, need.cy != 0};
    for (int bar : {SB_HORZ, SB_VERT}) {
        SCROLLINFO info;
        info.fMask = SIF_PAGE | SIF_RANGE;
        info.nMin = 0;
        // The range is inclusive, and a bar's highest position is nMax - nPage + 1: a total of
        // 1000 with a page of 400 gives 999 - 400 + 1 = 600, the same as the computed range.
        info.nMax = totals[bar] - 1;
        info.nPage = UINT(std::max(pages[bar], 0));
        bool needed = needs[bar];
        // True when the total is no larger than the client: 400 in 400 gives 399 < 400, and the
        // bar is emptied and disabled; 401 leaves one step to scroll.
        if (info.nMax < int(info.nPage)) {
            info.nPage = 0;
            info.nMin = info.nMax = 0;
            needed = false;
        }
        if (!SetScrollInfo(bar, &info, TRUE))
            SetScrollRange(bar, 0, bar == SB_HORZ ? range.cx : range.cy, TRUE);
        EnableScrollBarCtrl(bar, needed);
    }
    m_bInsideUpdate = false;
}

// Answers an unlimited target in 64 bits, so that adding a page near the end of the int range
// cannot overflow; OnScrollBy does the limiting.
long long CTiledView::ScrollRequest(int bar, UINT request, int position) const
{
    const int line = bar == SB_HORZ ? m_lineDev.cx : m_lineDev.cy;
    const int page = bar == SB_HORZ ? m_pageDev.cx : m_pageDev.cy;
    switch (request) {
    case SB_TOP: return 0;
    case SB_BOTTOM: return INT_MAX;
    case SB_LINEUP: return (long long)position - line;
    case SB_LINEDOWN: return (long long)position + line;
    case SB_PAGEUP: return (long long)position - page;
    case SB_PAGEDOWN: return (long long)position + page;
    case SB_THUMBTRACK: {
        SCROLLINFO info;
        // The position in a scroll message has only 16 bits, so the thumb is read from the bar
        // itself and the pos argument of OnScroll goes unused.
        GetScrollInfo(bar, &info, SIF_TRACKPOS);
        return info.nTrackPos;
    }
    // The 0xFF of an idle axis lands here, as do SB_THUMBPOSITION and SB_ENDSCROLL, and the
    // difference becomes zero.
    default: return position;
    }
}

BOOL CTiledView::OnScroll(UINT code, UINT pos, BOOL doScroll)
{
    CPoint orig(GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT));
    const long long x = ScrollRequest(SB_HORZ, LOBYTE(code), orig.x);
    const long long y = ScrollRequest(SB_VERT, HIBYTE(code), orig.y);
    CSize diff(int(std::clamp<long long>(x - orig.x, INT_MIN, INT_MAX)), int(std::clamp<long long>(y - orig.y, INT_MIN, INT_MAX)));
    BOOL scrolled = OnScrollBy(diff, doScroll);
    if (scrolled && doScroll)
        UpdateWindow();
    return scrolled;
}

BOOL CTiledView::OnScrollBy(CSize diff, BOOL doScroll)
{
    CPoint orig(GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT));
    if (!AxisHasBar(SB_HORZ))
        diff.cx = 0;
    if (!AxisHasBar(SB_VERT))
        diff.cy = 0;
    // From 580 with a limit of 600, a difference of 60 stops at 600, and the image moves by -20.
    // The 64-bit sum also takes the huge difference that SB_BOTTOM produces.
    CPoint target(int(std::clamp<long long>((long long)orig.x + diff.cx, 0, std::max(0, GetScrollLimit(SB_HORZ)))),
                  int(std::clamp<long long>((long long)orig.y + diff.cy, 0, std::max(0, GetScrollLimit(SB_VERT)))));
    if (target == orig)
        return FALSE;
    // Without doScroll nothing moves, and the answer tells only whether the request would change a
    // position.
    if (doScroll) {
        ScrollContents(orig.x - target.x, orig.y - target.y);
        if (target.x != orig.x)
            SetScrollPos(SB_HORZ, target.x);
        if (target.y != orig.y)
            SetScrollPos(SB_VERT, target.y);
    }
    return TRUE;
}

void CTiledView::OnPrepareDC(CDC* dc, CPrintInfo* info)
{
    // At position 200 a line drawn at 250 appears at pixel 50. A printing context keeps its own
    // origin.
    if (!dc->IsPrinting()) {
        CPoint scroll = GetDeviceScrollPosition();
        dc->SetViewportOrg(-scroll.x, -scroll.y);
    }
    CView::OnPrepareDC(dc, info);
}

// Without a container both sides of the comparison are null, so the window's own messages pass
// too.
void CTiledView::OnHScroll(UINT code, UINT pos, CWnd* scrollBar)
{
    // Only the requests of the bar this tile scrolls with.
    if (scrollBar != GetScrollBarCtrl(SB_HORZ))
        return;
    OnScroll(MAKEWORD(code, 0xFF), pos);
}

void CTiledView::OnVScroll(UINT code, UINT pos, CWnd* scrollBar)
{
    if (scrollBar != GetScrollBarCtrl(SB_VERT))
        return;
    OnScroll(MAKEWORD(0xFF, code), pos);
}

BOOL CTiledView::OnMouseWheel(UINT flags, short delta, CPoint screenPoint)
{
    // Default processing hands an unused wheel message to the parent window, which gives the
    // container its turn.
    if (flags & (MK_SHIFT | MK_CONTROL))
        return BOOL(Default());
    return DoMouseWheel(flags, delta, screenPoint);
}
