#pragma once
// The scroll view every time-axis pane stands on. A pane (tile) of an editor window has no scroll
// bar of its own: it asks up its parents for the shared scroll-bar control of each axis
// (GetScrollBarCtrl), and its scroll position on an axis is that control's position, so every tile
// that shares a bar reads and writes one position; a tile without a container keeps the position
// in its own hidden state. Each scrolling operation is virtual, so that a tile can mirror its
// position into its siblings or scroll in its own steps (CKivView scrolls by whole bars).
//
// Only the text mapping (one logical unit a pixel) is used: logical and device sizes are equal.
// (The scale-to-fit mode, centring on a point, filling outside the total and resizing the parent
// to fit serve no pane and are left out.) User-interface thread.
#include "CSize.h"
#include "CView.h"

class CScrollBar;

class CTiledView : public CView {
public:
    static constexpr int MM_TEXT = 1;

    CTiledView() = default;

    // Tiles show no bars of their own: the scroll-bar styles are dropped.
    BOOL Create(const char* className, const char* windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id) override;
    // Asks the parent (the container answers with its control, or asks its own parent).
    CScrollBar* GetScrollBarCtrl(int bar) const override;

    // The sizes in pixels. A page or line of 0 becomes a tenth of the total, or of the page; a
    // negative height counts as positive. The bars follow only at the next UpdateBars.
    virtual void SetScrollSizes(int mapMode, SIZE total, SIZE page = CSize(0, 0), SIZE line = CSize(0, 0));
    virtual CPoint GetScrollPosition() const;
    virtual CSize GetTotalSize() const { return m_totalLog; }
    // The two positions; with centring, an axis whose total is below the client gets minus half
    // the difference.
    virtual CPoint GetDeviceScrollPosition() const;
    virtual void GetDeviceScrollSizes(int& mapMode, CSize& total, CSize& page, CSize& line) const;
    // Clamps each axis to 0..its scroll limit, then ScrollToDevicePosition.
    virtual void ScrollToPosition(POINT p);
    // Scrolls by the wheel: the vertical axis when it has an enabled bar, else the horizontal;
    // three lines a notch, at most a page. True when it scrolled.
    virtual BOOL DoMouseWheel(UINT flags, short delta, CPoint point);
    // Sets both positions and moves the image by the difference.
    virtual void ScrollToDevicePosition(POINT p);
    // The client size with the room of shown bars added back, and those bars' sizes; false when
    // the client is not larger than the bars.
    virtual BOOL GetTrueClientSize(CSize& size, CSize& barSizes);
    // The room the bars take from the client: none, as a bar is a separate control or the
    // window's own hidden state.
    virtual void GetScrollBarSizes(CSize& sizes);
    // Which bars the total size needs in the client, each axis's scroll range, and the position
    // to move to (within the ranges).
    virtual void GetScrollBarState(CSize client, CSize& needBars, CSize& range, CPoint& move, BOOL insideClient);
    // Brings the bars in line with the sizes and the client: ranges, pages, positions, enabled.
    virtual void UpdateBars();

    // Line, page, thumb, top and bottom requests (low byte horizontal, high byte vertical, 0xFF
    // none); the thumb takes the bar's 32-bit tracking position. True when it scrolled.
    virtual BOOL OnScroll(UINT code, UINT pos, BOOL doScroll = TRUE);
    // Moves by the differences within the limits; an axis without an enabled bar stays. True when
    // a position changed.
    virtual BOOL OnScrollBy(CSize diff, BOOL doScroll = TRUE);

    void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) override;

protected:
    // The position a request asks for on one axis (SB_LINEUP ...; SB_THUMBTRACK reads the bar's
    // tracking position; other requests keep the position).
    long long ScrollRequest(int bar, UINT request, int position) const;
    // Moves the image by the negative of a position change (CKivView overrides it).
    virtual void ScrollContents(int dx, int dy) { ScrollWindow(dx, dy); }
    // Whether the axis may move: its control enabled, or without one the window's own bar style.
    bool AxisHasBar(int bar) const;

    void OnHScroll(UINT code, UINT pos, CWnd* scrollBar) override;
    void OnVScroll(UINT code, UINT pos, CWnd* scrollBar) override;
    // Not taken with Shift or Control held (the editors zoom or scroll sideways with those).
    BOOL OnMouseWheel(UINT flags, short delta, CPoint screenPoint) override;

    int m_nMapMode = MM_TEXT;
    CSize m_totalLog;
    CSize m_totalDev;
    CSize m_pageDev;
    CSize m_lineDev;
    bool m_bCenter = false;
    bool m_bInsideUpdate = false;
};
