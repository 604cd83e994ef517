/*
 * Paints the ruler while a bar walk calls it back: Begin settles the band, baseline and mark
 * height, and the two bar callbacks draw from those fields. For each bar OnBarLine has to run
 * before OnBarEnd, because it stores the start x from which the mark is framed. The band is filled
 * with the drawing offset added here, while the line, text and frame helpers are handed plain
 * layout coordinates.
 */
#include "CKivViewRulerDrawer.h"

#include "CBarIterator.h"
#include "CDC.h"
#include "CDCObjectGuard.h"
#include "CKivView.h"
#include "DrawHelpers.h"

CKivViewRulerDrawer::CKivViewRulerDrawer(CDC* dc, int rulerHeight)
    : m_pDC(dc), m_nRulerHeight(rulerHeight), m_pDisplacedPen(dc->SelectObject(static_cast<CPen*>(GetStockGdiObject(BLACK_PEN))))
{
    m_font.CreatePointFont(100, "宋体");
}

CKivViewRulerDrawer::~CKivViewRulerDrawer() { m_pDC->SelectObject(m_pDisplacedPen); }

int CKivViewRulerDrawer::MeasureNumberHeight(CDC* dc)
{
    CFont font;
    font.CreatePointFont(100, "宋体");
    CDCObjectGuard selected(dc, dc->SelectObject(&font));
    return dc->GetTextExtent("1").cy;
}

void CKivViewRulerDrawer::GetBandSpan(CBarIterator& it, int& left, int& right) const
{
    const CRect client = it.m_pView->GetClientLayoutRect();
    left = client.left;
    right = client.right;
}

void CKivViewRulerDrawer::Begin(CBarIterator& it)
{
    // An unset rectangle falls back to the client area, so the band then starts at the client's
    // top.
    if (m_rect.IsRectNull() || m_rect.IsRectEmpty())
        m_rect = it.m_pView->GetClientLayoutRect();
    int left = 0, right = 0;
    GetBandSpan(it, left, right);
    m_rect.left = left;
    m_rect.right = right;
    // The height given to SetRect is dropped; the constructor's ruler height decides the bottom.
    m_rect.bottom = m_rect.top + m_nRulerHeight;
    CRect band = m_rect;
    band.OffsetRect(m_pDC->GetDrawOffset());
    m_pDC->FillRect(&band, static_cast<CBrush*>(GetStockGdiObject(LTGRAY_BRUSH)));
    DrawLineColor(m_pDC, CPoint(m_rect.left, m_rect.top - 1), CPoint(m_rect.right, m_rect.top - 1), RGB(0, 0, 0));
    DrawLineColor(m_pDC, CPoint(m_rect.left, m_rect.bottom), CPoint(m_rect.right, m_rect.bottom), RGB(0, 0, 0));
    m_nBaseline = m_rect.bottom - 4;
    const int h = m_rect.Height();
    m_nQuarterHeight = h / 4;
    // Both divisions round down: a height of 20 gives a mark of 10 + 5 = 15, a height of 18 gives
    // 9 + 4 = 13.
    m_nMarkHeight = h / 2 + h / 4;
}

void CKivViewRulerDrawer::OnBarLine(CBarIterator& it)
{
    m_nBarX = it.m_nLineX;
    CString number;
    number.Format("%d", it.m_nBar + 1);
    CDCObjectGuard font(m_pDC, m_pDC->SelectObject(&m_font));
    // A line of text is as high whatever its digits.
    const int c = m_nNumberHeight >= 0 ? m_nNumberHeight : m_pDC->GetTextExtent(number).cy;
    const int m = m_nMarkHeight;
    // Centres the number on the mark's middle: with a mark of 15 and text 12 high, y is 8 + 6 = 14
    // above the baseline.
    const int y = m_nBaseline - (m - m / 2) - c / 2;
    TextOutColor(m_pDC, m_nBarX + 4, y, number, RGB(255, 255, 255), TRANSPARENT);
    TextOutColor(m_pDC, m_nBarX + 3, y - 1, number, RGB(0, 0, 0), TRANSPARENT);
}

void CKivViewRulerDrawer::OnBarEnd(CBarIterator& it)
{
    CRect mark(m_nBarX, m_nBaseline - m_nMarkHeight, it.m_nBarEndX, m_nBaseline);
    FrameRectColor(m_pDC, &mark, RGB(0, 0, 0));
    mark.OffsetRect(1, 1);
    FrameRectColor(m_pDC, &mark, RGB(255, 255, 255));
}
