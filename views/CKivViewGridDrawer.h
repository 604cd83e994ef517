#pragma once
// Draws the vertical lines of a lane area for a bar walk: beat lines and bar starts in the beat
// colour, other grid steps in the grid colour, both with the alternate-pixel grid pen. In the
// track-unit tool no grid lines; in the bar-unit tool only the bar lines (when the grid is shown);
// with the view's short bar ends the bar lines always. Lines get the context's drawing offset. Made
// on the stack around one walk; it puts the context's pen back when it ends.
#include "CGridVisitor.h"
#include "CPen.h"
#include "CRect.h"

class CDC;

class CKivViewGridDrawer : public CGridVisitor {
public:
    CKivViewGridDrawer(CDC* dc, int topOffset);
    ~CKivViewGridDrawer() override;

    // The area in layout coordinates; empty (the default): the view's client area.
    void SetRect(const CRect& rect) { m_rect = rect; }
    CRect GetRect() const { return m_rect; }
    void SetGridLines(bool show) { m_bGridLines = show; }

    void Begin(CBarIterator& it) override;
    void OnBarLine(CBarIterator& it) override;
    void OnGridLine(CBarIterator& it) override;
    void OnBeatLine(CBarIterator& it) override;
    int End(CBarIterator& it) override;

private:
    void Line(int x);

    CDC* m_pDC;
    CPen m_beatPen;
    CPen m_gridPen;
    CPen* m_pDisplacedPen = nullptr;
    int m_nTopOffset;
    CRect m_rect;
    bool m_bGridLines = false;
    bool m_bBarLines = false;
    bool m_bShortBarEnds = false;
};
