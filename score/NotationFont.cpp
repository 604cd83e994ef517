#include "NotationFont.h"

#include "CDC.h"
#include "CFont.h"
#include "Cp936.h"

#include <cstring>
#include <string>

namespace {

// Font request values of the notation font: TrueType outlines only, drawn as designed.
constexpr BYTE OutTrueTypeOnly = 7;
constexpr BYTE ProofQuality = 2;

}  // namespace

int g_notationCharWidths[256] = {};
TEXTMETRIC g_notationTextMetrics;

RestMetricPair g_restMetricsA[15] = {
    {30, 12}, {30, 12}, {30, 12}, {22, 72}, {22, 72}, {20, 37}, {20, 37}, {20, 37},
    {24, 60}, {24, 60}, {24, 60}, {29, 84}, {29, 84}, {29, 84}, {33, 108},
};

RestMetricPair g_restMetricsB[16] = {
    {2, 72}, {2, 58}, {2, 58}, {3, 85}, {3, 85}, {1, 65}, {1, 65}, {1, 65},
    {1, 60}, {1, 60}, {1, 60}, {1, 84}, {1, 84}, {1, 84}, {1, 108}, {0, 0},
};

const NoteGlyphRow NoteGlyphTable[15] = {
    {0, 0x41, 0x20}, {1, 0x42, 0xA3}, {2, 0x42, 0xA3}, {3, 0x43, 0xA3}, {4, 0x43, 0xA3},
    {5, 0x44, 0xA4}, {6, 0x43, 0xA3}, {7, 0x44, 0xA4}, {8, 0x45, 0xA5}, {9, 0x44, 0xA4},
    {10, 0x45, 0xA5}, {11, 0x46, 0xA6}, {12, 0x45, 0xA5}, {13, 0x46, 0xA6}, {14, 0x47, 0xA7},
};

void CreateNotationFont(CFont& font, int height)
{
    font.DeleteObject();
    LOGFONT lf;
    lf.lfHeight = height;
    std::strncpy(lf.lfFaceName, NotationFaceName, sizeof lf.lfFaceName - 1);
    lf.lfCharSet = SYMBOL_CHARSET;
    lf.lfOutPrecision = OutTrueTypeOnly;
    lf.lfQuality = ProofQuality;
    font.CreateFontIndirect(&lf);
}

void MeasureNotationFont(CDC* dc)
{
    dc->GetCharWidth(0, 255, g_notationCharWidths);
    dc->GetTextMetrics(&g_notationTextMetrics);
    g_restMetricsB[15].first = g_notationTextMetrics.tmAscent + g_notationTextMetrics.tmDescent;
}

CString NotationChar(UINT code)
{
    // The font maps code c at the character U+00cc, so that codes 0x80-0xFF stay themselves.
    return CString(kiv::Utf16ToUtf8(std::u16string(1, char16_t(code & 0xFF))));
}
