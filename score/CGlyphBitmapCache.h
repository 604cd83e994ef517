#pragma once
// Glyph images of the notation font, one entry per character code, drawn with a raster
// operation: ink is 0 and background 1, so SRCAND puts the glyph in the text colour on any
// background. User-interface thread.
#include "CBitmap.h"
#include "CFont.h"
#include "DrawHelpers.h"
#include "WinUi.h"

#include <array>
#include <memory>
#include <vector>

class CDC;

class CGlyphBitmapCache : public CNoteGlyphCache {
public:
    // Makes the font's codes 0-255 the ones drawn: from its outlines (just the ink, placed by the
    // glyph's origin), or by drawing each character into a white bitmap of its advance and the
    // cell height. A code without ink or without width gets an empty entry, which draws nothing.
    // From outlines, a code is rendered when it is first drawn, in the font described as here:
    // a score uses a few dozen of the codes, and each takes a glyph rendering.
    // The images of every font built for are kept: the windows at their zooms share the cache,
    // and a window opened again or a zoom back renders nothing for a size already drawn.
    void Build(CDC* dc, CFont* font, bool fromOutlines);
    // Draws the entry of the code's low 8 bits with its cell's top-left corner at (x, y), in the
    // images of the font selected into dc when the cache was built for it, else in those of the
    // font built for last.
    void Draw(CDC* dc, int x, int y, UINT code, DWORD rop) const;
    // The shell's glyph drawing (DrawNoteGlyph) goes through here, with AND.
    void Draw(CDC* dc, int x, int y, UINT code) override { Draw(dc, x, y, code, SRCAND); }

private:
    // The glyph already in a text and background colour: a score draws thousands of glyphs a
    // paint in a handful of colours, and each then is a plain blit.
    struct Coloured {
        COLORREF text = 0;
        COLORREF back = 0;
        std::unique_ptr<CBitmap> bitmap;
    };
    struct Entry {
        bool built = false;
        std::unique_ptr<CBitmap> bitmap;
        int xOffset = 0;
        int yOffset = 0;
        int width = 0;
        int height = 0;
        std::vector<Coloured> coloured;
    };
    // The images of one font, as one build made them. From outlines, the entries not yet built
    // are rendered from a font made anew from the description: a font kept here would outlive
    // Qt's font engines at the program's end, where freeing it fails.
    struct Glyphs {
        LOGFONT key;
        bool fromOutlines = false;
        std::array<Entry, 256> entries;
        TEXTMETRIC metrics{};
    };
    // The entry in the colours, made on first use; null when the entry holds too many already.
    static CBitmap* ColouredBitmap(Entry& entry, COLORREF text, COLORREF back);
    // The images for the font selected into dc, or those of the latest build.
    Glyphs* GlyphsFor(const CDC* dc) const;
    // The entry of the code, rendered from the outlines of the glyphs' font if it is not yet.
    static Entry& BuiltEntry(Glyphs& glyphs, UINT code);
    static void BuildFromOutline(CDC* dc, const TEXTMETRIC& tm, UINT code, Entry& entry);
    static void BuildFromText(CDC* dc, const TEXTMETRIC& tm, UINT code, Entry& entry);

    std::vector<std::unique_ptr<Glyphs>> m_fonts;
    Glyphs* m_latest = nullptr;
};

// The cache of the score's glyphs on screen.
extern CGlyphBitmapCache g_noteGlyphCache;
