/*
 * Draws the base caret's line with cross bars, which SetBars places and SetPosition carries along
 * with the line.
 */
#include "CSandwichCaret.h"

#include "CDC.h"
#include "CDCObjectGuard.h"
#include "DrawHelpers.h"

CSandwichCaret::CSandwichCaret(CKivView* view, int barPenWidth, bool bottomBar)
    : CCaret(view), m_nBarPenWidth(barPenWidth), m_bBottomBar(bottomBar)
{
}

CRect CSandwichCaret::GetRect() const
{
    CRect r = CCaret::GetRect();
    // The bars stick out past the line, so the rectangle is widened by their half length to cover
    // them.
    if (HasBars())
        r.InflateRect(kBarHalf, 0);
    return r;
}

void CSandwichCaret::DrawLine(CDC* dc)
{
    CCaret::DrawLine(dc);
    if (!HasBars())
        return;
    CPen pen(PS_SOLID, m_nBarPenWidth, kColour);
    CDCObjectGuard guard(dc, dc->SelectObject(&pen));
    const CPoint offset = dc->GetDrawOffset();
    const int x = m_top.x + offset.x;
    auto bar = [&](int y) {
        dc->MoveTo(x - kBarHalf, y + offset.y);
        dc->LineTo(x + kBarHalf, y + offset.y);
    };
    bar(m_nTopBarY);
    if (m_bBottomBar)
        bar(m_nBottomBarY);
}

void CSandwichCaret::SetPosition(CPoint top, int height, CDC* dc)
{
    // The shift has to be taken before the base class stores the new top: from 100 to 130, both
    // bars move down by 30.
    const int dy = top.y - m_top.y;
    if (top == m_top && height == m_bottom.y - m_top.y)
        return;
    CCaret::SetPosition(top, height, dc);
    if (HasBars()) {
        m_nTopBarY += dy;
        m_nBottomBarY += dy;
    }
}

void CSandwichCaret::SetBars(int topBarY, int bottomBarY)
{
    m_nTopBarY = topBarY;
    m_nBottomBarY = bottomBarY;
}
