#include "CNotationViewMetrics.h"

#include "CDC.h"
#include "CFont.h"
#include "CDCGlyphCanvas.h"
#include "CScale.h"
#include "DrawHelpers.h"
#include "NotationFont.h"

void CNotationViewMetrics::CreateScoreFont(CFont& font, int height) { CreateNotationFont(font, height); }

int CNotationViewMetrics::GetGlyphWidth(CDC* dc, UINT code)
{
    // The bars' margins keep room for signatures drawn in the score font of the zoom (or of the
    // printer), which the context given holds: the widths read when the font was loaded are
    // another size's.
    if (dc)
        return GetCharExtent(dc, code, nullptr, nullptr).cx;
    return g_notationCharWidths[code & 0xFF];
}

int CNotationViewMetrics::GetCellHeight() { return g_notationTextMetrics.tmAscent + g_notationTextMetrics.tmDescent; }

int CNotationViewMetrics::GetKeySignatureWidth(CDC* dc, const CScale& scale)
{
    CDCGlyphCanvas canvas(dc);
    return scale.GetMaxWidth(canvas);
}

void CNotationViewMetrics::Install()
{
    // The widths are read at one size; the score scales what it needs from the cell.
    static CNotationViewMetrics metrics;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont font;
    CreateNotationFont(font, 86);
    CFont* old = dc.SelectObject(&font);
    MeasureNotationFont(&dc);
    dc.SelectObject(old);
    SetViewMetrics(&metrics);
}
