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
    // Renders the codes 0-255 of the font: from its outlines (just the ink, placed by the glyph's
    // origin), or by drawing each character into a white bitmap of its advance and the cell
    // height. A code without ink or without width gets an empty entry, which draws nothing.
    // From outlines, a code is rendered when it is first drawn, in a copy of the font taken here:
    // a score uses a few dozen of the codes, and each takes a glyph rendering.
    void Build(CDC* dc, CFont* font, bool fromOutlines);
    // Draws the entry of the code's low 8 bits with its cell's top-left corner at (x, y).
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
    // The entry in the colours, made on first use; null when the entry holds too many already.
    CBitmap* ColouredBitmap(Entry& entry, COLORREF text, COLORREF back) const;
    // The entry of the code, rendered from the outlines of the built font if it is not yet.
    Entry& BuiltEntry(UINT code) const;
    static void BuildFromOutline(CDC* dc, const TEXTMETRIC& tm, UINT code, Entry& entry);
    void BuildFromText(CDC* dc, const TEXTMETRIC& tm, UINT code, Entry& entry);

    mutable std::array<Entry, 256> m_entries;
    // What the entries not yet built are rendered from; invalid when they are empty.
    mutable CFont m_outlineFont;
    TEXTMETRIC m_outlineMetrics{};
};

// The cache of the score's glyphs on screen.
extern CGlyphBitmapCache g_noteGlyphCache;
