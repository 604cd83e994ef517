/*
 * Draws rectangles, lines, text, glyphs and masked bitmaps on a device context. The helpers that
 * honour the drawing offset add it to a copy of the caller's coordinates, then select or set what
 * they need, draw, and put the old state back. Transparent drawing takes two steps: MakeMaskBitmap
 * prepares an image and its mask once, and the two transparent draw functions then combine the
 * pair with the target. The glyph cache pointer is the one piece of state shared between calls.
 */
#include "DrawHelpers.h"

#include "Cp936.h"

#include <cstring>

namespace {

// Held but not owned: whoever sets a cache must set null here before destroying it. While it is
// null, DrawNoteGlyph falls back to text.
CNoteGlyphCache* g_noteGlyphCache = nullptr;

CRect Shifted(const CDC* dc, const RECT* r)
{
    CRect s(*r);
    s.OffsetRect(dc->GetDrawOffset());
    return s;
}

// One or two bytes: above 0xFF the high byte comes first.
std::string CodeBytes(UINT code)
{
    // 0xB0A1 gives the bytes B0 A1, the order in which CP936 stores a double-byte character; 0x41
    // gives the single byte 41.
    std::string bytes;
    if (code > 0xFF)
        bytes += char((code >> 8) & 0xFF);
    bytes += char(code & 0xFF);
    return bytes;
}

// A notation glyph code names a glyph of the byte-coded notation font directly.
CString GlyphText(UINT code)
{
    // Each byte becomes a code unit of its own, with no code page applied: 0xB0A1 gives U+00B0 and
    // U+00A1, not one Chinese character.
    std::u16string units;
    if (code > 0xFF)
        units += char16_t((code >> 8) & 0xFF);
    units += char16_t(code & 0xFF);
    return CString(kiv::Utf16ToUtf8(units));
}

}  // namespace

void SetNoteGlyphCache(CNoteGlyphCache* cache) { g_noteGlyphCache = cache; }
CNoteGlyphCache* GetNoteGlyphCache() { return g_noteGlyphCache; }

void FrameRectColor(CDC* dc, const RECT* r, COLORREF colour)
{
    CBrush brush(colour);
    CRect s = Shifted(dc, r);
    dc->FrameRect(&s, &brush);
}

void InvertRectAt(CDC* dc, const RECT* r)
{
    CRect s = Shifted(dc, r);
    dc->InvertRect(&s);
}

void DrawDragRectAt(CDC* dc, const RECT* r, SIZE size, const RECT* last, SIZE lastSize, CBrush* brush, CBrush* lastBrush)
{
    CRect a, b;
    if (r)
        a = Shifted(dc, r);
    if (last)
        b = Shifted(dc, last);
    // A null rectangle stays null, so the first call of a drag can pass no last rectangle.
    dc->DrawDragRect(r ? &a : nullptr, size, last ? &b : nullptr, lastSize, brush, lastBrush);
}

void TextOutColor(CDC* dc, int x, int y, const CString& text, COLORREF colour, int bkMode)
{
    COLORREF oldColour = dc->SetTextColor(colour);
    int oldMode = dc->SetBkMode(bkMode);
    const CPoint at = CPoint(x, y) + dc->GetDrawOffset();
    dc->TextOut(at.x, at.y, text);
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldColour);
}

void DrawLineStock(CDC* dc, int x1, int y1, int x2, int y2, int stockObject)
{
    CGdiObject* old = dc->SelectStockObject(stockObject);
    const CPoint offset = dc->GetDrawOffset();
    dc->MoveTo(x1 + offset.x, y1 + offset.y);
    dc->LineTo(x2 + offset.x, y2 + offset.y);
    if (auto* pen = dynamic_cast<CPen*>(old))
        dc->SelectObject(pen);
}

void DrawLineColor(CDC* dc, POINT p1, POINT p2, COLORREF colour)
{
    // Width 0 gives a line one pixel wide under any mapping. The pen is local, so the old one must
    // be selected again before the function returns.
    CPen pen(PS_SOLID, 0, colour);
    CPen* old = dc->SelectObject(&pen);
    const CPoint offset = dc->GetDrawOffset();
    dc->MoveTo(p1.x + offset.x, p1.y + offset.y);
    dc->LineTo(p2.x + offset.x, p2.y + offset.y);
    dc->SelectObject(old);
}

void DrawNoteGlyph(CDC* dc, int x, int y, UINT code, int bkMode)
{
    const int px = x + dc->GetDrawOffset().x, py = y + dc->GetDrawOffset().y;
    // The cache receives coordinates that already include the offset, and bkMode plays no part on
    // this path.
    if (!dc->IsPrinting() && g_noteGlyphCache) {
        g_noteGlyphCache->Draw(dc, px, py, code);
        return;
    }
    int oldMode = dc->SetBkMode(bkMode);
    // An empty rectangle is enough: DT_NOCLIP lets the text run past it, so only its corner
    // counts. DT_NOPREFIX keeps code 0x26, the ampersand, a drawn glyph instead of an underline
    // mark.
    CRect at(px, py, px, py);
    dc->DrawText(GlyphText(code), &at, DT_NOCLIP | DT_NOPREFIX | DT_SINGLELINE);
    dc->SetBkMode(oldMode);
}

void DrawCharAt(CDC* dc, int x, int y, UINT code, int bkMode)
{
    // A symbol font (the notation font) is addressed by its byte codes; other fonts take CP936.
    const CFont* font = dc->GetCurrentFont();
    const bool symbol = font && font->LogFont().lfCharSet == SYMBOL_CHARSET;
    int oldMode = dc->SetBkMode(bkMode);
    const CPoint at = CPoint(x, y) + dc->GetDrawOffset();
    dc->TextOut(at.x, at.y, symbol ? GlyphText(code) : CString(kiv::Cp936ToUtf8(CodeBytes(code))));
    dc->SetBkMode(oldMode);
}

void StretchTransparentBitmap(CDC* dc, const RECT* dest, CDC* imageDC, CBitmap* mask, const RECT* source)
{
    CRect d = Shifted(dc, dest);
    CRect s(*source);
    CDC maskDC;
    maskDC.CreateCompatibleDC(dc);
    CBitmap* old = maskDC.SelectObject(mask);
    // AND with the mask keeps the target where the mask is white and blackens it elsewhere. OR
    // then adds the image, whose transparent pixels must already be black, as MakeMaskBitmap
    // leaves them.
    dc->StretchBlt(d.left, d.top, d.Width(), d.Height(), &maskDC, s.left, s.top, s.Width(), s.Height(), SRCAND);
    dc->StretchBlt(d.left, d.top, d.Width(), d.Height(), imageDC, s.left, s.top, s.Width(), s.Height(), SRCPAINT);
    maskDC.SelectObject(old);
}

int InvertRectXor(CDC* dc, POINT origin, const RECT* r1, const RECT* r2)
{
    // Regions are in device coordinates, so the viewport origin is set to 0 while the region is
    // inverted.
    CPoint oldOrg = dc->SetViewportOrg(0, 0);
    CRect a(*r1), b(*r2);
    a.OffsetRect(-origin.x, -origin.y);
    b.OffsetRect(-origin.x, -origin.y);
    CRgn ra, rb, x;
    ra.CreateRectRgnIndirect(&a);
    rb.CreateRectRgnIndirect(&b);
    // CombineRgn needs an existing region as its destination, hence the empty one. For rectangles
    // 0 to 10 and 0 to 14 wide, equally high, only the strip from 10 to 14 is inverted; equal
    // rectangles invert nothing.
    x.CreateRectRgn(0, 0, 0, 0);
    int type = x.CombineRgn(&ra, &rb, RGN_XOR);
    dc->InvertRgn(&x);
    dc->SetViewportOrg(oldOrg);
    return type;
}

CGdiObject* GetStockGdiObject(int index) { return GetStockGdiObjectPtr(index); }

CSize GetCharExtent(CDC* dc, UINT ch, int* ascent, int* descent)
{
    int width = 0;
    dc->GetCharWidth(ch & 0xFF, ch & 0xFF, &width);
    TEXTMETRIC tm;
    dc->GetTextMetrics(&tm);
    if (ascent)
        *ascent = tm.tmAscent;
    if (descent)
        *descent = tm.tmDescent;
    return CSize(width, tm.tmAscent + tm.tmDescent);
}

void CreateFontByFace(CFont& font, const char* face, int pixelHeight, BYTE charSet)
{
    LOGFONT lf;
    // A negative height asks for the character height, without the internal leading that a
    // positive one would include.
    lf.lfHeight = -pixelHeight;
    lf.lfCharSet = charSet;
    std::strncpy(lf.lfFaceName, face ? face : "", sizeof lf.lfFaceName - 1);
    font.CreateFontIndirect(&lf);
}

void MakeMaskBitmap(CBitmap& bitmap, CBitmap& mask, COLORREF colour, int x, int y)
{
    CSize size = bitmap.GetSize();
    mask.CreateBitmap(size.cx, size.cy, 1, 1, nullptr);
    CDC image, maskDC;
    image.CreateCompatibleDC(nullptr);
    maskDC.CreateCompatibleDC(nullptr);
    CBitmap* oldImage = image.SelectObject(&bitmap);
    CBitmap* oldMask = maskDC.SelectObject(&mask);
    // Copying colour to monochrome turns pixels of the source's background colour white and all
    // others black, so this colour decides what becomes transparent.
    image.SetBkColor(colour != 0 ? colour : image.GetPixel(x, y));
    maskDC.BitBlt(0, 0, size.cx, size.cy, &image, 0, 0, SRCCOPY);
    // Going back from monochrome, black takes the text colour and white the background colour. The
    // AND therefore keeps opaque pixels and blackens transparent ones, and the mask has to be
    // complete before this step.
    image.SetTextColor(RGB(255, 255, 255));
    image.SetBkColor(RGB(0, 0, 0));
    image.BitBlt(0, 0, size.cx, size.cy, &maskDC, 0, 0, SRCAND);
    maskDC.SelectObject(oldMask);
    image.SelectObject(oldImage);
}

void DrawTransparentBitmap(CDC* dc, int x, int y, int width, int height, CDC* imageDC, CBitmap* mask, int sx, int sy)
{
    CDC maskDC;
    maskDC.CreateCompatibleDC(dc);
    CBitmap* old = maskDC.SelectObject(mask);
    // The same AND, then OR, as in the stretched version, but x and y are used as given.
    dc->BitBlt(x, y, width, height, &maskDC, sx, sy, SRCAND);
    dc->BitBlt(x, y, width, height, imageDC, sx, sy, SRCPAINT);
    maskDC.SelectObject(old);
}

CSize GetBitmapSize(const CBitmap& bitmap) { return bitmap.GetSize(); }

BOOL LoadBitmapResource(UINT id, CBitmap& bitmap) { return bitmap.LoadBitmap(id); }
