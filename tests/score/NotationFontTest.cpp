// The notation font objects and the process-wide tables measured from the font or fixed for it.
#include "CFont.h"
#include "CGlyphBitmapCache.h"
#include "NotationCanvas.h"
#include "NotationFont.h"
#include "NotationGlyphs.h"

#include <cmath>
#include <optional>
#include <cstring>

void PrintTo(const SGlyphInk& ink, std::ostream* out) { *out << ink.left << ".." << ink.right << " x " << ink.bottom << ".." << ink.top; }

namespace {

using NotationFont = NotationFontTest;

TEST_F(NotationFont, CreatesTheFaceAtACellHeight)
{
    CFont font;
    CreateNotationFont(font, 61);
    CreateNotationFont(font, 86);  // replaces the old font
    LOGFONT expected;
    expected.lfHeight = 86;
    std::strcpy(expected.lfFaceName, "Kivlune");
    expected.lfCharSet = SYMBOL_CHARSET;
    expected.lfOutPrecision = 7;  // TrueType only
    expected.lfQuality = 2;       // proof
    EXPECT_TRUE(font.IsValid());
    EXPECT_EQ(std::memcmp(&font.LogFont(), &expected, sizeof expected), 0);
}

TEST_F(NotationFont, MeasuredCellIsTheRequestedHeight)
{
    // The score's zoom heights, the heights they grow to so that the staff is a multiple of 8
    // pixels, and one pixel a score unit.
    for (int height : {44, 61, 66, 86, 108, 122, 128, 148, 244}) {
        SCOPED_TRACE(height);
        NotationCanvas canvas(4, 4);
        CFont font;
        CreateNotationFont(font, height);
        canvas.Dc().SelectObject(&font);
        MeasureNotationFont(&canvas.Dc());
        EXPECT_EQ(g_notationTextMetrics.tmAscent + g_notationTextMetrics.tmDescent, height);
        EXPECT_NEAR(g_notationTextMetrics.tmAscent, height * 136.0 / 244, 1);
        // Widths in score units scaled to the cell: notes 72, the staff glyph 96, none for a
        // code without a glyph.
        EXPECT_NEAR(g_notationCharWidths[0x41], height * 72.0 / 244, 1);
        EXPECT_NEAR(g_notationCharWidths[0x4B], height * 72.0 / 244, 1);
        EXPECT_NEAR(g_notationCharWidths[0x40], height * 96.0 / 244, 1);
        EXPECT_EQ(g_notationCharWidths[0x48], 0);
        EXPECT_EQ(g_notationCharWidths[0x00], 0);
    }
}

TEST_F(NotationFont, TheGlyphTableIsTheShippedFontsAndThatFontsInkAsDrawn)
{
    // Read at any size, the table is the one the layout uses without a font, so that the
    // recording tests lay out as the font draws.
    for (int height : {44, 61, 86, 244}) {
        SCOPED_TRACE(height);
        NotationCanvas canvas(4, 4);
        CFont font;
        CreateNotationFont(font, height);
        canvas.Dc().SelectObject(&font);
        const std::optional<SNotationGlyphs> read = ReadNotationGlyphs(&canvas.Dc());
        ASSERT_TRUE(read.has_value());
        SNotationGlyphs shipped, found = *read;
        const std::vector<SGlyphInkSlot> expected = GlyphInkSlots(shipped), got = GlyphInkSlots(found);
        for (size_t i = 0; i < expected.size(); ++i) {
            const SGlyphInk& a = *expected[i].ink;
            const SGlyphInk& b = *got[i].ink;
            EXPECT_EQ(a, b) << "glyph " << expected[i].code;
        }
        EXPECT_EQ(found.staffHeight, shipped.staffHeight);
        EXPECT_EQ(found.noteAdvance, shipped.noteAdvance);
        EXPECT_EQ(found.stemLength, shipped.stemLength);
        EXPECT_TRUE(found == shipped);
    }
    // Drawn at one pixel a unit, each glyph's ink fills the box the table gives it, its
    // baseline at the cell's ascent.
    NotationCanvas canvas(400, 300);
    CFont font;
    CreateNotationFont(font, 244);
    canvas.Dc().SelectObject(&font);
    MeasureNotationFont(&canvas.Dc());
    CGlyphBitmapCache cache;
    cache.Build(&canvas.Dc(), &font, true);
    const int x = 100, y = 20, baseline = y + g_notationTextMetrics.tmAscent;
    SNotationGlyphs table = NotationGlyphs();
    for (const auto& [code, ink] : GlyphInkSlots(table)) {
        SCOPED_TRACE(code);
        canvas.Clear();
        cache.Draw(&canvas.Dc(), x, y, code, SRCAND);
        const CRect drawn = canvas.InkBox();
        EXPECT_NEAR(drawn.left, x + ink->left, 1.5);
        EXPECT_NEAR(drawn.right, x + ink->right, 1.5);
        EXPECT_NEAR(drawn.top, baseline - ink->top, 1.5);
        EXPECT_NEAR(drawn.bottom, baseline - ink->bottom, 1.5);
    }
}

TEST_F(NotationFont, AFaceNotInstalledReadsNoTableAndTheTableInUseStays)
{
    // The face that would stand in for it has glyphs of its own: its figures would move every
    // symbol's ink.
    NotationCanvas canvas(4, 4);
    LOGFONT lf;
    lf.lfHeight = 86;
    std::strcpy(lf.lfFaceName, "NoSuchNotationFace");
    CFont font;
    font.CreateFontIndirect(&lf);
    canvas.Dc().SelectObject(&font);
    EXPECT_FALSE(ReadNotationGlyphs(&canvas.Dc()).has_value());
    const SNotationGlyphs before = NotationGlyphs();
    MeasureNotationFont(&canvas.Dc());
    EXPECT_TRUE(NotationGlyphs() == before);
    EXPECT_FALSE(ReadNotationGlyphs(nullptr).has_value());
}

TEST_F(NotationFont, NoteGlyphTableNamesNoteAndStemGlyphs)
{
    NotationCanvas canvas(4, 4);
    CFont font;
    CreateNotationFont(font, 61);
    canvas.Dc().SelectObject(&font);
    MeasureNotationFont(&canvas.Dc());
    for (int row = 0; row < 15; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(NoteGlyphTable[row].row, row);
        EXPECT_GT(g_notationCharWidths[NoteGlyphTable[row].first], 0);
        EXPECT_GT(g_notationCharWidths[NoteGlyphTable[row].second], 0);
    }
    // Families by value: whole, half, quarter (with its triplet), eighth, 16th, 32nd, 64th.
    const BYTE families[15] = {0x41, 0x42, 0x42, 0x43, 0x43, 0x44, 0x43, 0x44,
                               0x45, 0x44, 0x45, 0x46, 0x45, 0x46, 0x47};
    for (int row = 0; row < 15; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(NoteGlyphTable[row].first, families[row]);
        // The stem glyph belongs to the same family: 0xA3 for half and quarter, then one more
        // flag a code; the whole note has none.
        const BYTE stem = NoteGlyphTable[row].second;
        EXPECT_EQ(stem, families[row] == 0x41 ? 0x20 : std::max(0xA3, families[row] - 0x43 + 0xA3));
    }
}

TEST_F(NotationFont, GlyphCodesAreTheCharactersOfTheirLowByte)
{
    EXPECT_EQ(NotationChar(0x41), CString("A"));
    EXPECT_EQ(NotationChar(0x8A), CString("\xC2\x8A"));
    EXPECT_EQ(NotationChar(0xE1), CString("\xC3\xA1"));
    EXPECT_EQ(NotationChar(0x141), NotationChar(0x41));
}

} // namespace
