// Key signatures: where each accidental goes for a clef, the width, the plain and cached paths,
// what a damaged clef code or count does, and the stored record.
#include "CScale.h"

#include <gtest/gtest.h>

#include <vector>

#include "ArchiveHelpers.h"
#include "RecordingCanvas.h"

namespace {

using Glyph = RecordingCanvas::Glyph;

// With the recording canvas (height 488): staff space 48, half step 24; the top of the staff is
// y - 192; sharps sit from y - 192 + 44, flats from y - 192 + 40 - 2.
constexpr int kHalfStep = 24;
constexpr int kSharpBase = -192 + 44;
constexpr int kFlatBase = -192 + 40 - 2;

std::vector<Glyph> Expected(int glyph, int advance, int base, std::vector<int> rows, int x, int y)
{
    std::vector<Glyph> out;
    for (size_t i = 0; i < rows.size(); ++i)
        out.push_back({false, x + int(i) * advance, y + base + kHalfStep * rows[i], glyph});
    return out;
}

TEST(CScaleTest, NoAccidentalsDrawNothing)
{
    RecordingCanvas canvas;
    CScale scale;
    EXPECT_EQ(scale.Draw(canvas, 0, POINT{10, 10}, true), 0);
    EXPECT_TRUE(canvas.m_drawn.empty());
}

// Sharp width 20 advances 10; flat width 16 advances 8. The bass clef (3) and the alto clef
// (10) take the rows of 4 and 11: F sharp on the bass staff's fourth line (two half steps below
// the top line), B flat on its second line, F sharp in the alto staff's top space.
TEST(CScaleTest, AccidentalsGoOnTheRowsOfTheClef)
{
    struct Case { int accidentals, clef; int glyph, advance, base; std::vector<int> rows; };
    const Case cases[] = {
        {3, 0, 35, 10, kSharpBase, {0, 3, -1}},
        {7, 0, 35, 10, kSharpBase, {0, 3, -1, 2, 5, 1, 4}},
        {2, 3, 35, 10, kSharpBase, {2, 5}},
        {2, 4, 35, 10, kSharpBase, {2, 5}},
        {4, 7, 35, 10, kSharpBase, {4, 0, 3, -1}},
        {3, 10, 35, 10, kSharpBase, {1, 4, 0}},
        {3, 11, 35, 10, kSharpBase, {1, 4, 0}},
        {-2, 3, 34, 8, kFlatBase, {6, 3}},
        {-3, 9, 34, 8, kFlatBase, {2, -1, 3}},
        {-3, 10, 34, 8, kFlatBase, {5, 2, 6}},
        {-7, 12, 34, 8, kFlatBase, {3, 0, 4, 1, 5, 2, 6}},
        {-1, 13, 34, 8, kFlatBase, {4}},
    };
    for (const Case& c : cases) {
        RecordingCanvas canvas;
        CScale scale;
        scale.SetAccidentals(c.accidentals);
        int width = scale.Draw(canvas, c.clef, POINT{100, 500}, true);
        EXPECT_EQ(canvas.m_drawn, Expected(c.glyph, c.advance, c.base, c.rows, 100, 500))
            << c.accidentals << " on clef " << c.clef;
        EXPECT_EQ(width, (int(c.rows.size()) - 1) * c.advance + canvas.GetCharWidth(c.glyph));
    }
}

TEST(CScaleTest, WidthIsTheSameForEveryClef)
{
    RecordingCanvas canvas;
    CScale scale;
    scale.SetAccidentals(3);
    for (int clef = -2; clef < 16; ++clef)
        EXPECT_EQ(scale.GetWidth(canvas, clef), 2 * 10 + 20) << clef;
    EXPECT_EQ(scale.GetMaxWidth(canvas), 40);
    EXPECT_TRUE(canvas.m_drawn.empty());
    // A glyph one unit wide still advances (by at least nothing and never backwards).
    canvas.m_widths[35] = 1;
    EXPECT_EQ(scale.GetWidth(canvas, 0), 1);
}

TEST(CScaleTest, NaturalsTakeThePlacesOfTheAccidentals)
{
    RecordingCanvas canvas;
    CScale scale;
    scale.SetAccidentals(-2);
    scale.SetNaturals(true);
    // Natural width 14 advances 7, on the flat rows.
    EXPECT_EQ(scale.Draw(canvas, 0, POINT{0, 300}, true), 21);
    EXPECT_EQ(canvas.m_drawn, Expected(42, 7, kFlatBase, {4, 1}, 0, 300));
}

TEST(CScaleTest, PrintingOrThePlainFlagDrawsText)
{
    struct Case { bool printing, plain; };
    for (const Case& c : {Case{true, false}, Case{false, true}}) {
        RecordingCanvas canvas;
        canvas.m_bPrinting = c.printing;
        CScale scale;
        scale.SetAccidentals(2);
        scale.SetPlainDrawing(c.plain);
        scale.Draw(canvas, 0, POINT{0, 0}, true);
        ASSERT_EQ(canvas.m_drawn.size(), 2u);
        EXPECT_TRUE(canvas.m_drawn[0].plain && canvas.m_drawn[1].plain);
    }
}

// Clef codes and counts come from song files: neither may reach past the rows.
TEST(CScaleTest, DamagedClefCodesAndCountsStayWithinTheRows)
{
    RecordingCanvas canvas;
    CScale scale;
    scale.SetAccidentals(2);
    for (int clef : {-1, 14, 1000, -2147483647 - 1}) {
        EXPECT_EQ(scale.Draw(canvas, clef, POINT{0, 0}, true), 30) << clef;
        EXPECT_TRUE(canvas.m_drawn.empty()) << clef;
    }
    for (int accidentals : {12, -100, -2147483647 - 1}) {
        scale.SetAccidentals(accidentals);
        canvas.m_drawn.clear();
        scale.Draw(canvas, 5, POINT{0, 0}, true);
        EXPECT_EQ(canvas.m_drawn.size(), 7u) << accidentals;
    }
}

TEST(CScaleTest, RecordIsTheAccidentalCount)
{
    CScale scale;
    scale.SetAccidentals(-4);
    scale.SetMinor(true);
    EXPECT_EQ(StoreBytes(scale), RecordBuilder().I32(-4).Get());
    CScale back;
    EXPECT_EQ(LoadBytes(back, RecordBuilder().I32(6).Get()), 0u);
    EXPECT_EQ(back.GetAccidentals(), 6);
}

// A staff's own key keeps the record's one int32: the count raised by 256, so that every record
// written before (counts -7 to 7) reads as it did. A count no key has, marked or not, is a damaged
// record.
TEST(CScaleTest, AnOwnKeyIsMarkedInTheSameRecord)
{
    struct SCase {
        int accidentals;
        bool own;
        int stored;
    };
    const SCase cases[] = {{3, true, 259}, {-7, true, 249}, {0, true, 256}, {7, true, 263},
                           {-3, false, -3}, {0, false, 0}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.stored);
        CScale scale;
        scale.SetAccidentals(c.accidentals);
        scale.SetOwnKey(c.own);
        EXPECT_EQ(StoreBytes(scale), RecordBuilder().I32(c.stored).Get());
        CScale back;
        EXPECT_EQ(LoadBytes(back, RecordBuilder().I32(c.stored).Get()), 0u);
        EXPECT_EQ(back.GetAccidentals(), c.accidentals);
        EXPECT_EQ(back.IsOwnKey(), c.own);
    }
    for (int damaged : {8, -8, 248, 264, -256, 1000}) {
        CScale back;
        EXPECT_THROW(LoadBytes(back, RecordBuilder().I32(damaged).Get()), CArchiveException) << damaged;
    }
}

}  // namespace
