#pragma once
// The notation font "Kivlune": font objects of it at a cell height, the text of its glyph codes,
// and the process-wide tables measured from it or fixed for it. User-interface thread.
//
// Units: a glyph's horizontal factors count 72nds of its advance, vertical ones 244ths of the
// cell (ascent + descent); the staff is 96 of those 244 high, its bottom line on the baseline.
#include "CString.h"
#include "WinUi.h"

class CDC;
class CFont;

inline constexpr char NotationFaceName[] = "Kivlune";

// Deletes the font object's old font and makes it the notation font whose cell (ascent +
// descent) is height pixels.
void CreateNotationFont(CFont& font, int height);

// Measures the notation font selected into dc into the character widths and text metrics, and
// sets the cell height of the rest metrics (the 16th B pair's first value).
void MeasureNotationFont(CDC* dc);

// The character that selects a glyph code (0-255) of the notation font, as text to draw.
CString NotationChar(UINT code);

// Advance widths of the codes 0-255 of the last measured notation font, in pixels.
extern int g_notationCharWidths[256];
extern TEXTMETRIC g_notationTextMetrics;

// Rest glyph metrics by note-value row: A holds the ink's extent (width factor, height factor),
// B its place (left factor, top factor above the baseline); rows sharing a rest glyph share
// values. B has a 16th pair whose first value is the measured cell height.
struct RestMetricPair {
    int first;
    int second;
};
extern RestMetricPair g_restMetricsA[15];
extern RestMetricPair g_restMetricsB[16];

// Note glyph codes by note-value row: the first code draws a note of the row's family (head,
// stem and flags, stem up; +0x10 stem down, +0x20 head across the stem), the second the stem and
// flags without a head (0x20, blank, for the whole note).
struct NoteGlyphRow {
    int row;
    BYTE first;
    BYTE second;
};
extern const NoteGlyphRow NoteGlyphTable[15];
