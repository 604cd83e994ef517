#pragma once
// What the note previews draw on: the glyph canvas of the model's clef and key-signature drawing,
// with the notation font chosen by cell height, clipping, and lines. The previews draw through
// it onto a device context (CDCNoteCanvas); tests put a canvas in its place that records what is
// drawn where.
//
// Coordinates are device units before the context's drawing offset (the implementation adds it).
#include "CGlyphCanvas.h"
#include "WinTypes.h"

class CNoteCanvas : public CGlyphCanvas {
public:
    // The ascent of the selected notation font (its baseline is the staff's bottom line).
    virtual int GetFontAscent() const = 0;
    // Selects a notation font whose cell (ascent + descent) is height pixels, until RestoreFont
    // brings back the one selected before.
    virtual void SelectNotationFont(int height) = 0;
    virtual void RestoreFont() = 0;
    // Drawing stays inside the rectangle until PopClip.
    virtual void PushClip(const RECT& r) = 0;
    virtual void PopClip() = 0;
    // A line in the colour, its end point excluded.
    virtual void DrawLine(POINT from, POINT to, COLORREF colour) = 0;

protected:
    ~CNoteCanvas() = default;
};
