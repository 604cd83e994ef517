// Clefs: the glyph and the vertical shift of each clef code, the plain and cached drawing paths,
// and the stored record.
#include "CMusicKey.h"

#include <gtest/gtest.h>

#include "ArchiveHelpers.h"
#include "RecordingCanvas.h"

namespace {

TEST(CMusicKeyTest, GlyphAndShiftOfEveryClefCode)
{
    // Font height 488: code 9 goes 96 down, code 12 48 up.
    struct Case { int code, glyph, dy; };
    // The rows sit on both sides of each change of glyph: 2 and 3, 8 and 9, 12 and 13, then 14.
    // Codes such as -1 and 1000 fall back to 0x26 without a shift.
    const Case cases[] = {
        {-1, 0x26, 0}, {0, 0x26, 0},  {2, 0x26, 0},  {3, 0x27, 0},  {8, 0x27, 0},
        {9, 0x25, 96}, {10, 0x25, 0}, {11, 0x25, 0}, {12, 0x25, -48}, {13, 0x24, 0},
        {14, 0x26, 0}, {1000, 0x26, 0},
    };
    for (const Case& c : cases) {
        RecordingCanvas canvas;
        CMusicKey clef(c.code);
        clef.Draw(canvas, POINT{100, 200});
        ASSERT_EQ(canvas.m_drawn.size(), 1u) << c.code;
        // The shift is added to y, which grows downwards: drawn at 200, code 9 lands at 296 and
        // code 12 at 152. The false says that the cached path was taken.
        EXPECT_EQ(canvas.m_drawn[0], (RecordingCanvas::Glyph{false, 100, 200 + c.dy, c.glyph})) << c.code;
        EXPECT_EQ(clef.GetGlyphWidth(canvas), canvas.GetCharWidth(c.glyph)) << c.code;
    }
}

TEST(CMusicKeyTest, PrintingOrThePlainFlagDrawsText)
{
    struct Case { bool printing; int plain; bool text; };
    // Either condition is enough for the plain path; the cached one needs both to be off.
    const Case cases[] = {{false, 0, false}, {true, 0, true}, {false, 1, true}, {true, 1, true}};
    for (const Case& c : cases) {
        RecordingCanvas canvas;
        canvas.m_bPrinting = c.printing;
        CMusicKey clef;
        EXPECT_EQ(clef.GetCode(), 7);
        clef.SetPlainDrawing(c.plain);
        clef.Draw(canvas, POINT{0, 0});
        ASSERT_EQ(canvas.m_drawn.size(), 1u);
        EXPECT_EQ(canvas.m_drawn[0].plain, c.text) << c.printing << " " << c.plain;
        // Both paths must pick the same glyph, here 0x27 for the default code 7.
        EXPECT_EQ(canvas.m_drawn[0].code, 0x27);
    }
}

TEST(CMusicKeyTest, RecordIsTheClefCode)
{
    CMusicKey clef(11);
    EXPECT_EQ(StoreBytes(clef), RecordBuilder().I32(11).Get());
    CMusicKey back;
    // Loads over the default 7, so reading back -1 shows that the stored code replaced it
    // unchanged.
    EXPECT_EQ(LoadBytes(back, RecordBuilder().I32(-1).Get()), 0u);
    EXPECT_EQ(back.GetCode(), -1);
}

}  // namespace
