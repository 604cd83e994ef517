// Clefs and key signatures of the model drawn with the notation font through the device-context
// canvas: each accidental's ink sits on the staff line or space of its note.
#include "CDCGlyphCanvas.h"
#include "CFont.h"
#include "CGlyphBitmapCache.h"
#include "CScale.h"
#include "DrawHelpers.h"
#include "NotationCanvas.h"
#include "NotationFont.h"

namespace {

using DCGlyphCanvas = NotationFontTest;

// One pixel a score unit: the cell is 244 high, the staff's bottom line 136 below its top and
// the lines 24 apart, so a note's staff step is 12.
struct StaffAt {
    explicit StaffAt(int width = 400) : canvas(width, 300)
    {
        CreateNotationFont(font, 244);
        canvas.Dc().SelectObject(&font);
        canvas.Dc().SetTextColor(RGB(0, 0, 0));
        MeasureNotationFont(&canvas.Dc());
        cache.Build(&canvas.Dc(), &font, true);
        SetNoteGlyphCache(&cache);
    }
    ~StaffAt() { SetNoteGlyphCache(nullptr); }

    // Where a key signature's first accidental stands: the vertical centre of a sharp's ink, or
    // the centre of a flat's bowl (half a staff space above the ink's bottom).
    int FirstAccidentalY(bool flat)
    {
        const CRect ink = canvas.InkBox();
        const int right = ink.left + 10;  // the first glyph alone: the next starts half a glyph on
        int top = -1, bottom = -1;
        for (int y = 0; y < 300; ++y)
            for (int x = ink.left; x < right; ++x)
                if (canvas.IsInk(x, y)) {
                    if (top < 0)
                        top = y;
                    bottom = y;
                }
        if (top < 0)
            return -1;
        return flat ? bottom - 12 : (top + bottom) / 2;
    }

    NotationCanvas canvas;
    CFont font;
    CGlyphBitmapCache cache;
};

TEST_F(DCGlyphCanvas, KeySignaturesSitOnTheirNotesForTheClef)
{
    constexpr int kTop = 20;
    constexpr int kBottomLine = kTop + 136;
    struct Case {
        const char* name;
        int clef;          // 0 treble, 4 bass
        int accidentals;
        int firstStep;     // the first accidental's staff step above the bottom line
    };
    const Case cases[] = {
        {"treble G major: F# on the top line", 0, 1, 8},
        {"treble F major: Bb on the middle line", 0, -1, 4},
        {"bass G major: F# on the fourth line", 4, 1, 6},
        {"bass F major: Bb on the second line", 4, -1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StaffAt staff;
        CScale scale;
        scale.SetAccidentals(c.accidentals);
        CDCGlyphCanvas canvas(&staff.canvas.Dc());
        const int width = scale.Draw(canvas, c.clef, POINT{10, kTop}, true);
        ASSERT_GT(width, 0);
        EXPECT_NEAR(staff.FirstAccidentalY(c.accidentals < 0), kBottomLine - 12 * c.firstStep, 4);
    }
}

TEST_F(DCGlyphCanvas, DrawsAtTheGlobalOffset)
{
    StaffAt staff;
    CScale scale;
    scale.SetAccidentals(2);
    CDCGlyphCanvas canvas(&staff.canvas.Dc());
    scale.Draw(canvas, 0, POINT{10, 20}, true);
    const CRect plain = staff.canvas.InkBox();

    staff.canvas.Clear();
    {
        CDrawOffsetScope offset(&staff.canvas.Dc(), CPoint(30, 7));
        scale.Draw(canvas, 0, POINT{10, 20}, true);
    }
    const CRect moved = staff.canvas.InkBox();
    EXPECT_EQ(moved.left, plain.left + 30);
    EXPECT_EQ(moved.top, plain.top + 7);
    EXPECT_EQ(moved.Width(), plain.Width());
}

}  // namespace

