/*
 * Supplies the fallback font measurements and the switch between them and an installed source.
 */
#include "CViewMetrics.h"

#include "CDC.h"
#include "CFont.h"
#include "DrawHelpers.h"

namespace {
CViewMetrics* g_installed = nullptr;  // user-interface thread only
}

void CViewMetrics::CreateScoreFont(CFont& font, int height)
{
    // The old font is deleted first so that the same CFont can be filled again.
    font.DeleteObject();
    LOGFONT lf;
    // A positive lfHeight asks for the cell height; a negative one would mean the character
    // height.
    lf.lfHeight = height;
    font.CreateFontIndirect(&lf);
}

int CViewMetrics::MeasureGlyphHeight(CDC* dc, UINT code)
{
    int ascent = 0, descent = 0;
    GetCharExtent(dc, code, &ascent, &descent);
    return ascent + descent;
}

int CViewMetrics::GetGlyphWidth(CDC*, UINT) { return 0; }
int CViewMetrics::GetCellHeight() { return 0; }
int CViewMetrics::GetKeySignatureWidth(CDC*, const CScale&) { return 0; }

CViewMetrics& GetViewMetrics()
{
    static CViewMetrics builtIn;
    // The fallback is built on the first call and lives until the program ends, so the reference
    // stays valid.
    return g_installed ? *g_installed : builtIn;
}

void SetViewMetrics(CViewMetrics* metrics) { g_installed = metrics; }
