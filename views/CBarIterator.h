#pragma once
// The walk over the bars a tick range touches: for each bar its start and end ticks and x, and the
// tick and x of every grid step inside it, handed to a visitor. The grid, ruler and margin drawers
// of every time-axis view use it. A plain object on the stack: the caller sets the tick range after
// construction, then runs it; the visitor reads the fields while it is called.
//
// Bar 999 is never visited (the walk stops after bar 998); x positions come from the view's
// TickToX plus the x offset (the view's origin).
class CBeatMap;
class CGridVisitor;
class CKivSong;
class CKivView;

class CBarIterator {
public:
    static constexpr int kLastVisitedBar = 998;

    // Takes the view's song, the shared beat map and the snap grid step.
    CBarIterator(CKivView* view, int xOffset);
    int Run(CGridVisitor& visitor);

    CKivView* m_pView;
    CKivSong* m_pSong;
    CBeatMap* m_pBeatMap;
    int m_nFromTick = 0;
    int m_nToTick = 0;
    int m_nBarStartTick = 0;
    int m_nBarEndTick = 0;  // the bar's last tick
    int m_nXOffset;
    int m_nGridStep;        // ticks between grid lines
    int m_nLastBar = 999;
    int m_nBarWidth = 0;
    int m_nBar = 0;
    int m_nLineX = 0;
    int m_nLineTick = 0;
    int m_nBarEndX = 0;     // x of the bar's right edge

private:
    void VisitBar(CGridVisitor& visitor);
};
