// Repeat expansion: the play order of repeat forms, as measure orders a musician would play, walked
// both by the scheduler's steps and by the export's segments; the step rules at mark ticks; the
// table's limits; a table per user.
#include <gtest/gtest.h>

#include <vector>

#include "CPlayOrder.h"
#include "CRepeatEvent.h"
#include "CRepeatTrack.h"
#include "SongTestHelpers.h"

namespace {

// Builds play-order tables from repeat marks and checks the order in which measures come out.
// AddMark places marks by measure; CPlayOrder::Build turns them into entries that count their
// passes. SegmentOrder then reads the table as stretches of source ticks, StepOrder as single
// steps that either advance or jump, and both must give the same list. Since walking uses up
// passes, a table has to be restarted or rebuilt before it is walked again.
constexpr int kBar = 1920;

// Measures count from 0. The number depends on the type: how often a repeat end jumps back, or
// which segno, coda and jump belong together.
struct SMark {
    int type;
    int measure;
    int number = 1;
};

void AddMark(CRepeatTrack& track, const SMark& m)
{
    auto* mark = new CRepeatEvent(m.type);
    mark->SetNumber(m.number);
    // Marks that close a bar sit on its last tick, the others on its first: in measure 1 that is
    // 3839 or 1920.
    mark->SetTick(mark->IsBarEndType() ? (m.measure + 1) * kBar - 1 : m.measure * kBar);
    track.AddEvent(mark);
}

// The measures in the order the segments play them.
std::vector<int> SegmentOrder(CPlayOrder& order)
{
    std::vector<int> measures;
    SPlaySegment segment{};
    int output = 0;
    order.BeginSegments();
    while (order.NextSegment(segment)) {
        // Segments must join without gap or overlap in the output, whatever jumps they make in the
        // source.
        EXPECT_EQ(segment.outputStart, output);
        EXPECT_LT(segment.sourceStart, segment.sourceEnd);
        output += segment.sourceEnd - segment.sourceStart;
        // A bar starting exactly at the segment's end is not part of it: 0 to 3840 gives measures
        // 0 and 1.
        for (int m = segment.sourceStart / kBar; m * kBar < segment.sourceEnd; ++m)
            measures.push_back(m);
    }
    return measures;
}

// The measures in the order a position moving one tick a step plays them.
std::vector<int> StepOrder(CPlayOrder& order)
{
    // Measure 0 is entered by hand because the walk starts on tick 0 and never steps onto it.
    std::vector<int> measures{0};
    int tick = 0;
    // The bound keeps a table that never reaches the song end from hanging the test.
    for (int guard = 0; guard < 1000000; ++guard) {
        const int next = order.NextPlayTick(tick + 1, tick);
        if (next >= order.GetSongEnd())
            break;
        tick = next;
        // With steps of one tick every bar start played is landed on, whether by advancing or by a
        // jump.
        if (tick % kBar == 0)
            measures.push_back(tick / kBar);
    }
    return measures;
}

struct SCase {
    const char* name;
    std::vector<SMark> marks;
    int measures;
    std::vector<int> order;
};

class PlayOrderTest : public SongFixture {};

TEST_F(PlayOrderTest, RepeatFormsPlayInTheMusiciansOrder)
{
    // A repeat end's number counts the jumps back, not the times played: 3 plays measure 0 four
    // times. Jumps whose segno or coda is missing are ignored. A fine is passed at first and stops
    // the song only after a jump back, as in 0, 1, 2, 0, 1.
    const SCase cases[] = {
        {"no marks", {}, 3, {0, 1, 2}},
        {"simple repeat", {{RMT_REPEAT_START, 1}, {RMT_REPEAT_END, 2}}, 4, {0, 1, 2, 1, 2, 3}},
        {"repeat end without start", {{RMT_REPEAT_END, 1}}, 3, {0, 1, 0, 1, 2}},
        {"repeat end counted 3", {{RMT_REPEAT_END, 0, 3}}, 2, {0, 0, 0, 0, 1}},
        {"first and second ending",
         {{RMT_REPEAT_START, 0}, {RMT_FIRST_ENDING, 1}, {RMT_REPEAT_END, 1}, {9, 2}},
         4,
         {0, 1, 0, 2, 3}},
        {"three endings",
         {{RMT_REPEAT_START, 0},
          {RMT_FIRST_ENDING, 1},
          {RMT_REPEAT_END, 1},
          {9, 2},
          {RMT_REPEAT_END, 2},
          {10, 3}},
         5,
         {0, 1, 0, 2, 0, 3, 4}},
        {"first and second ending on one measure",
         {{RMT_REPEAT_START, 0}, {8, 1}, {9, 1}, {RMT_REPEAT_END, 1}, {10, 2}},
         3,
         {0, 1, 0, 1, 0, 2}},
        {"fourth ending",
         {{8, 1}, {9, 1}, {10, 1}, {RMT_REPEAT_END, 1}, {RMT_FOURTH_ENDING, 2}},
         3,
         {0, 1, 0, 1, 0, 1, 0, 2}},
        {"da capo al fine", {{RMT_FINE, 1}, {RMT_DA_CAPO, 2}}, 4, {0, 1, 2, 0, 1}},
        {"dal segno al coda with two endings",
         {{RMT_SEGNO, 1},
          {RMT_REPEAT_START, 1},
          {RMT_TO_CODA, 2},
          {RMT_FIRST_ENDING, 3},
          {RMT_REPEAT_END, 3},
          {9, 4},
          {RMT_DAL_SEGNO, 4},
          {RMT_CODA, 5}},
         7,
         {0, 1, 2, 3, 1, 2, 4, 1, 2, 5, 6}},
        {"dal segno and to coda pair by number",
         {{RMT_SEGNO, 0, 2}, {RMT_SEGNO, 1, 1}, {RMT_TO_CODA, 1, 2}, {RMT_DAL_SEGNO, 2, 1},
          {RMT_CODA, 3, 1}, {RMT_CODA, 4, 2}},
         5,
         {0, 1, 2, 1, 4}},
        {"dal segno without its segno", {{RMT_SEGNO, 0, 2}, {RMT_DAL_SEGNO, 1, 1}}, 2, {0, 1}},
        {"to coda without coda", {{RMT_TO_CODA, 0}, {RMT_DA_CAPO, 1}}, 3, {0, 1, 0, 1, 2}},
        {"nested repeats take the nearest start",
         {{RMT_REPEAT_START, 0}, {RMT_REPEAT_START, 1}, {RMT_REPEAT_END, 1}, {RMT_REPEAT_END, 2}},
         4,
         {0, 1, 1, 2, 1, 2, 3}},
        {"lone ending", {{RMT_FIRST_ENDING, 1}, {RMT_REPEAT_END, 1}}, 3, {0, 1, 0, 1, 2}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRepeatTrack track;
        for (const SMark& mark : c.marks)
            AddMark(track, mark);
        CPlayOrder order;
        order.Build(track, c.measures * kBar);
        EXPECT_EQ(SegmentOrder(order), c.order);
        // StepOrder has no restart of its own, so a new build clears the passes before the second
        // walk.
        order.Build(track, c.measures * kBar);
        EXPECT_EQ(StepOrder(order), c.order);
    }
}

TEST_F(PlayOrderTest, EntriesOfTheTable)
{
    CRepeatTrack track;
    for (const SMark& mark : std::vector<SMark>{{RMT_FIRST_ENDING, 1},
                                                {9, 2},
                                                {RMT_REPEAT_END, 2},
                                                {8, 3},
                                                {9, 3},
                                                {10, 4},
                                                {RMT_FINE, 4, 2}})
        AddMark(track, mark);
    CPlayOrder order;
    order.Build(track, 5 * kBar);
    const auto& entries = order.GetEntries();
    // Seven marks give five entries: the two endings on measure 3 share one, and the last ending,
    // on measure 4, has no later ending to skip to and gets none.
    ASSERT_EQ(entries.size(), 5u);
    // The first ending, then the second (whose next ending is at measure 3).
    EXPECT_EQ(entries[0].type, RMT_ANY_ENDING);
    EXPECT_EQ(entries[0].target, 2 * kBar);
    EXPECT_EQ(entries[1].target, 3 * kBar);
    // A plain repeat end over two endings repeats twice, back to the song start.
    EXPECT_EQ(entries[2].type, RMT_REPEAT_END);
    EXPECT_EQ(entries[2].limit, 2);
    EXPECT_EQ(entries[2].target, 0);
    EXPECT_TRUE(entries[2].reenable);
    // Two endings on one measure: one entry, played on two passes.
    EXPECT_EQ(entries[3].tick, 3 * kBar);
    EXPECT_EQ(entries[3].limit, 2);
    EXPECT_EQ(entries[4].type, RMT_FINE);
    EXPECT_EQ(entries[4].limit, 2);
    EXPECT_EQ(entries[4].target, 5 * kBar);
    // A fine starts disabled so that the first pass plays through it; its target is the song end.
    EXPECT_FALSE(entries[4].enabled);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(entries[i].index, i);
        EXPECT_EQ(entries[i].passes, 0);
    }
}

TEST_F(PlayOrderTest, StepsFireMarksTheyEndOnNotThoseTheyStartOn)
{
    CRepeatTrack track;
    AddMark(track, {RMT_REPEAT_START, 1});
    AddMark(track, {RMT_REPEAT_END, 1});
    CPlayOrder order;
    order.Build(track, 3 * kBar);
    const int end = 2 * kBar - 1;
    // This step starts on the mark's tick, so the mark does not fire and its pass is kept for the
    // next line.
    EXPECT_EQ(order.NextPlayTick(end + 10, end), end + 10);
    // The step ends on the mark, which fires and leads back to the repeat start at 1920.
    EXPECT_EQ(order.NextPlayTick(end, end - 1), kBar);
    EXPECT_EQ(order.NextPlayTick(end, end - 1), end);  // used up
}

TEST_F(PlayOrderTest, AnEndingThatPlaysDoesNotHideTheRestOfTheStep)
{
    CRepeatTrack track;
    AddMark(track, {RMT_FIRST_ENDING, 1});
    AddMark(track, {RMT_REPEAT_END, 1});
    AddMark(track, {9, 2});
    CPlayOrder order;
    order.Build(track, 3 * kBar);
    // One coarse step crosses the first ending (played on this pass) and the repeat end.
    EXPECT_EQ(order.NextPlayTick(2 * kBar, 0), 0);
    // On the second pass the first ending is skipped to measure 2, which is also where the step
    // was heading.
    EXPECT_EQ(order.NextPlayTick(2 * kBar, 0), 2 * kBar);
}

TEST_F(PlayOrderTest, AHugeRepeatCountStopsAtTheTickLimit)
{
    CRepeatTrack track;
    AddMark(track, {RMT_REPEAT_END, 0, 0x7FFFFFFF});
    CPlayOrder order;
    order.Build(track, 2 * kBar);
    order.BeginSegments();
    SPlaySegment segment{};
    long long output = 0;
    while (order.NextSegment(segment))
        output = segment.outputStart + (segment.sourceEnd - segment.sourceStart);
    // The walk ends on its own without passing the limit, and less than one bar is left unused
    // below it.
    EXPECT_LE(output, g_nOpenEndTick);
    EXPECT_GT(output, g_nOpenEndTick - kBar);
}

TEST_F(PlayOrderTest, EachUserWalksItsOwnTable)
{
    CSong song;
    AddMark(*song.GetRepeatTrack(), {RMT_REPEAT_END, 0});
    song.UpdateEnd(true);
    song.BuildPlayOrder();
    CPlayOrder exportOrder;
    {
        CSongLock lock = song.Lock();
        exportOrder.Build(song);
    }
    // The export's walk leaves the song's counters alone, and the other way round.
    EXPECT_EQ(SegmentOrder(exportOrder), (std::vector<int>{0, 0}));
    // The repeat end of measure 0 sits on tick 1919: the first step onto it jumps to 0, the second
    // finds the pass used up and stays.
    EXPECT_EQ(song.NextPlayTick(kBar - 1, 0), 0);
    EXPECT_EQ(song.NextPlayTick(kBar - 1, 0), kBar - 1);
    EXPECT_EQ(SegmentOrder(exportOrder), (std::vector<int>{0, 0}));
    // A new build starts the passes again.
    song.BuildPlayOrder();
    EXPECT_EQ(song.NextPlayTick(kBar - 1, 0), 0);
}

}  // namespace
