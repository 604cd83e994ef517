// The expression editor's edits of one track: controller events replaced over a stretch and
// notes given new velocities, each one undo step that touches nothing else (the bar-unit tool
// included), records nothing when nothing changes and tells the views what changed.
#include <functional>
#include <ostream>
#include <vector>

#include "CBeatMap.h"
#include "EEditTool.h"
#include "MusicUtils.h"
#include "PrimitiveFixture.h"

namespace {

// A MIDI event of the track as the stretch tests compare them, in filing order.
struct SFiled {
    // Expected lists fill these by position as {tick, kind, a, b}, so the order of the fields
    // matters to each table below.
    int tick;
    int kind;
    int a;
    int b;
    // Memberwise equality lets EXPECT_EQ compare whole vectors element by element, so two events
    // at one tick in swapped order fail the test.
    bool operator==(const SFiled&) const = default;
};
// Sits in the same namespace as SFiled so that GoogleTest finds it by argument-dependent lookup
// and prints the four values when a comparison fails.
std::ostream& operator<<(std::ostream& out, const SFiled& e)
{
    return out << "{" << e.tick << ", " << e.kind << ", " << e.a << ", " << e.b << "}";
}

class ExpressionEditsTest : public PrimitiveFixture {
protected:
    void SetUp() override
    {
        PrimitiveFixture::SetUp();
        // Drops whatever updates the base set-up left in the view, so a test starts with an empty
        // record.
        m_view.updates.clear();
    }
    // Makes the event and points it at the track but files it in no part. The caller does that,
    // either with Put while preparing the song or through the list of added events.
    CMidiEvent* NewControl(int tick, int controller, int value)
    {
        auto* event = new CMidiEvent(0, 0, tick, MEK_CONTROL_CHANGE, controller, value, 0, 0);
        event->SetTrack(&Track(0), true);
        return event;
    }
    // The track's control changes of the controller from bar 1 on as (tick, value): a new
    // song's defaults at tick 0 stay out.
    std::vector<std::pair<int, int>> Controls(int controller)
    {
        std::vector<std::pair<int, int>> out;
        for (const auto& [start, part] : Track(0).GetParts())
            for (const auto& [tick, event] : part->GetEvents())
                if (auto* midi = dynamic_cast<CMidiEvent*>(event);
                    midi && tick >= kBar && midi->GetKind() == MEK_CONTROL_CHANGE && midi->GetA() == controller)
                    out.emplace_back(tick, midi->GetB());
        return out;
    }
    // The track's MIDI events from bar 1 on (a new song's defaults at tick 0 stay out).
    std::vector<SFiled> Filed()
    {
        // Walks the parts and then each part's list without sorting, so events sharing a tick come
        // out in the order they are filed.
        std::vector<SFiled> out;
        for (const auto& [start, part] : Track(0).GetParts())
            for (const auto& [tick, event] : part->GetEvents())
                if (auto* midi = dynamic_cast<CMidiEvent*>(event); midi && tick >= kBar)
                    out.push_back({tick, midi->GetKind(), midi->GetA(), midi->GetB()});
        return out;
    }
};

// The events an apply makes belong to no track yet; the stretch's own events of the kind go,
// whichever part and tick order they share with others, and one step undoes it all.
TEST_F(ExpressionEditsTest, AStretchIsReplacedWithItsNeighboursInTheirOrderAndUndoneWhole)
{
    constexpr int cc = MEK_CONTROL_CHANGE;
    constexpr int rpn = MEK_RPN;
    // Unlike NewControl this sets no track, which is how the edit has to accept new events.
    const auto control = [](int tick, int controller, int value) {
        return new CMidiEvent(0, 0, tick, MEK_CONTROL_CHANGE, controller, value, 0, 0);
    };
    struct Case {
        const char* name;
        std::function<void()> setUp;
        // Both ends belong to the stretch: the collecting loop below takes ticks from `from` up to
        // and including `to`.
        STickRange range;
        std::function<void(CEventList&)> add;
        // The kind's events the strip would collect in the range.
        std::function<bool(const CMidiEvent&)> collected;
        // Everything Filed() must return after the edit, so an event left over or lost fails the
        // case as well as a wrong value.
        std::vector<SFiled> expected;
    };
    const auto cc11 = [](const CMidiEvent& e) { return e.GetKind() == MEK_CONTROL_CHANGE && e.GetA() == 11; };
    const Case cases[] = {
        {"new events go after those that stay at their tick",
         [&] {
             // Controller 11 sits between 7 and 10 at one tick. Taking it out must leave 7 before
             // 10, with the new 11 behind both.
             Put(Track(0), NewControl(kBar + 30, 7, 100));
             Put(Track(0), NewControl(kBar + 30, 11, 90));
             Put(Track(0), NewControl(kBar + 30, 10, 64));
             // Lies past the stretch's end at kBar + 60, so it has to survive although it is the
             // same controller.
             Put(Track(0), NewControl(kBar + 90, 11, 80));
         },
         {kBar, kBar + 60},
         [&](CEventList& added) {
             // The value is the distance from the bar line, giving 0, 30 and 60, so each expected
             // entry can be told from the old 90 and 80.
             for (int tick : {kBar, kBar + 30, kBar + 60})
                 added.Add(control(tick, 11, tick - kBar));
         },
         cc11,
         {{kBar, cc, 11, 0}, {kBar + 30, cc, 7, 100}, {kBar + 30, cc, 10, 64}, {kBar + 30, cc, 11, 30},
          {kBar + 60, cc, 11, 60}, {kBar + 90, cc, 11, 80}}},
        {"values snapped to a grid before the stretch's start",
         [&] { Put(Track(0), NewControl(kBar + 40, 11, 90)); },
         {kBar + 10, kBar + 40},
         [&](CEventList& added) {
             // Ten ticks before the stretch starts at kBar + 10, yet the event must be filed where
             // it stands and not be dropped or moved.
             added.Add(control(kBar, 11, 5));
             added.Add(control(kBar + 40, 11, 6));
         },
         cc11,
         {{kBar, cc, 11, 5}, {kBar + 40, cc, 11, 6}}},
        {"a ramp marked in the stretch goes whole",
         [&] {
             CEventList ramp;
             // The ramp spans 480 ticks while the stretch covers only the first 31, so events of
             // it after kBar + 30 must go too. A failed ASSERT here leaves only this lambda, not
             // the test.
             ASSERT_TRUE(Song().CreateExpressionRamp(3, {kBar, kBar + 479}, {0, 127}, ramp, &Track(0)));
             for (const auto& entry : ramp)
                 Put(Track(0), static_cast<CMidiEvent*>(entry.second));
         },
         {kBar, kBar + 30},
         [&](CEventList& added) { added.Add(control(kBar, 11, 100)); },
         cc11,
         {{kBar, cc, 11, 100}}},
        {"a bend range replaces another parameter's message at its tick",
         [&] {
             // Its first data value is 1 where the bend range events have 0. The expected list has
             // no entry with 1, so the new bend range at the same tick must push it out.
             auto* fineTuning = new CMidiEvent(0, 0, kBar + 30, MEK_RPN, 1, 64, 0, 0);
             fineTuning->SetTrack(&Track(0), true);
             Put(Track(0), fineTuning);
         },
         {kBar, kBar + 30},
         [&](CEventList& added) {
             added.Add(NewBendRangeEvent(kBar, 2));
             added.Add(NewBendRangeEvent(kBar + 30, 12));
         },
         [](const CMidiEvent& e) { return GetBendRange(&e, nullptr); },
         {{kBar, rpn, 0, MakeBendRangeData(2)}, {kBar + 30, rpn, 0, MakeBendRangeData(12)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh song for each case keeps the events of one from showing up in the next one's
        // Filed().
        NewSong();
        c.setUp();
        Song().UpdateEnd(false);
        CEventList removed, added;
        for (const auto& [start, part] : Track(0).GetParts())
            for (const auto& [tick, event] : part->GetEvents())
                if (auto* midi = dynamic_cast<CMidiEvent*>(event);
                    midi && tick >= c.range.from && tick <= c.range.to && c.collected(*midi))
                    removed.Insert(midi, tick);
        c.add(added);
        EXPECT_TRUE(Recorded(1, [&] { return m_doc->ReplaceTrackEvents(Track(0), removed, added, c.range, &m_view); }));
        EXPECT_EQ(Filed(), c.expected);
    }
}

TEST_F(ExpressionEditsTest, ReplacedEventsGoAndNewOnesComeWhateverTheToolAndNothingElseMoves)
{
    // The same edit runs under both tools and must give the same result, as the track's events are
    // replaced without regard to the tool chosen.
    for (int tool : {EDIT_TOOL_PENCIL, EDIT_TOOL_BAR_UNIT}) {
        NewSong();
        m_doc->SetEditTool(kEditModeFirstCommand + tool);
        AddNote(0, kBar, 60);
        AddNote(0, kBar + 960, 62);
        // At kBar + 100 this is outside the stretch, which ends at kBar + 60. It goes because it
        // is in the removed list, while controller 7 stays because it is not.
        CMidiEvent* old = Put(Track(0), NewControl(kBar + 100, 11, 90));
        Put(Track(0), NewControl(kBar + 200, 7, 100));
        // Forgets the updates caused by preparing the song, so the check for no hints at the end
        // sees the edit alone.
        m_view.updates.clear();
        CEventList removed, added;
        removed.Add(old);
        for (int tick : {kBar, kBar + 30, kBar + 60})
            added.Add(NewControl(tick, 11, tick - kBar));
        EXPECT_TRUE(Recorded(1, [&] { return m_doc->ReplaceTrackEvents(Track(0), removed, added, {kBar, kBar + 60}, &m_view); }));
        EXPECT_EQ(Controls(11), (std::vector<std::pair<int, int>>{{kBar, 0}, {kBar + 30, 30}, {kBar + 60, 60}})) << tool;
        EXPECT_EQ(Controls(7), (std::vector<std::pair<int, int>>{{kBar + 200, 100}})) << tool;
        EXPECT_EQ(NotesOf(0), (Events{{kBar, 60, 480}, {kBar + 960, 62, 480}})) << tool << ": the bar's notes stay";
        EXPECT_TRUE(EditHints().empty()) << "the sender repaints itself";
    }
}

TEST_F(ExpressionEditsTest, TheHintCoversTheStretchAndEveryTrackWhenTheSongEndMoves)
{
    RecordingView other;
    m_doc->AddView(&other);
    CEventList removed, added;
    // A single event at 100 inside a stretch of 90 to 120: the hint must carry the stretch, not
    // the event's tick.
    added.Add(NewControl(100, 10, 64));
    EXPECT_TRUE(m_doc->ReplaceTrackEvents(Track(0), removed, added, {90, 120}, &m_view));
    ASSERT_EQ(other.updates.size(), 1u);
    EXPECT_EQ(other.updates[0].code, KIVHINT_EVENTS);
    EXPECT_EQ(other.updates[0].track, Track(0).GetId());
    EXPECT_EQ(other.updates[0].tracks, std::vector<int>{Track(0).GetId()});
    EXPECT_EQ(other.updates[0].range, (STickRange{90, 120}));
    // Past the song's end: the end moves, every track is told up to the new end.
    const int end = Song().GetSongEnd();
    CEventList late;
    // Five bars past the present end, so filing it must move the song's end.
    late.Add(NewControl(end + 5 * kBar, 10, 1));
    EXPECT_TRUE(m_doc->ReplaceTrackEvents(Track(0), removed, late, {end + 5 * kBar, end + 5 * kBar}, &m_view));
    ASSERT_EQ(other.updates.size(), 2u);
    EXPECT_GT(other.updates[1].tracks.size(), 1u);
    // The range starts at the old end, not at the new event five bars later, so the views also
    // redraw the bars gained in between.
    EXPECT_EQ(other.updates[1].range.from, end);
    EXPECT_EQ(other.updates[1].range.to, Song().GetSongEnd());
    // The view lives on this test's stack, so the document must let go of it before the function
    // returns.
    m_doc->RemoveView(&other);
}

TEST_F(ExpressionEditsTest, NothingToChangeOrBeyondBar999RecordsNothing)
{
    // With both lists empty there is no change to make, and the call must return without an undo
    // step.
    CEventList none, also;
    Refused([&] { return m_doc->ReplaceTrackEvents(Track(0), none, also, {0, 0}, nullptr); });
    CEventList late;
    late.Add(NewControl(CBeatMap::GetGlobal()->MeasureToTick(999, 0, 0), 11, 1));
    // Clears earlier message boxes so that the count of one below belongs to this refusal.
    CModalRunner::Get().Reset();
    Refused([&] { return m_doc->ReplaceTrackEvents(Track(0), none, late, {0, 0}, nullptr); });
    ASSERT_EQ(CModalRunner::Get().MessageBoxesShown().size(), 1u);
    EXPECT_EQ(CModalRunner::Get().MessageBoxesShown()[0].text, "小节数超过了 999。无法进行此项操作。");
}

TEST_F(ExpressionEditsTest, VelocitiesKeepNotesAudibleAndAnUnchangedSetRecordsNothing)
{
    CMidiEvent* a = AddNote(0, 0, 60);
    CMidiEvent* b = AddNote(0, 480, 62);
    m_view.updates.clear();
    // Asks for 0 on the first note, which must be stored as 1, and for 100 on the second.
    EXPECT_TRUE(Recorded(1, [&] { return m_doc->SetNoteVelocities(Track(0), {{a, 0}, {b, 100}}); }));
    // Undo and redo loaded the track again: the notes are found anew.
    const auto noteAt = [&](int tick) -> CMidiEvent* {
        for (const auto& [start, part] : Track(0).GetParts())
            for (const auto& [at, event] : part->GetEvents())
                if (at == tick && IsNoteEvent(event))
                    return static_cast<CMidiEvent*>(event);
        return nullptr;
    };
    a = noteAt(0);
    b = noteAt(480);
    // The search gives null when no note starts at the tick, so this stops the test before the
    // pointers are used.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetB(), 1) << "the bottom gives the softest note, not a silent one";
    EXPECT_EQ(b->GetB(), 100);
    const auto hints = EditHints();
    ASSERT_EQ(hints.size(), 1u);
    // The first note starts at 0 and is 480 ticks long, so its last tick is 479. The second, at
    // 480, stays out because its velocity did not change.
    EXPECT_EQ(hints[0].range, (STickRange{0, 479})) << "the changed note alone";
    // Asks for the values the notes now hold, so nothing differs and the step count below must
    // still be the one from the first edit.
    Refused([&] { return m_doc->SetNoteVelocities(Track(0), {{a, 1}, {b, 100}}); });
    EXPECT_EQ(UndoSteps(), 1);
}

}  // namespace
