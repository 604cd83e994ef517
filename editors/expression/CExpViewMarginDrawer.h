#pragma once
// Greys the bar margins of a bar walk in the expression editor's body: the room a score keeps
// before a bar for its clef and signatures, over the body's whole height, so that the body's
// time axis visibly lines up with the score's. A piano roll's bars have no margins: nothing is
// painted there. Made on the stack around one walk; the context's drawing offset applies.
#include "CGridVisitor.h"
#include "CRect.h"
#include "WinTypes.h"

class CDC;

class CExpViewMarginDrawer : public CGridVisitor {
public:
    // A top offset moves the greyed area's top down by twice its amount.
    CExpViewMarginDrawer(CDC* dc, int topOffset);

    void Begin(CBarIterator& it) override;
    void OnBarLine(CBarIterator& it) override;

private:
    CDC* m_pDC;
    int m_nTopOffset;
    CRect m_rect;  // layout
    COLORREF m_face = 0;
};
