// Repeat marks: the type tests, the track's queries and limits, and moving marks with measures.
#include <gtest/gtest.h>

#include <vector>

#include "CRepeatEvent.h"
#include "CRepeatTrack.h"
#include "SongTestHelpers.h"

namespace {

// A 4/4 bar of 480-tick quarters. Marks at a bar's end stand on its last tick, n * kBar - 1, so
// the first bar ends at 1919 and the second at 3839.
constexpr int kBar = 1920;

class RepeatTrackTest : public SongFixture {
protected:
    // The tick has to be set before UpdateMeasure, which works the measure out from it. The track
    // takes the mark over, and the returned pointer is for looking at it only.
    CRepeatEvent* Add(int type, int tick, int number = 1)
    {
        auto* mark = new CRepeatEvent(type);
        mark->SetTick(tick);
        mark->SetNumber(number);
        CRepeatTrack::UpdateMeasure(*mark);
        m_track.AddEvent(mark);
        return mark;
    }
    // Lists the keys the marks are filed under, not the ticks the marks hold, so a mark moved
    // without being refiled shows up here. Marks that share a tick repeat it.
    std::vector<int> Ticks() const
    {
        std::vector<int> out;
        for (const auto& entry : m_track.GetMarks())
            out.push_back(entry.first);
        return out;
    }
    CRepeatTrack m_track;
};

TEST_F(RepeatTrackTest, TypeTests)
{
    for (int type = 0; type <= 12; ++type) {
        CRepeatEvent mark(type);
        // The expected sets are given as numbers: type 8 must answer to RMT_ANY_ENDING and to
        // itself but not to 9, and type 7 is a bar-end type but no ending.
        bool ending = type >= 8 && type <= 11;
        bool barEnd = type == 2 || type == 3 || type == 5 || type == 7 || type == 12;
        EXPECT_EQ(mark.IsType(RMT_ANY_ENDING), ending) << type;
        EXPECT_TRUE(mark.IsType(type));
        EXPECT_FALSE(mark.IsType(type + 1));
        EXPECT_EQ(mark.IsBarEndType(), barEnd) << type;
    }
}

TEST_F(RepeatTrackTest, FindingMarksAtAndAfterATick)
{
    CRepeatEvent* first = Add(RMT_FIRST_ENDING, kBar);
    CRepeatEvent* second = Add(RMT_FIRST_ENDING + 1, kBar);
    CRepeatEvent* end = Add(RMT_REPEAT_END, 2 * kBar - 1);

    // FindAt looks at the tick or later and takes the first mark filed there: from 0 it reaches
    // the pair at 1920 and gives the one added first, from 1921 it reaches 3839, and from 3840
    // nothing is left.
    EXPECT_EQ(m_track.FindAt(0), first);
    EXPECT_EQ(m_track.FindAt(kBar + 1), end);
    EXPECT_EQ(m_track.FindAt(2 * kBar), nullptr);
    EXPECT_EQ(m_track.FindFrom(0, RMT_REPEAT_END)->second, end);
    EXPECT_EQ(m_track.FindFrom(0, RMT_FINE), m_track.GetMarks().end());

    CEventList out(true);
    EXPECT_TRUE(m_track.GetEvents(out, kBar, RMT_ANY_ENDING));
    EXPECT_EQ(out.GetCount(), 2);
    // Each query replaces what the list held. If this one appended, begin() would still be the
    // first ending, and the failing query below would not leave the list empty.
    EXPECT_TRUE(m_track.GetEvents(out, kBar, RMT_FIRST_ENDING + 1));
    EXPECT_EQ(out.begin()->second, second);
    EXPECT_FALSE(m_track.GetEvents(out, kBar + 1));
    EXPECT_TRUE(out.empty());

    // The range includes its end: the two endings stand exactly at kBar and count, while the
    // repeat end at 3839 lies outside.
    EXPECT_TRUE(m_track.GetMarksInRange(out, RMT_ANY_ENDING, {0, kBar}));
    EXPECT_EQ(out.GetCount(), 2);
    EXPECT_FALSE(m_track.GetMarksInRange(out, RMT_REPEAT_END, {0, kBar}));
    // Type and number must both match. Add numbers marks 1 unless told otherwise, so number 0
    // finds nothing and both endings answer to number 1.
    EXPECT_TRUE(m_track.FindMark(out, RMT_REPEAT_END, 1));
    EXPECT_FALSE(m_track.FindMark(out, RMT_REPEAT_END, 0));
    EXPECT_TRUE(m_track.GetMarksByNumber(out, RMT_ANY_ENDING, 1));
    EXPECT_EQ(out.GetCount(), 2);
}

TEST_F(RepeatTrackTest, RemoveAndReplaceTouchOnlyTheTick)
{
    CRepeatEvent* a = Add(RMT_SEGNO, kBar);
    Add(RMT_CODA, kBar);
    Add(RMT_FINE, 3 * kBar - 1);

    m_track.RemoveEvent(kBar);  // the last filed at the tick
    EXPECT_EQ(m_track.FindAt(kBar), a);
    EXPECT_EQ(Ticks(), (std::vector<int>{kBar, 3 * kBar - 1}));
    // Removal needs a mark at the exact tick. Unlike FindAt it does not go on to the next mark, so
    // the fine at 5759 stays.
    m_track.RemoveEvent(kBar + 1);
    EXPECT_EQ(Ticks(), (std::vector<int>{kBar, 3 * kBar - 1}));

    // Nothing stands at the tick: only the new mark comes in, the later fine stays.
    auto* start = new CRepeatEvent(RMT_REPEAT_START);
    start->SetTick(2 * kBar);
    m_track.ReplaceAt(2 * kBar, start);
    EXPECT_EQ(Ticks(), (std::vector<int>{kBar, 2 * kBar, 3 * kBar - 1}));

    // Replacing at an occupied tick clears whatever is there first, so the segno goes and the new
    // mark stands alone at kBar.
    auto* other = new CRepeatEvent(RMT_DAL_SEGNO);
    other->SetTick(kBar);
    m_track.ReplaceAt(kBar, other);
    EXPECT_EQ(m_track.FindAt(kBar), other);
    EXPECT_EQ(m_track.CountType(RMT_SEGNO), 0);
}

TEST_F(RepeatTrackTest, LimitsAndNumbers)
{
    Add(RMT_FINE, kBar - 1);
    EXPECT_TRUE(m_track.IsTypeFull(RMT_FINE));
    // One fine fills its type, but four repeat ends fit. The check before each Add shows that
    // there is still room at zero to three.
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(m_track.IsTypeFull(RMT_REPEAT_END));
        Add(RMT_REPEAT_END, (i + 2) * kBar - 1);
    }
    EXPECT_TRUE(m_track.IsTypeFull(RMT_REPEAT_END));

    Add(RMT_DAL_SEGNO, kBar - 1, 1);
    Add(RMT_DAL_SEGNO, 2 * kBar - 1, 3);
    // The lowest unused number counts from 1: with 1 and 3 taken it is 2, and with no segno at all
    // it is 1. Once 1 to 4 are taken the answer stays at 4.
    EXPECT_EQ(m_track.GetFreeNumber(RMT_DAL_SEGNO), 2);
    EXPECT_EQ(m_track.GetFreeNumber(RMT_SEGNO), 1);
    Add(RMT_DAL_SEGNO, 3 * kBar - 1, 2);
    Add(RMT_DAL_SEGNO, 4 * kBar - 1, 4);
    EXPECT_EQ(m_track.GetFreeNumber(RMT_DAL_SEGNO), 4);

    EXPECT_EQ(m_track.CountType(RMT_REPEAT_END), 4);
    // The repeat ends stand at 3839, 5759, 7679 and 9599. Only the first two lie in 1920 to 5760.
    EXPECT_EQ(m_track.CountType(RMT_REPEAT_END, std::pair{kBar, 3 * kBar}), 2);
}

TEST_F(RepeatTrackTest, OpeningsAndClosings)
{
    CRepeatEvent* segno = Add(RMT_SEGNO, 0);
    CRepeatEvent* start = Add(RMT_REPEAT_START, kBar);
    CRepeatEvent* ending1 = Add(RMT_FIRST_ENDING, 2 * kBar);
    CRepeatEvent* end = Add(RMT_REPEAT_END, 3 * kBar - 1);
    CRepeatEvent* ending2 = Add(RMT_FIRST_ENDING + 1, 3 * kBar);
    CRepeatEvent* dalSegno = Add(RMT_DAL_SEGNO, 4 * kBar - 1);
    CRepeatEvent* daCapo = Add(RMT_DA_CAPO, 4 * kBar - 1);
    CRepeatEvent* coda = Add(RMT_CODA, 5 * kBar);
    CRepeatEvent* toCoda = Add(RMT_TO_CODA, 6 * kBar - 1);

    // The opening is the mark a jump goes to, not always an earlier one: the coda at 9600 belongs
    // to a to-coda that stands after it here. A da capo has none.
    EXPECT_EQ(m_track.FindOpening(end), start);
    EXPECT_EQ(m_track.FindOpening(dalSegno), segno);
    EXPECT_EQ(m_track.FindOpening(toCoda), coda);
    EXPECT_EQ(m_track.FindOpening(daCapo), nullptr);
    EXPECT_EQ(m_track.FindOpening(start), nullptr);
    EXPECT_EQ(m_track.FindClosing(start), end);
    EXPECT_EQ(m_track.FindClosing(segno), dalSegno);
    // An ending is closed by the next ending, so the last one has no closing. Marks that jump have
    // an opening instead, and give null here.
    EXPECT_EQ(m_track.FindClosing(ending1), ending2);
    EXPECT_EQ(m_track.FindClosing(ending2), nullptr);
    EXPECT_EQ(m_track.FindClosing(toCoda), nullptr);
    EXPECT_EQ(m_track.FindClosing(daCapo), nullptr);

    // The last mark is at 11519 and the end is one tick past it, on the bar line. A track without
    // marks ends at 0.
    EXPECT_EQ(m_track.GetMarksEnd(), 6 * kBar);
    EXPECT_EQ(CRepeatTrack().GetMarksEnd(), 0);
}

TEST_F(RepeatTrackTest, ShiftMarksDeletesMovesSnapsAndRemeasures)
{
    Add(RMT_SEGNO, 0);
    Add(RMT_REPEAT_START, kBar);
    CRepeatEvent* end = Add(RMT_REPEAT_END, 4 * kBar - 1);
    CRepeatEvent* fine = Add(RMT_FINE, 6 * kBar - 1);

    // Deleting measures 1-2 drops the repeat start; the later marks move back and stay on
    // their measure ends.
    m_track.ShiftMarks(3 * kBar, kBar);
    // Moving from 5760 to 1920 takes 3840 off: 7679 becomes 3839 and 11519 becomes 7679. The segno
    // lies before the target and keeps its place.
    EXPECT_EQ(Ticks(), (std::vector<int>{0, 2 * kBar - 1, 4 * kBar - 1}));
    // Measures count from 0, so tick 3839 is in measure 1.
    EXPECT_EQ(end->GetMeasure(), 1);
    EXPECT_EQ(fine->GetMeasure(), 3);

    // Inserting one measure at 1 and then a time-signature change: the marks keep their new
    // measures, they do not go back to where they stood before the move.
    CSong song;
    CRepeatTrack& track = *song.GetRepeatTrack();
    auto* mark = new CRepeatEvent(RMT_REPEAT_END);
    mark->SetTick(2 * kBar - 1);
    CRepeatTrack::UpdateMeasure(*mark);
    track.AddEvent(mark);
    track.ShiftMarks(kBar, 2 * kBar);
    EXPECT_EQ(mark->GetTick(), 3 * kBar - 1);
    EXPECT_EQ(mark->GetMeasure(), 2);
    // Bars are now 1440 ticks long, and the end of measure 2 is 4319. Had the shift left the old
    // measure 1 in the mark, the snap would put it at 2879.
    CBeatMap::GetGlobal()->InsertBeat(0, 3, 4);
    song.SnapRepeatMarks();
    EXPECT_EQ(mark->GetTick(), 3 * 1440 - 1);

    // Marks off their measure's edge are snapped even when nothing moves.
    CRepeatTrack loose;
    auto* start = new CRepeatEvent(RMT_REPEAT_START);
    // The 3/4 beat is still in force here, so 1440 is the bar line next to this mark.
    // UpdateMeasure is not called for it.
    start->SetTick(1440 + 10);
    loose.AddEvent(start);
    loose.ShiftMarks(0, 0);
    EXPECT_EQ(start->GetTick(), 1440);
    // The key must follow the snapped tick, and the refiling must leave just one reference to the
    // mark.
    EXPECT_EQ(loose.GetMarks().begin()->first, 1440);
    EXPECT_EQ(start->GetRefCount(), 1);
}

TEST_F(RepeatTrackTest, SelectionQueries)
{
    Add(RMT_REPEAT_START, kBar)->SetSelected(true);
    Add(RMT_REPEAT_END, 2 * kBar - 1);
    // The end of the range counts here too, so the selected start at 1920 is found. The second
    // range holds only the repeat end, which is not selected.
    EXPECT_TRUE(m_track.HasSelectedIn({0, kBar}));
    EXPECT_FALSE(m_track.HasSelectedIn({kBar + 1, 3 * kBar}));
    CEventList out;
    EXPECT_TRUE(m_track.CollectSelectedIn(out, {0, 3 * kBar}));
    EXPECT_EQ(out.GetCount(), 1);
}

}  // namespace
