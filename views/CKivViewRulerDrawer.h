#pragma once
// Draws the ruler strip of a bar walk: a light-grey band with black edges, each bar's number
// (1-based) embossed near its start and a raised mark spanning the bar above the baseline. The
// score's ruler drawer derives from it. Made on the stack around one walk; it puts the context's
// pen back when it ends.
#include "CFont.h"
#include "CGridVisitor.h"
#include "CRect.h"

class CDC;
class CPen;

class CKivViewRulerDrawer : public CGridVisitor {
public:
    CKivViewRulerDrawer(CDC* dc, int rulerHeight);
    ~CKivViewRulerDrawer() override;

    // A set rectangle keeps its top; left and right come from the view's client area.
    void SetRect(const CRect& rect) { m_rect = rect; }
    // The height of the bar numbers' text as a layout measured it (MeasureNumberHeight): the
    // drawer then measures nothing. Without it, each number is measured as it is drawn.
    void SetNumberHeight(int height) { m_nNumberHeight = height; }
    static int MeasureNumberHeight(CDC* dc);
    CRect GetRect() const { return m_rect; }

    void Begin(CBarIterator& it) override;
    void OnBarLine(CBarIterator& it) override;
    void OnBarEnd(CBarIterator& it) override;

protected:
    // The x the band runs between: the view's client area in layout coordinates.
    virtual void GetBandSpan(CBarIterator& it, int& left, int& right) const;

    CDC* m_pDC;
    int m_nRulerHeight;
    CRect m_rect;
    int m_nBaseline = 0;
    int m_nQuarterHeight = 0;
    int m_nMarkHeight = 0;
    int m_nBarX = 0;
    int m_nNumberHeight = -1;
    CPen* m_pDisplacedPen;
    CFont m_font;
};
