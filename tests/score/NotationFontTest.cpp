// The notation font objects and the process-wide tables measured from the font or fixed for it.
#include "CFont.h"
#include "CGlyphBitmapCache.h"
#include "NotationCanvas.h"
#include "NotationFont.h"

#include <cmath>
#include <cstring>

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
        EXPECT_EQ(g_restMetricsB[15].first, height);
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

TEST_F(NotationFont, RestMetricsDescribeTheRestGlyphs)
{
    // Drawn at one pixel a score unit, each plain rest's ink fills the box of its row's metrics:
    // left at B.first, top B.second above the baseline, A.first wide and A.second high. The
    // triplet rows 6, 9 and 12 draw the plain unit's rest but keep their own rows' values.
    NotationCanvas canvas(200, 300);
    CFont font;
    CreateNotationFont(font, 244);
    canvas.Dc().SelectObject(&font);
    MeasureNotationFont(&canvas.Dc());
    CGlyphBitmapCache cache;
    cache.Build(&canvas.Dc(), &font, true);
    const int x = 40, y = 20, baseline = y + g_notationTextMetrics.tmAscent;
    for (int row : {0, 1, 2, 3, 4, 5, 7, 8, 10, 11, 13, 14}) {
        SCOPED_TRACE(row);
        canvas.Clear();
        cache.Draw(&canvas.Dc(), x, y, NoteGlyphTable[row].first + 8, SRCAND);
        const CRect ink = canvas.InkBox();
        const RestMetricPair a = g_restMetricsA[row], b = g_restMetricsB[row];
        const double tolerance = row == 1 || row == 2 ? 3 : 1.5;  // the half rest sits on the line
        EXPECT_NEAR(ink.left, x + b.first, 1.5);
        EXPECT_NEAR(ink.Width(), a.first, 2);
        EXPECT_NEAR(ink.top, baseline - b.second, tolerance);
        EXPECT_NEAR(ink.Height(), a.second, 2);
    }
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
