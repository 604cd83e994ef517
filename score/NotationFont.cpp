#include "NotationFont.h"

#include "CDC.h"
#include "CFont.h"
#include "Cp936.h"
#include "FontResources.h"
#include "NotationGlyphs.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Font request values of the notation font: TrueType outlines only, drawn as designed.
constexpr BYTE OutTrueTypeOnly = 7;
constexpr BYTE ProofQuality = 2;

}  // namespace

int g_notationCharWidths[256] = {};
TEXTMETRIC g_notationTextMetrics;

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
    if (const std::optional<SNotationGlyphs> glyphs = ReadNotationGlyphs(dc))
        SetNotationGlyphs(*glyphs);
}

std::optional<SNotationGlyphs> ReadNotationGlyphs(CDC* dc)
{
    SNotationGlyphs table;
    std::vector<SGlyphInkSlot> slots = GlyphInkSlots(table);
    std::vector<UINT> codes;
    for (const SGlyphInkSlot& slot : slots)
        codes.push_back(UINT(slot.code));
    codes.insert(codes.end(), {kStaffGlyph, kWholeNoteGlyph, kHalfStemGlyph});
    const std::vector<SGlyphOutlineInk> inks = GetGlyphOutlineInk(dc, codes, table.cell);
    if (inks.size() != codes.size())
        return std::nullopt;
    // To the tenth: the shipped font's outlines lie on tenths of a unit, and so read they give
    // the very figures that the layout without a font uses.
    auto tenth = [](double units) { return std::round(units * 10) / 10; };
    for (size_t i = 0; i < slots.size(); ++i)
        if (inks[i].found)
            *slots[i].ink = SGlyphInk{tenth(inks[i].left), tenth(inks[i].right), tenth(inks[i].bottom), tenth(inks[i].top)};
    const SGlyphOutlineInk& staff = inks[slots.size()];
    const SGlyphOutlineInk& whole = inks[slots.size() + 1];
    const SGlyphOutlineInk& stem = inks[slots.size() + 2];
    if (staff.found)
        table.staffHeight = tenth(staff.top + staff.bottom);
    if (whole.found)
        table.noteAdvance = tenth(whole.advance);
    if (stem.found)
        table.stemLength = tenth(stem.top);
    return table;
}

CString NotationChar(UINT code)
{
    // The font maps code c at the character U+00cc, so that codes 0x80-0xFF stay themselves.
    return CString(kiv::Utf16ToUtf8(std::u16string(1, char16_t(code & 0xFF))));
}
