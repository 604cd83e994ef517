#pragma once
// The bar layout of an editor window: the width, left and right margin and left edge (time-area
// x) of each of the 1000 bars, the bar that horizontal scrolling last put at the left edge, and the
// horizontal zoom the widths were laid out at. A bar is as wide as time gives it (its natural
// width: the zoom, the signatures, a bar-line drag) unless what its staves draw needs more room
// between its margins (its room): then it is that much wider. Every pane of the window that shows
// time (the piano roll, its tone lane, the conductor lanes, the expression pane) reads this one
// object, so that a bar the notation or a bar-line drag widens in one pane moves the bars after
// it in all of them.
//
// The window that keeps it (CBarLayoutHost) owns it; the panes hold it by pointer and listen.
// Whoever changes it announces the change (Announce), and every other pane hears it at once,
// without a document hint. A layout that goes before its panes tells them, and they fall back to
// layouts of their own. User-interface thread.
#include <array>
#include <cstddef>
#include <vector>

class CBarLayout {
public:
    static constexpr int kBars = 1000;

    // A pane that follows the layout.
    class CListener {
    public:
        // Another pane changed one bar's width (bar) or the whole layout (-1).
        virtual void OnBarLayoutChanged(int bar) = 0;
        // The layout is going away before this pane.
        virtual void OnBarLayoutGone() = 0;

    protected:
        ~CListener() = default;
    };

    CBarLayout() = default;
    ~CBarLayout();
    CBarLayout(const CBarLayout&) = delete;
    CBarLayout& operator=(const CBarLayout&) = delete;

    // Bars 0..999; the caller keeps the bar in range.
    int& Width(int bar) { return m_widths[std::size_t(bar)]; }
    int Width(int bar) const { return m_widths[std::size_t(bar)]; }
    int& LeftMargin(int bar) { return m_leftMargins[std::size_t(bar)]; }
    int LeftMargin(int bar) const { return m_leftMargins[std::size_t(bar)]; }
    int& RightMargin(int bar) { return m_rightMargins[std::size_t(bar)]; }
    int RightMargin(int bar) const { return m_rightMargins[std::size_t(bar)]; }
    // The room (pixels between the margins) that what the notation draws in the bar needs; 0 when
    // it needs no more than time gives it.
    int Room(int bar) const { return m_rooms[std::size_t(bar)]; }
    // The widths written since the last call become the bars' natural widths, each then widened
    // to its margins and room (the caller rebuilds the starts).
    void SettleWidths();
    // One bar's natural width, widened like the others; the starts are rebuilt.
    void SetNaturalWidth(int bar, int width);
    // New rooms for every bar: each width becomes its natural width widened to its margins and
    // room. Answers whether a width changed (the starts are then rebuilt).
    bool SetRooms(const std::array<int, kBars>& rooms);
    // Left edges, growing with the bar: start[i] = the sum of the widths before bar i.
    const std::array<int, kBars>& Starts() const { return m_starts; }
    int Start(int bar) const { return m_starts[std::size_t(bar)]; }
    // The starts from the widths; answers the end of bar 999 (saturated).
    int RebuildStarts();

    int GetFirstVisibleBar() const { return m_nFirstVisibleBar; }
    void SetFirstVisibleBar(int bar) { m_nFirstVisibleBar = bar; }
    // The horizontal zoom (percent) of the last layout.
    int GetZoomX() const { return m_nZoomX; }
    void SetZoomX(int zoom) { m_nZoomX = zoom; }
    // While disabled a layout leaves widths, margins and starts as they are (the stacked lanes
    // rebuild their rows at a new height without moving the bars).
    bool IsEnabled() const { return m_bEnabled; }
    void Enable(bool enable) { m_bEnabled = enable; }

    void AddListener(CListener* listener);
    void RemoveListener(CListener* listener);
    // Tells every listener but the source that one bar (or, for -1, the whole layout) changed.
    void Announce(const CListener* source, int bar);

private:
    // The width a bar may not go below: its margins and its room.
    int Floor(int bar) const;

    std::array<int, kBars> m_widths{};
    std::array<int, kBars> m_natural{};
    std::array<int, kBars> m_rooms{};
    std::array<int, kBars> m_starts{};
    std::array<int, kBars> m_leftMargins{};
    std::array<int, kBars> m_rightMargins{};
    int m_nFirstVisibleBar = 0;
    int m_nZoomX = 0;
    bool m_bEnabled = true;
    std::vector<CListener*> m_listeners;
};

// The window that owns the bar layout its panes share (the piano window's tiling view). A pane
// made inside it takes the nearest host's layout when it is created.
class CBarLayoutHost {
public:
    virtual CBarLayout& GetSharedBarLayout() = 0;

protected:
    ~CBarLayoutHost() = default;
};
