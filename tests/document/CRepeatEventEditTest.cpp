// The repeat-mark strategy on the song's repeat-mark lane: marks snapped to the first or last tick
// of their bar by their type, a paste replacing the mark at its tick, an add beside it, marks
// that never collide, deletion of a mark or of its copy, and the bar limit.
#include <utility>

#include "CRepeatEvent.h"
#include "CRepeatEventEdit.h"
#include "CRepeatTrack.h"
#include "StrategyFixture.h"

namespace {

using Marks = std::vector<std::pair<int, int>>;  // tick, type

// Works on the song's one repeat-mark lane. Marks get there either through the strategy under test
// or straight through AddMark, and LaneMarks reads the result back as plain pairs, so a whole lane
// compares in one EXPECT_EQ.
class CRepeatEventEditTest : public StrategyFixture {
protected:
    // The strategy is looked up by what a list holds, so a sample list with a single mark is
    // enough. The mark's type plays no part in the tests.
    CEventEdit& Repeat()
    {
        CEventList list;
        list.Add(new CRepeatEvent(RMT_SEGNO));
        return StrategyOf(list);
    }
    CRepeatTrack& Lane() { return *Song().GetRepeatTrack(); }
    // Pairs come in the lane's own order, which matters when two marks share a tick. The tick is
    // the key the lane files the mark under, not one asked of the mark.
    Marks LaneMarks()
    {
        Marks out;
        for (const auto& entry : Lane().GetMarks())
            out.emplace_back(entry.first, static_cast<CRepeatEvent*>(entry.second)->GetMarkType());
        return out;
    }
    // The mark is in no lane yet, so its owner is set by hand. The tick is taken as given, without
    // moving it to an edge of its bar.
    static CRepeatEvent* NewMark(int type, int tick)
    {
        auto* mark = new CRepeatEvent(type);
        mark->SetTick(tick);
        mark->SetOwnerId(STI_REPEAT);
        return mark;
    }
    // Puts a mark in without the strategy. The measure is brought up to date before the lane takes
    // the mark, and the song's end is recomputed here because no edit does it.
    CRepeatEvent* AddMark(int type, int tick)
    {
        CRepeatEvent* mark = NewMark(type, tick);
        CRepeatTrack::UpdateMeasure(*mark);
        Lane().AddEvent(mark);
        Song().UpdateEnd(false);
        return mark;
    }
};

TEST_F(CRepeatEventEditTest, AMarkLandsOnTheFirstOrLastTickOfItsBar)
{
    // A mark pasted into the middle of bar 3 (4/4).
    const int middle = 2 * kBar + 700;
    // Bar 3 counts from one: it runs from 2 * kBar to one tick before 3 * kBar, and is measure 2
    // in the zero-based count checked below.
    const int first = 2 * kBar;
    const int last = 3 * kBar - 1;
    const std::pair<int, int> cases[] = {
        {RMT_REPEAT_START, first}, {RMT_REPEAT_END, last}, {RMT_DAL_SEGNO, last},
        {RMT_SEGNO, first},        {RMT_DA_CAPO, last},    {RMT_CODA, first},
        {RMT_TO_CODA, last},       {RMT_FIRST_ENDING, first}, {9, first},
        {10, first},               {RMT_FOURTH_ENDING, first}, {RMT_FINE, last},
    };
    for (auto [type, expected] : cases) {
        SCOPED_TRACE(type);
        // Each type needs an empty lane, since the check expects exactly one mark.
        NewSong();
        CEventList list;
        list.Add(NewMark(type, 0));
        // Whatever track it is given, the lane is the song's.
        EXPECT_TRUE(Edit(nullptr, [&] { return Repeat().Paste(list, &Track(0), middle); }));
        EXPECT_EQ(LaneMarks(), (Marks{{expected, type}}));
        EXPECT_EQ(static_cast<CRepeatEvent*>(Lane().GetMarks().begin()->second)->GetMeasure(), 2);
    }
}

TEST_F(CRepeatEventEditTest, PasteReplacesTheMarkAtItsTickAndAddKeepsBoth)
{
    struct Case {
        const char* what;
        BOOL (*edit)(CEventEdit&, CEventList&, int);
        Marks after;
    };
    // The target kBar + 100 lies inside the second bar. Both types belong on a first tick, so the
    // coda lands on kBar, right where the segno is. Where both stay, the older mark is listed
    // first.
    const Case cases[] = {
        {"paste", [](CEventEdit& s, CEventList& l, int t) { return s.Paste(l, nullptr, t); },
         {{kBar, RMT_CODA}}},
        {"add", [](CEventEdit& s, CEventList& l, int t) { return s.Add(l, nullptr, t, TRUE); },
         {{kBar, RMT_SEGNO}, {kBar, RMT_CODA}}},
        {"move", [](CEventEdit& s, CEventList& l, int t) { return s.MoveTo(l, nullptr, t); },
         {{kBar, RMT_SEGNO}, {kBar, RMT_CODA}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewSong();
        AddMark(RMT_SEGNO, kBar);
        CEventList list;
        list.Add(NewMark(RMT_CODA, 0));
        EXPECT_TRUE(Edit(nullptr, [&] { return c.edit(Repeat(), list, kBar + 100); }));
        EXPECT_EQ(LaneMarks(), c.after);
    }
}

TEST_F(CRepeatEventEditTest, MarksNeverCollide)
{
    AddMark(RMT_SEGNO, kBar);
    CEventEdit& strategy = Repeat();
    CEventList list;
    list.Add(NewMark(RMT_SEGNO, 0));
    // Same type and same tick as the mark in the lane, the likeliest case for a collision.
    EXPECT_FALSE(strategy.FindCollisions(list, kBar));
    EXPECT_TRUE(TakeCollisions(strategy).empty());
}

TEST_F(CRepeatEventEditTest, DeleteTakesOutTheMarkOrTheOneItIsACopyOf)
{
    CRepeatEvent* kept = AddMark(RMT_REPEAT_START, 0);
    CRepeatEvent* deleted = AddMark(RMT_REPEAT_START, kBar);
    CRepeatEvent* copied = AddMark(RMT_REPEAT_END, 3 * kBar - 1);
    CEventList list;
    list.Add(deleted);
    CRepeatEvent* copy = copied->Clone();
    // The copy is matched to its original by serial, so the test sets it explicitly.
    copy->SetSerial(copied->GetSerial());
    list.Add(copy);
    // A copy somewhere else names nothing.
    CRepeatEvent* stray = NewMark(RMT_REPEAT_START, 2 * kBar);
    // Carries the serial of the mark at tick 0 but sits at 2 * kBar, so a match on serial alone
    // would wrongly delete the kept mark.
    stray->SetSerial(kept->GetSerial());
    list.Add(stray);
    EXPECT_TRUE(Edit(nullptr, [&] { return Repeat().Delete(list, nullptr, FALSE); }));
    // The list is emptied even of the stray that matched nothing.
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(LaneMarks(), (Marks{{0, RMT_REPEAT_START}}));
    // With the mark at 3 * kBar - 1 gone, only the one at tick 0 is left and the end falls back to
    // one bar.
    EXPECT_EQ(Song().GetSongEnd(), kBar);
}

TEST_F(CRepeatEventEditTest, MarksPastBar999AreRefused)
{
    struct Case {
        const char* what;
        BOOL (*edit)(CEventEdit&, CEventList&);
    };
    // Bar 999 ends at 999 * kBar - 1, so this tick is the first of bar 1000.
    const Case cases[] = {
        {"paste", [](CEventEdit& s, CEventList& l) { return s.Paste(l, nullptr, 999 * kBar); }},
        {"add", [](CEventEdit& s, CEventList& l) { return s.Add(l, nullptr, 999 * kBar, FALSE); }},
        {"move", [](CEventEdit& s, CEventList& l) { return s.MoveTo(l, nullptr, 999 * kBar); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case showed, so that each case must bring up the message
        // itself.
        CModalRunner::Get().Reset();
        CEventList list;
        list.Add(NewMark(RMT_REPEAT_END, 0));
        EXPECT_FALSE(Edit(nullptr, [&] { return c.edit(Repeat(), list); }));
        EXPECT_TRUE(BarLimitShown(MB_ICONHAND));
    }
}

}  // namespace
