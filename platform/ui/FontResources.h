#pragma once
// Fonts installed for this process only (the notation font), and the 1-bit glyph images that
// glyph caches keep. User-interface thread.
#include "WinUi.h"

#include <functional>
#include <vector>

class CDC;

constexpr UINT WM_FONTCHANGE = 0x001D;

// Installs the faces of a font file as Qt application fonts, which other programs never see.
// Answers the number of faces installed: 0 when the file is missing or is not a font.
int AddFontResourceA(const char* path);
// Removes what the latest AddFontResourceA of this path installed; FALSE when nothing is left.
BOOL RemoveFontResourceA(const char* path);
// Sends WM_FONTCHANGE to every top-level window.
void BroadcastFontChange();

struct GLYPHMETRICS {
    UINT gmBlackBoxX = 0;
    UINT gmBlackBoxY = 0;
    POINT gmptGlyphOrigin;  // the black box's left edge and top, from the origin on the baseline (y up)
    short gmCellIncX = 0;
    short gmCellIncY = 0;
};

struct FIXED {
    WORD fract = 0;
    short value = 0;
};
struct MAT2 {
    FIXED eM11, eM12, eM21, eM22;
};

constexpr UINT GGO_BITMAP = 1;
constexpr DWORD GDI_ERROR = 0xFFFFFFFF;

// The black box of a character of the font selected into dc, as a 1-bit image: rows top-down,
// each padded to 32 bits, most significant bit first, a set bit is ink (half the pixel covered
// or more). Only GGO_BITMAP with the identity transform is offered. Answers the bytes the image
// takes (0 for a glyph without ink; a null buffer only asks for the size and the metrics), or
// GDI_ERROR when the character has no glyph in the font, the buffer is too small, or the request
// is not one offered.
DWORD GetGlyphOutlineA(CDC* dc, UINT ch, UINT format, GLYPHMETRICS* gm, DWORD bufferSize, void* buffer,
                       const MAT2* transform);

// A glyph's ink box from its outline and its advance, in units of which the font's cell (ascent
// + descent) holds the number asked for: x from the glyph's origin, y upward from its baseline.
// A glyph without ink has an empty box at its origin; found is false for a code the font maps to
// no glyph.
struct SGlyphOutlineInk {
    bool found = false;
    double left = 0, right = 0, bottom = 0, top = 0;
    double advance = 0;
};
// The glyphs of codes (the characters U+0000 to U+FFFF) in the font selected into dc, read from
// the font's design units whatever its size: one an entry of codes, none when dc has no font or
// the face it names is not installed.
std::vector<SGlyphOutlineInk> GetGlyphOutlineInk(CDC* dc, const std::vector<UINT>& codes, double cell);

namespace kiv {

// Called with each character whose glyph the font engine rasterises for GetGlyphOutlineA; an
// empty function removes it. What a glyph cache renders is then counted from outside it.
void SetGlyphRenderHook(std::function<void(UINT)> hook);

}  // namespace kiv
