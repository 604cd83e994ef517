/*
 * Gives a default cell its text format and derives margin, width and height from whatever font it
 * takes, at first the system's message font.
 */
#include "CGridDefaultCell.h"

#include "Desktop.h"

CGridDefaultCell::CGridDefaultCell()
{
    m_nFormat = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
    NONCLIENTMETRICS metrics;
    if (SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        SetFont(&metrics.lfMessageFont);
}

void CGridDefaultCell::SetFont(const LOGFONT* font)
{
    if (!font)
        return;
    m_lf = *font;
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&m_lf);
    CDC dc;
    // Without a context nothing can be measured, so fixed sizes stand in.
    if (!dc.CreateCompatibleDC(nullptr)) {
        m_nMargin = 3;
        m_nWidth = 40;
        m_nHeight = 16;
        return;
    }
    CFont* old = dc.SelectObject(&m_font);
    m_nMargin = dc.GetTextExtent(" ").cx;
    const CSize extent = dc.GetTextExtent(" XXXXXXXXXXXX ");
    m_nWidth = extent.cx;
    m_nHeight = extent.cy * 3 / 2;
    dc.SelectObject(old);
}
