#pragma once
// The model's clef and key-signature drawing on a device context that has the notation font
// selected: glyphs go through the shell's drawing helpers, which add the drawing offset and pick
// the glyph cache on screen or plain text on a printer. User-interface thread only.
#include "CGlyphCanvas.h"

class CDC;

class CDCGlyphCanvas final : public CGlyphCanvas {
public:
    explicit CDCGlyphCanvas(CDC* dc) : m_pDC(dc) {}

    int GetFontHeight() const override;
    int GetCharWidth(int code) const override;
    bool IsPrinting() const override;
    void DrawNoteGlyph(int x, int y, int code) override;
    void DrawCharAt(int x, int y, int code) override;

private:
    CDC* m_pDC;
};
