/*
 * Holds the two ends of a vertical line, draws it with its own pen and asks the view to repaint
 * the places it leaves and enters. Moves are stored even while it is hidden; only Draw looks at
 * the state.
 */
#include "CCaret.h"

#include "CDC.h"
#include "CDCObjectGuard.h"
#include "CKivView.h"
#include "DrawHelpers.h"

CCaret::CCaret(CKivView* view) : m_pView(view), m_pen(PS_SOLID, 0, kColour) {}

CRect CCaret::GetRect() const { return CRect(m_top.x - 1, m_top.y - 1, m_bottom.x + 1, m_bottom.y + 1); }

void CCaret::DrawLine(CDC* dc)
{
    const CPoint offset = dc->GetDrawOffset();
    dc->MoveTo(m_top.x + offset.x, m_top.y + offset.y);
    dc->LineTo(m_bottom.x + offset.x, m_bottom.y + offset.y);
}

void CCaret::SetPosition(CPoint top, int height, CDC* dc)
{
    CPoint bottom(top.x, top.y + height);
    if (top == m_top && bottom == m_bottom)
        return;
    // The old place has to be invalidated before the ends change, because GetRect reads them. The
    // context only switches this on; nothing is drawn to it here.
    if (dc)
        Invalidate(dc);
    m_top = top;
    m_bottom = bottom;
    if (dc)
        Invalidate(dc);
}

void CCaret::SetX(int x, CDC* dc)
{
    if (x == m_top.x)
        return;
    if (dc)
        Invalidate(dc);
    m_top.x = m_bottom.x = x;
    if (dc)
        Invalidate(dc);
}

void CCaret::Draw(CDC* dc)
{
    if (m_nState != STATE_SHOWN)
        return;
    CDCObjectGuard guard(dc, dc->SelectObject(&m_pen));
    DrawLine(dc);
}

void CCaret::Invalidate(CDC*)
{
    if (!m_pView || !m_pView->m_hWnd)
        return;
    CRect client = m_pView->LayoutRectToClient(GetRect());
    m_pView->InvalidateRect(&client, FALSE);
}
