/*
 * Forwards glyph measuring and drawing to the wrapped device context, with a transparent
 * background so that what lies behind a glyph stays visible.
 */
#include "CDCGlyphCanvas.h"

#include "CDC.h"
#include "DrawHelpers.h"

int CDCGlyphCanvas::GetFontHeight() const
{
    TEXTMETRIC tm;
    // Ascent plus descent is the full character height; 0 means the metrics could not be read.
    if (!m_pDC->GetTextMetrics(&tm))
        return 0;
    return tm.tmAscent + tm.tmDescent;
}

int CDCGlyphCanvas::GetCharWidth(int code) const
{
    return GetCharExtent(m_pDC, UINT(code), nullptr, nullptr).cx;
}

bool CDCGlyphCanvas::IsPrinting() const
{
    return m_pDC->IsPrinting();
}

void CDCGlyphCanvas::DrawNoteGlyph(int x, int y, int code)
{
    ::DrawNoteGlyph(m_pDC, x, y, UINT(code), TRANSPARENT);
}

void CDCGlyphCanvas::DrawCharAt(int x, int y, int code)
{
    ::DrawCharAt(m_pDC, x, y, UINT(code), TRANSPARENT);
}
