#pragma once
// Drawing helpers that add the context's drawing offset (CDC::GetDrawOffset) to every coordinate
// they draw at, so that a view can render into an off-screen bitmap with unchanged drawing code: a
// CDrawOffsetScope sets the bitmap context's offset to minus the bitmap's origin while the view
// draws there and puts back the offset it found. Each helper restores the context state it
// changes. User-interface thread only.
//
// Glyph codes are those of the notation font; a code above 0xFF is a double-byte code (its high
// byte first), as is a character code above 0xFF for DrawCharAt (CP936). DrawCharAt with a
// symbol font selected (the notation font) draws the glyph of the code itself.
#include "CDC.h"

// The context's drawing offset for as long as the scope lives; then the offset it had before, so
// that scopes nest (a symbol drawn off-screen inside a view's own off-screen drawing).
class CDrawOffsetScope {
public:
    CDrawOffsetScope(CDC* dc, CPoint offset) : m_dc(dc), m_previous(dc->SetDrawOffset(offset)) {}
    ~CDrawOffsetScope() { m_dc->SetDrawOffset(m_previous); }
    CDrawOffsetScope(const CDrawOffsetScope&) = delete;
    CDrawOffsetScope& operator=(const CDrawOffsetScope&) = delete;

private:
    CDC* m_dc;
    CPoint m_previous;
};

// What draws notation glyphs on screen (the score subsystem's cache fills it in).
class CNoteGlyphCache {
public:
    virtual ~CNoteGlyphCache() = default;
    // Draws the glyph with its top-left at (x, y), combining with AND (white stays transparent).
    virtual void Draw(CDC* dc, int x, int y, UINT code) = 0;
};
void SetNoteGlyphCache(CNoteGlyphCache* cache);
CNoteGlyphCache* GetNoteGlyphCache();

void FrameRectColor(CDC* dc, const RECT* r, COLORREF colour);
void InvertRectAt(CDC* dc, const RECT* r);
void DrawDragRectAt(CDC* dc, const RECT* r, SIZE size, const RECT* last, SIZE lastSize, CBrush* brush, CBrush* lastBrush);
void TextOutColor(CDC* dc, int x, int y, const CString& text, COLORREF colour, int bkMode);
void DrawLineStock(CDC* dc, int x1, int y1, int x2, int y2, int stockObject);
void DrawLineColor(CDC* dc, POINT p1, POINT p2, COLORREF colour);
// On a printer the glyph is text in the selected (notation) font; on screen the glyph cache
// draws it, or, before a cache exists, the selected font does.
void DrawNoteGlyph(CDC* dc, int x, int y, UINT code, int bkMode);
void DrawCharAt(CDC* dc, int x, int y, UINT code, int bkMode);
void StretchTransparentBitmap(CDC* dc, const RECT* dest, CDC* imageDC, CBitmap* mask, const RECT* source);
// Inverts what lies in exactly one of the two rectangles (moved by minus the origin, drawn with
// the viewport origin at 0); answers the region type.
int InvertRectXor(CDC* dc, POINT origin, const RECT* r1, const RECT* r2);

// Without the offset:
CGdiObject* GetStockGdiObject(int index);
// Width of the character (its low byte) and its height ascent + descent.
CSize GetCharExtent(CDC* dc, UINT ch, int* ascent, int* descent);
void CreateFontByFace(CFont& font, const char* face, int pixelHeight, BYTE charSet);
// The mask is white where the bitmap has the transparent colour (the given one, or the pixel at
// (x, y) when the colour is 0); those pixels of the bitmap turn black.
void MakeMaskBitmap(CBitmap& bitmap, CBitmap& mask, COLORREF colour, int x, int y);
void DrawTransparentBitmap(CDC* dc, int x, int y, int width, int height, CDC* imageDC, CBitmap* mask, int sx, int sy);
CSize GetBitmapSize(const CBitmap& bitmap);
// The bitmap resource at its default size; FALSE when there is none of that id.
BOOL LoadBitmapResource(UINT id, CBitmap& bitmap);
