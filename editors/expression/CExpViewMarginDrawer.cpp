/*
 * Takes the button-face colour and the client rectangle when a walk begins, then at each bar line
 * fills the strip left of it, as wide as the bar's left margin.
 */
#include "CExpViewMarginDrawer.h"

#include "CBarIterator.h"
#include "CDC.h"
#include "CKivView.h"

CExpViewMarginDrawer::CExpViewMarginDrawer(CDC* dc, int topOffset) : m_pDC(dc), m_nTopOffset(topOffset) {}

void CExpViewMarginDrawer::Begin(CBarIterator& it)
{
    m_face = GetSysColor(COLOR_BTNFACE);
    if (m_rect.IsRectEmpty())
        m_rect = it.m_pView->GetClientLayoutRect();
    // The shift adds to the kept rectangle, so Begin must run once per object.
    m_rect.top += 2 * m_nTopOffset;
}

void CExpViewMarginDrawer::OnBarLine(CBarIterator& it)
{
    int left = 0, right = 0;
    it.m_pView->GetBarMargins(m_pDC, it.m_nBar, left, right);
    if (left <= 0)
        return;
    const CPoint offset = m_pDC->GetDrawOffset();
    CRect margin(it.m_nLineX - left, m_rect.top, it.m_nLineX, m_rect.bottom);
    margin.OffsetRect(offset);
    m_pDC->FillSolidRect(&margin, m_face);
}
