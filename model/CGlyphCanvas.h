#pragma once
// What the clef and key-signature drawing of the model needs of a device context that has the
// notation font selected. The score's drawing layer implements it over its device context and
// the shell's drawing helpers; the model never sees a window or a painter.
//
// Coordinates are device units before the context's drawing offset (the implementation adds it);
// glyphs are drawn with a transparent background, the top-left of the character cell at (x, y).
class CGlyphCanvas {
public:
    // Ascent + descent of the selected notation font.
    virtual int GetFontHeight() const = 0;
    // Advance width of one character of the selected notation font.
    virtual int GetCharWidth(int code) const = 0;
    // While printing, glyphs go out as text rather than through the screen's glyph cache.
    virtual bool IsPrinting() const = 0;
    // One glyph through the note-glyph cache (the shell's DrawNoteGlyph).
    virtual void DrawNoteGlyph(int x, int y, int code) = 0;
    // One glyph as a plain text character (the shell's DrawCharAt).
    virtual void DrawCharAt(int x, int y, int code) = 0;

protected:
    ~CGlyphCanvas() = default;
};
