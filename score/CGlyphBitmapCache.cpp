/*
 * Renders the characters of a font into monochrome bitmaps and blits them to a device context.
 * Build picks or makes the set of images for a font and marks it as the latest; text sets are
 * filled at once, outline sets entry by entry as Draw asks for them. Draw finds the set by the
 * font selected into the target, gets the built entry, and for SRCAND on a target that is not
 * monochrome prefers a copy already in the current colours. When no such copy can be had or drawn,
 * it blits the monochrome image itself.
 */
#include "CGlyphBitmapCache.h"

#include "CDC.h"
#include "CFont.h"
#include "FontResources.h"
#include "NotationFont.h"

#include <cstring>
#include <tuple>
#include <vector>

CGlyphBitmapCache g_noteGlyphCache;

namespace {

// Outline images have rows padded to 32 bits, monochrome bitmaps rows padded to 16 bits.
int OutlineRowBytes(int width) { return (width + 31) / 32 * 4; }
// A width of 10 takes 4 bytes per outline row but 2 per bitmap row; a width of 17 takes 4 in both.
int BitmapRowBytes(int width) { return (width + 15) / 16 * 2; }

// Whether two descriptions make the same glyph images: all they hold but padding.
bool SameGlyphFont(const LOGFONT& a, const LOGFONT& b)
{
    auto fields = [](const LOGFONT& f) {
        return std::tie(f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight, f.lfItalic,
                        f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision, f.lfClipPrecision,
                        f.lfQuality, f.lfPitchAndFamily);
    };
    // strncmp stops at the terminator, so leftover bytes behind a shorter face name don't make two
    // equal fonts differ.
    return fields(a) == fields(b) && std::strncmp(a.lfFaceName, b.lfFaceName, sizeof a.lfFaceName) == 0;
}

}  // namespace

void CGlyphBitmapCache::Build(CDC* dc, CFont* font, bool fromOutlines)
{
    const LOGFONT& key = font->LogFont();
    for (const auto& glyphs : m_fonts)
        if (glyphs->fromOutlines == fromOutlines && SameGlyphFont(glyphs->key, key)) {
            // A set found again still becomes the latest, because GlyphsFor falls back on it and
            // searches only sets made the same way.
            m_latest = glyphs.get();
            return;
        }
    auto glyphs = std::make_unique<Glyphs>();
    glyphs->key = key;
    glyphs->fromOutlines = fromOutlines;
    CFont* previous = dc->SelectObject(font);
    TEXTMETRIC tm;
    dc->GetTextMetrics(&tm);
    // Kept because an outline entry rendered later needs the ascent, when this context is no
    // longer at hand.
    glyphs->metrics = tm;
    if (!fromOutlines)
        for (UINT code = 0; code < glyphs->entries.size(); ++code) {
            // Text images need the caller's context, so all codes are drawn now; marking them
            // built keeps BuiltEntry from touching them.
            BuildFromText(dc, tm, code, glyphs->entries[code]);
            glyphs->entries[code].built = true;
        }
    dc->SelectObject(previous);
    m_latest = glyphs.get();
    // Moving the pointer leaves the Glyphs object where it is, so m_latest stays valid, also when
    // the vector grows.
    m_fonts.push_back(std::move(glyphs));
}

CGlyphBitmapCache::Glyphs* CGlyphBitmapCache::GlyphsFor(const CDC* dc) const
{
    const CFont* font = dc->GetCurrentFont();
    // The usual case ends here without a search; before the first Build this returns null and Draw
    // does nothing.
    if (!font || !m_latest || SameGlyphFont(m_latest->key, font->LogFont()))
        return m_latest;
    for (const auto& glyphs : m_fonts)
        if (glyphs->fromOutlines == m_latest->fromOutlines && SameGlyphFont(glyphs->key, font->LogFont()))
            return glyphs.get();
    return m_latest;
}

CGlyphBitmapCache::Entry& CGlyphBitmapCache::BuiltEntry(Glyphs& glyphs, UINT code)
{
    Entry& entry = glyphs.entries[code & 0xFF];
    if (entry.built)
        return entry;
    // Set before rendering, so a code without ink or one whose rendering fails is tried once and
    // not again at each draw.
    entry.built = true;
    CFont font;
    if (!glyphs.fromOutlines || !font.CreateFontIndirect(&glyphs.key))
        return entry;
    // An outline's rendering depends on the font alone, not on the context drawn into.
    CDC memory;
    memory.CreateCompatibleDC(nullptr);
    CFont* previous = memory.SelectObject(&font);
    BuildFromOutline(&memory, glyphs.metrics, code & 0xFF, entry);
    // The local font has to leave the context before it is destroyed at the end of this method.
    memory.SelectObject(previous);
    memory.DeleteDC();
    return entry;
}

void CGlyphBitmapCache::BuildFromOutline(CDC* dc, const TEXTMETRIC& tm, UINT code, Entry& entry)
{
    // A FIXED lists its fraction before its whole part, so {0, 1} is 1.0 and the glyph is neither
    // scaled nor turned.
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS gm;
    // Without a buffer the call only returns the size needed, which is 0 for a glyph without ink,
    // such as a space.
    const DWORD size = GetGlyphOutlineA(dc, code, GGO_BITMAP, &gm, 0, nullptr, &identity);
    if (size == 0 || size == GDI_ERROR)
        return;
    std::vector<BYTE> outline(size);
    if (GetGlyphOutlineA(dc, code, GGO_BITMAP, &gm, size, outline.data(), &identity) == GDI_ERROR)
        return;
    const int width = int(gm.gmBlackBoxX);
    const int height = int(gm.gmBlackBoxY);
    const int from = OutlineRowBytes(width);
    const int to = BitmapRowBytes(width);
    std::vector<BYTE> bits(size_t(to) * size_t(height));
    // Outline bits are 1 for ink, so each byte is inverted to make ink 0. The bitmap row is never
    // longer than the outline row, so only the padding at the row's end is dropped.
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < to; ++i)
            bits[size_t(y * to + i)] = BYTE(~outline[size_t(y * from + i)]);
    entry.bitmap = std::make_unique<CBitmap>();
    entry.bitmap->CreateBitmap(width, height, 1, 1, bits.data());
    entry.xOffset = gm.gmptGlyphOrigin.x;
    // The origin is measured up from the baseline, the offset down from the cell's top: an ascent
    // of 30 and an origin of 22 give 8.
    entry.yOffset = tm.tmAscent - gm.gmptGlyphOrigin.y;
    entry.width = width;
    entry.height = height;
}

void CGlyphBitmapCache::BuildFromText(CDC* dc, const TEXTMETRIC& tm, UINT code, Entry& entry)
{
    int width = 0;
    dc->GetCharWidth(code, code, &width);
    if (width == 0)
        return;
    const int height = tm.tmAscent + tm.tmDescent;
    // All bits 1 is plain background; the black text drawn below then clears the ink bits.
    const std::vector<BYTE> white(size_t(BitmapRowBytes(width)) * size_t(height), 0xFF);
    entry.bitmap = std::make_unique<CBitmap>();
    entry.bitmap->CreateBitmap(width, height, 1, 1, white.data());
    entry.width = width;
    entry.height = height;

    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap* previousBitmap = memory.SelectObject(entry.bitmap.get());
    CFont* previousFont = memory.SelectObject(dc->GetCurrentFont());
    memory.SetTextColor(RGB(0, 0, 0));
    memory.SetBkMode(TRANSPARENT);
    memory.TextOut(0, 0, NotationChar(code));
    memory.SelectObject(previousFont);
    memory.SelectObject(previousBitmap);
    memory.DeleteDC();
}

CBitmap* CGlyphBitmapCache::ColouredBitmap(Entry& entry, COLORREF text, COLORREF back)
{
    for (Coloured& c : entry.coloured)
        if (c.text == text && c.back == back)
            return c.bitmap.get();
    constexpr size_t kMostColours = 8;
    // A full entry makes no more copies; the null sends Draw to the monochrome blit, which needs
    // no stored copy.
    if (entry.coloured.size() >= kMostColours)
        return nullptr;
    Coloured c;
    c.text = text;
    c.back = back;
    c.bitmap = std::make_unique<CBitmap>();
    if (!c.bitmap->CreateCompatibleBitmap(nullptr, entry.width, entry.height))
        return nullptr;
    CDC colour;
    colour.CreateCompatibleDC(nullptr);
    CBitmap* previousColour = colour.SelectObject(c.bitmap.get());
    // Monochrome into colour: black becomes the text colour, white the background.
    colour.SetTextColor(text);
    colour.SetBkColor(back);
    CDC mono;
    mono.CreateCompatibleDC(nullptr);
    CBitmap* previousMono = mono.SelectObject(entry.bitmap.get());
    colour.BitBlt(0, 0, entry.width, entry.height, &mono, 0, 0, SRCCOPY);
    mono.SelectObject(previousMono);
    mono.DeleteDC();
    colour.SelectObject(previousColour);
    colour.DeleteDC();
    // The bitmap lives on the heap, so pointers returned earlier survive the vector's growth.
    entry.coloured.push_back(std::move(c));
    return entry.coloured.back().bitmap.get();
}

void CGlyphBitmapCache::Draw(CDC* dc, int x, int y, UINT code, DWORD rop) const
{
    Glyphs* glyphs = GlyphsFor(dc);
    if (!glyphs)
        return;
    Entry& entry = BuiltEntry(*glyphs, code);
    if (!entry.bitmap)
        return;
    const CBitmap* target = dc->GetCurrentBitmap();
    if (rop == SRCAND && !(target && target->IsMonochrome()))
        if (CBitmap* coloured = ColouredBitmap(entry, dc->GetTextColor(), dc->GetBkColor()))
            if (dc->DrawBitmap(x + entry.xOffset, y + entry.yOffset, *coloured, rop))
                return;
    // Here the blit itself turns the monochrome image into the target's own text and background
    // colours.
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap* previous = memory.SelectObject(entry.bitmap.get());
    dc->BitBlt(x + entry.xOffset, y + entry.yOffset, entry.width, entry.height, &memory, 0, 0, rop);
    memory.SelectObject(previous);
    memory.DeleteDC();
}
