#include "CPos.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ArchiveHelpers.h"
#include "CBeatMap.h"
#include "CMidiEvent.h"
#include "CPosLength.h"
#include "CTempoMap.h"
#include "ConductorMapHelpers.h"

namespace {

// A beat map of the test's own, made current for positions for the duration of a test.
class CPosBeatMapTest : public ::testing::Test {
protected:
    void SetUp() override { g_pCurrentBeatMap = &m_map; }
    void TearDown() override { g_pCurrentBeatMap = nullptr; }

    CBeatMap m_map;
};

TEST_F(CPosBeatMapTest, MeasureBeatTickOnOneFourFourSection)
{
    struct Case { int measure, beat, tick, expected; };
    const Case cases[] = {{0, 0, 0, 0}, {1, 0, 0, 1920}, {1, 2, 5, 2885}, {2, 1, 0, 4320}};
    for (const Case& c : cases)
        EXPECT_EQ(CPos(c.measure, c.beat, c.tick).GetTick(), c.expected) << c.measure << "." << c.beat;
}

TEST_F(CPosBeatMapTest, MeasureBeatTickUsesTheSectionOfTheMeasure)
{
    m_map.InsertBeat(3840, 3, 4);  // 3/4 from measure index 2
    EXPECT_EQ(CPos(3, 1, 0).GetTick(), 5760);
    EXPECT_EQ(CPos(1, 3, 479).GetTick(), 3839);
    EXPECT_EQ(CPos(2, 0, 0).GetTick(), 3840);
}

TEST_F(CPosBeatMapTest, NoMapOrMeasureBeforeTheFirstSectionGivesTickZero)
{
    EXPECT_EQ(CPos(-1, 1, 7).GetTick(), 0);  // before the first section
    g_pCurrentBeatMap = nullptr;
    EXPECT_EQ(CPos(3, 1, 7).GetTick(), 0);  // no current map
}

TEST_F(CPosBeatMapTest, GetMbtOfEventsCountsNegativeTicksAsZero)
{
    m_map.InsertBeat(3840, 6, 8);  // 6/8 from measure index 2
    struct Case { int tick, measure, beat, tickInBeat; };
    const Case cases[] = {
        {-5, 0, 0, 0}, {0, 0, 0, 0}, {1919, 0, 3, 479}, {4330, 2, 2, 10},
        {3840 + 1440 + 250, 3, 1, 10},
    };
    for (const Case& c : cases) {
        CMidiEvent event(0, 0, c.tick, MEK_NOTE, 60, 100, 0, 1);
        int m = -1, b = -1, t = -1;
        event.GetMBT(m, b, t);
        EXPECT_EQ(m, c.measure) << c.tick;
        EXPECT_EQ(b, c.beat) << c.tick;
        EXPECT_EQ(t, c.tickInBeat) << c.tick;
    }
}

TEST(CPosTest, DefaultTempoGivesSecondsAndSamplesAtOneHundredTwentyBeatsAMinute)
{
    CPos pos;
    pos.SetTick(960);
    EXPECT_DOUBLE_EQ(pos.GetSeconds(), 1.0);
    pos.SetTick(480);
    EXPECT_EQ(pos.GetSamplePos(), 22050);
    // SetTick makes the cached seconds stale, so the next read recomputes.
    pos.SetTick(1920);
    EXPECT_DOUBLE_EQ(pos.GetSeconds(), 2.0);
}

TEST(CPosTest, SetSecondsAndSetSamplePosMoveTheTick)
{
    CPos pos;
    pos.SetSeconds(1.5);
    EXPECT_EQ(pos.GetTick(), 1440);
    EXPECT_DOUBLE_EQ(pos.GetSeconds(), 1.5);
    pos.SetSamplePos(44100);
    EXPECT_EQ(pos.GetTick(), 960);
    EXPECT_DOUBLE_EQ(pos.GetSeconds(), 1.0);
}

// Two tempo sections, [0, 1920) at 500000 and [1920, open end) at 1000000 from 2 seconds.
TEST(CPosTest, SecondsFollowTheTempoSections)
{
    GlobalTempoMapRestorer restorer;
    g_tempoMap.SetTempo(1920, 1000000);
    CPos pos;
    pos.SetTick(2880);
    double seconds = pos.GetSeconds();
    pos.SetSeconds(3.0);
    int tickAtThree = pos.GetTick();
    EXPECT_DOUBLE_EQ(seconds, 4.0);
    EXPECT_EQ(tickAtThree, 2400);
}

// Cached seconds are stamped with the map's version: every edit of the map, whichever it is,
// makes them follow the new times without visiting the positions.
TEST(CPosTest, CachedSecondsFollowEveryTempoEdit)
{
    GlobalTempoMapRestorer restorer;
    std::mt19937 random(7);
    std::vector<CPos> positions(50);
    for (CPos& pos : positions)
        pos.SetTick(int(random() % 200000));
    for (int round = 0; round < 40; ++round) {
        for (const CPos& pos : positions)
            pos.GetSeconds();
        int tick = int(random() % 100000);
        switch (round % 4) {
        case 0: g_tempoMap.SetTempo(tick, 200000 + int(random() % 800000)); break;
        case 1: g_tempoMap.ReplaceTempo(tick, 300000 + int(random() % 600000)); break;
        case 2: g_tempoMap.RemoveTempoAt(g_tempoMap.begin()->first); break;
        case 3: g_tempoMap.RemoveFirst(); break;
        }
        for (const CPos& pos : positions)
            ASSERT_DOUBLE_EQ(pos.GetSeconds(), g_tempoMap.TickToSeconds(pos.GetTick()))
                << "round " << round << " tick " << pos.GetTick();
    }
}

TEST(CPosTest, CopiesAndLoadsNeverKeepSecondsOfAnotherTick)
{
    CPos pos;
    pos.SetTick(960);
    EXPECT_DOUBLE_EQ(pos.GetSeconds(), 1.0);
    CPos copy(pos);
    EXPECT_DOUBLE_EQ(copy.GetSeconds(), 1.0);
    // Loading a record into a position whose cache is valid: the cache must not answer for the
    // loaded tick.
    CPos other;
    other.SetTick(480);
    auto bytes = StoreBytes(other);
    LoadBytes(pos, bytes);
    EXPECT_EQ(pos.GetTick(), 480);
    EXPECT_DOUBLE_EQ(pos.GetSeconds(), 0.5);
}

TEST(CPosLengthTest, TickRangeCoversTheLengthOrTheStartAlone)
{
    struct Case { int length, last; };
    const Case cases[] = {{1, 100}, {0, 100}, {-5, 100}, {480, 579}};
    for (const Case& c : cases) {
        CPosLength pos;
        pos.SetTick(100);
        pos.SetLength(c.length);
        EXPECT_EQ(pos.GetTickRange(), std::make_pair(100, c.last)) << c.length;
    }
}

TEST(CPosLengthTest, RecordCarriesTheSecondsTwiceAndLoadsTheSecond)
{
    CPosLength pos;
    pos.SetTick(960);
    pos.SetSamplePos(7);  // moves the tick to 0; the sample field is carried as set
    pos.SetTick(960);
    pos.GetSeconds();
    pos.SetLength(240);
    pos.SetLengthSamples(11025);
    pos.SetLengthSeconds(0.25);
    auto expected = RecordBuilder()
                        .I32(0).I32(960).I32(7).F64(1.0).F64(1.0)
                        .I32(240).I32(11025).F64(0.25)
                        .Get();
    EXPECT_EQ(StoreBytes(pos), expected);

    auto stored = RecordBuilder()
                      .I32(0).I32(480).I32(3).F64(9.0).F64(0.75)
                      .I32(10).I32(20).F64(0.125)
                      .Get();
    CPosLength back;
    EXPECT_EQ(LoadBytes(back, stored), 0u);
    EXPECT_EQ(back.GetTick(), 480);
    EXPECT_EQ(back.GetLength(), 10);
    EXPECT_EQ(back.GetLengthSamples(), 20);
    EXPECT_DOUBLE_EQ(back.GetLengthSeconds(), 0.125);
    // The second seconds value is the one kept; the sample position is carried unchanged.
    auto rewritten = RecordBuilder()
                         .I32(0).I32(480).I32(3).F64(0.75).F64(0.75)
                         .I32(10).I32(20).F64(0.125)
                         .Get();
    EXPECT_EQ(StoreBytes(back), rewritten);
    // Loaded seconds are stale: the next read recomputes them from the tick.
    EXPECT_DOUBLE_EQ(back.GetSeconds(), 0.5);
}

}  // namespace
