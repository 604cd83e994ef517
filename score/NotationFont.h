#pragma once
// The notation font "Kivlune": font objects of it at a cell height, the text of its glyph codes,
// and the process-wide tables measured from it or fixed for it. User-interface thread.
//
// Units: 244ths of the cell (ascent + descent), as the glyph table (NotationGlyphs) counts them.
#include "CString.h"
#include "WinUi.h"

#include <optional>

class CDC;
class CFont;
struct SNotationGlyphs;

inline constexpr char NotationFaceName[] = "Kivlune";

// Deletes the font object's old font and makes it the notation font whose cell (ascent +
// descent) is height pixels.
void CreateNotationFont(CFont& font, int height);

// Measures the notation font selected into dc into the character widths and text metrics, and
// installs the glyph table read from it (NotationGlyphs).
void MeasureNotationFont(CDC* dc);

// The glyph table of the notation font selected into dc, each figure to the tenth of a unit the
// table keeps; none when dc has no font. A code the font lacks keeps the shipped font's figure.
std::optional<SNotationGlyphs> ReadNotationGlyphs(CDC* dc);

// The character that selects a glyph code (0-255) of the notation font, as text to draw.
CString NotationChar(UINT code);

// Advance widths of the codes 0-255 of the last measured notation font, in pixels.
extern int g_notationCharWidths[256];
extern TEXTMETRIC g_notationTextMetrics;

// Note glyph codes by note-value row: the first code draws a note of the row's family (head,
// stem and flags, stem up; +0x10 stem down, +0x20 head across the stem), the second the stem and
// flags without a head (0x20, blank, for the whole note).
struct NoteGlyphRow {
    int row;
    BYTE first;
    BYTE second;
};
extern const NoteGlyphRow NoteGlyphTable[15];
