// Measure positions on the program's beat map: conversion both ways, carry and borrow between the
// fields, the 1..999 measure limits, clamping to the song's end, and the text form.
#include "CMBT.h"

#include <gtest/gtest.h>

#include <vector>

#include "CBeatMap.h"
#include "CMBTOwner.h"

namespace {

// A minimal owner whose end tick each test sets directly. The end is exclusive: with 3840, the
// last position inside the song is 3839.
struct Song : CMBTOwner {
    int end = 0;
    int GetEndTick() const override { return end; }
};

// The beat map is shared by the whole program, so it is reset on both sides of each test.
// Otherwise a 6/8 change inserted here would alter the measure arithmetic of later tests.
class CMBTTest : public ::testing::Test {
protected:
    void SetUp() override { CBeatMap::GetGlobal()->Reset(); }
    void TearDown() override { CBeatMap::GetGlobal()->Reset(); }

    static std::vector<int> Fields(const CMBT& p) { return {p.m_nMeasure, p.m_nBeat, p.m_nTick}; }

    Song m_song;
};

TEST_F(CMBTTest, FromAbsoluteTicksAndBack)
{
    struct Case { int tick; const char* text; int back; };
    // Measures and beats count from 1, ticks from 0: 2399 is 1920 + 479, the last tick of beat 1
    // in measure 2. A negative tick is raised to 0, which is why -5 does not convert back to
    // itself.
    const Case cases[] = {{1920, "002.01.000", 1920}, {2399, "002.01.479", 2399}, {-5, "001.01.000", 0},
                          {0, "001.01.000", 0}, {1919, "001.04.479", 1919}};
    for (const Case& c : cases) {
        CMBT pos(&m_song, c.tick);
        EXPECT_STREQ(pos.Format(), c.text) << c.tick;
        EXPECT_EQ(pos.GetTick(), c.back) << c.tick;
    }
    EXPECT_STREQ(CMBT(&m_song).Format(), "001.01.000");
    EXPECT_STREQ(CMBT(&m_song, 5, 3, 7).Format(), "005.03.007");
    EXPECT_STREQ(CMBT(&m_song, 12, 3, 479).Format(), "012.03.479");
}

TEST_F(CMBTTest, MeasureBoundsAndLimitsFollowTheSignature)
{
    CBeatMap::GetGlobal()->InsertBeat(3840, 6, 8);  // 6/8 from measure 3
    CMBT fourFour(&m_song, 3, 1, 0);
    EXPECT_EQ(fourFour.GetMeasureStartTick(), 3840);
    CMBT inFourFour(&m_song, 2, 2, 0);
    EXPECT_EQ(inFourFour.GetMeasureStartTick(), 1920);
    EXPECT_EQ(inFourFour.GetMeasureLength(), 1920);
    EXPECT_EQ(inFourFour.GetMeasureEndTick(), 3839);
    EXPECT_EQ(inFourFour.GetMaxBeat(), 4);
    EXPECT_EQ(inFourFour.GetMaxTick(), 479);
    CMBT inSixEight(&m_song, 4, 6, 239);
    // Measure 3 adds 1440 ticks, and beat 6 tick 239 is 5 * 240 + 239 = 1439 into measure 4, which
    // gives 6719.
    EXPECT_EQ(inSixEight.GetTick(), 3840 + 1440 + 1439);
    EXPECT_EQ(inSixEight.GetMeasureLength(), 1440);
    EXPECT_EQ(inSixEight.GetMaxBeat(), 6);
    EXPECT_EQ(inSixEight.GetMaxTick(), 239);
    EXPECT_EQ(inSixEight.GetMinBeat(), 1);
    EXPECT_EQ(inSixEight.GetMinTick(), 0);
    EXPECT_EQ(inSixEight.GetMinMeasure(), 1);
    EXPECT_EQ(inSixEight.GetMaxMeasure(), 999);
    EXPECT_EQ(CMBT(&m_song, 3, 1, 0).GetMeasureEndTick(), 3840 + 1439);
}

TEST_F(CMBTTest, GetMeasureEndTickOnFourFour)
{
    EXPECT_EQ(CMBT(&m_song, 3, 1, 0).GetMeasureEndTick(), 5759);
}

// Field 0 is the measure, 1 the beat and 2 the tick. The changed value is a bit mask in the same
// order, with 1, 2 and 4. It reflects the final values: a tick that carries and ends at 0 again,
// where it began, is not flagged.
struct AddCase {
    std::vector<int> from;
    int field, delta;
    std::vector<int> to;
    int changed;
};

void CheckAdds(const std::vector<AddCase>& cases, const CMBTOwner* song)
{
    for (const AddCase& c : cases) {
        CMBT pos(song, c.from[0], c.from[1], c.from[2]);
        int changed = pos.Add(c.field, c.delta);
        std::vector<int> got{pos.m_nMeasure, pos.m_nBeat, pos.m_nTick};
        EXPECT_EQ(got, c.to) << c.from[0] << "." << c.from[1] << "." << c.from[2] << " field "
                             << c.field << " delta " << c.delta;
        EXPECT_EQ(changed, c.changed) << c.from[0] << "." << c.from[1] << "." << c.from[2]
                                      << " field " << c.field << " delta " << c.delta;
    }
}

TEST_F(CMBTTest, AddCarriesAndBorrowsOnceAndKeepsMeasuresWithinLimits)
{
    // A step past the top of a field moves the next field by one and sets the lower one to its
    // minimum, whatever the size of the step: 600 ticks from 1.1.0 give 1.2.0, not 1.2.120. A
    // measure step beyond 999 stops at the last tick of measure 999.
    CheckAdds({
                  {{1, 4, 479}, 2, 1, {2, 1, 0}, 7},
                  {{1, 1, 0}, 2, -1, {1, 1, 0}, 0},      // nothing below tick 0
                  {{1, 1, 0}, 0, -1, {1, 1, 0}, 0},
                  {{1, 1, 0}, 2, 600, {1, 2, 0}, 2},     // one carry, the rest dropped
                  {{1, 1, 0}, 2, 100, {1, 1, 100}, 4},
                  {{2, 1, 0}, 2, -1, {1, 4, 479}, 7},
                  {{2, 1, 0}, 1, -1, {1, 4, 0}, 3},
                  {{1, 3, 5}, 0, -1, {1, 3, 5}, 0},      // measure 0 is not there
                  {{997, 2, 100}, 0, 5, {999, 4, 479}, 7},
                  {{999, 4, 479}, 2, 1, {999, 4, 479}, 0},
                  {{998, 4, 0}, 1, 1, {999, 1, 0}, 3},
                  {{5, 2, 7}, 1, 1, {5, 3, 7}, 2},
                  {{5, 2, 7}, 2, 2147483647, {5, 3, 0}, 6},  // no overflow
              },
              &m_song);
}

// Across a signature change a carry and a borrow use the signature of the measure they land in.
TEST_F(CMBTTest, CarryAndBorrowAcrossASignatureChange)
{
    CBeatMap::GetGlobal()->InsertBeat(3840, 6, 8);  // 4/4 measures 1-2, 6/8 from measure 3
    // Going back from 3.1.0 lands on beat 4, the last of the 4/4 measure, not on beat 6. Inside
    // 6/8 a beat has 240 ticks, so 100 + 200 passes 239 and moves to beat 6, tick 0.
    CheckAdds({
                  {{2, 4, 0}, 1, 1, {3, 1, 0}, 3},
                  {{2, 4, 479}, 2, 1, {3, 1, 0}, 7},
                  {{3, 1, 0}, 1, -1, {2, 4, 0}, 3},
                  {{3, 1, 0}, 2, -1, {2, 4, 479}, 7},
                  {{3, 6, 239}, 2, 1, {4, 1, 0}, 7},
                  {{3, 5, 100}, 2, 200, {3, 6, 0}, 6},
                  {{998, 6, 239}, 2, 1, {999, 1, 0}, 7},
                  {{999, 1, 0}, 0, 1, {999, 6, 239}, 6},
              },
              &m_song);
}

TEST_F(CMBTTest, ClampToEndAndToTheLastTickOfMeasure999)
{
    m_song.end = 3840;
    CMBT pos(&m_song, 5000);
    pos.ClampToEnd();
    EXPECT_EQ(pos.GetTick(), 3839);
    CMBT inside(&m_song, 100);
    inside.ClampToEnd();
    EXPECT_EQ(inside.GetTick(), 100);
    m_song.end = 0;
    CMBT empty(&m_song, 700);
    empty.ClampToEnd();
    // With an end of 0 there is no last tick to fall back on, so the result is 0 and not -1.
    EXPECT_EQ(empty.GetTick(), 0);

    CBeatMap::GetGlobal()->InsertBeat(1920 * 500, 3, 4);  // measure 999 is 3/4
    CMBT far(&m_song, 1003, 2, 0);
    far.ClampToMax();
    EXPECT_STREQ(far.Format(), "999.03.479");
    // 500 measures of 4/4 come first, then measures 501 to 999 are 499 measures of 3/4; one tick
    // less is the last tick, 1678559.
    EXPECT_EQ(far.GetTick(), 1920 * 500 + 1440 * 499 - 1);
    // A position already within measure 999 is left as it is.
    CMBT before(&m_song, 999, 1, 0);
    before.ClampToMax();
    EXPECT_STREQ(before.Format(), "999.01.000");
}

TEST_F(CMBTTest, AssignmentKeepsTheOwner)
{
    Song other;
    other.end = 960;
    m_song.end = 100000;
    CMBT pos(&m_song, 7000);
    // Assignment copies measure, beat and tick but not the owner. The new position is tick 4321,
    // so a clamp against the other song's end of 960 would have given 001.02.479.
    pos = CMBT(&other, 3, 2, 1);
    EXPECT_STREQ(pos.Format(), "003.02.001");
    pos.ClampToEnd();
    EXPECT_STREQ(pos.Format(), "003.02.001");  // bounded by its own song's end, not the other's
}

}  // namespace
