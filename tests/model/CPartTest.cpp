/*
 * Checks a part's queries over its event list, and how that list is shared and loaded. The list is
 * ordered by tick, and range queries add the events found to a list supplied by the caller,
 * returning whether there were any. A clone shares its source's list, so the events live until the
 * last of the parts holding it goes. Loading runs the other way: stored events are fitted to the
 * track that owns the receiving part. Looking for selected events relies on a program-wide count,
 * so a test must not leave a selected event behind.
 */
#include "CPart.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ArchiveHelpers.h"
#include "CMidiPart.h"
#include "SongTestHelpers.h"
#include "TestEvents.h"

namespace {

class CPartTest : public SongFixture {};

// Returns the keys under which the events are filed, in list order. Equal ticks appear once for
// each event, so duplicates show up in comparisons.
std::vector<int> Ticks(const CEventList& list)
{
    std::vector<int> out;
    for (const auto& entry : list)
        out.push_back(entry.first);
    return out;
}

TEST_F(CPartTest, RangeQueriesTakeTheEventsThatStartInsideTheRange)
{
    CMidiTrack track;
    CPart* part = AddPart(track, 0, 3840);
    CEventList& events = part->GetEvents();
    events.Add(Note(0, 60, 960));  // starts before the ranges below and lasts into them
    CMidiEvent* at480 = Note(480);
    events.Add(at480);
    events.Add(Note(480, 64));
    events.Add(Note(960));
    at480->SetSelected(true);

    // Both ends count: 100 to 959 misses the event at 960, and 100 to 960 takes it. The reversed
    // range 960 to 480 must come back empty instead of walking off the list.
    const struct {
        int from, to;
        std::vector<int> ticks;
    } cases[] = {
        {480, 480, {480, 480}},
        {100, 959, {480, 480}},
        {100, 960, {480, 480, 960}},
        {960, 480, {}},
        {1000, 3000, {}},
    };
    for (const auto& c : cases) {
        CEventList out(true);
        EXPECT_EQ(part->GetEventsIn(out, {c.from, c.to}), !c.ticks.empty()) << c.from;
        EXPECT_EQ(Ticks(out), c.ticks) << c.from << ".." << c.to;
    }

    EXPECT_TRUE(part->HasSelectedIn({480, 480}));
    EXPECT_FALSE(part->HasSelectedIn({481, 3000}));
    EXPECT_FALSE(part->HasSelectedIn({960, 480}));

    // A reference-only out list leaves the counts alone; a counting one takes one each.
    {
        CEventList referenceOnly(true);
        EXPECT_TRUE(part->GetSelectedIn(referenceOnly, {0, 3839}));
        EXPECT_EQ(referenceOnly.GetCount(), 1);
        EXPECT_EQ(at480->GetRefCount(), 1);
        // Without the true argument the list holds a reference of its own, raising the count from
        // 1 to 2 until the list is destroyed.
        CEventList counting;
        EXPECT_TRUE(part->GetSelectedIn(counting, {0, 3839}));
        EXPECT_EQ(at480->GetRefCount(), 2);
    }
    // The counting list has left its scope and given its reference back, while the part still
    // holds the event.
    EXPECT_EQ(at480->GetRefCount(), 1);
}

// The walk for the selection skips looking while no event is selected: each way an event comes
// to be selected must count, and each way it stops must uncount, or the walk misses or wastes.
TEST_F(CPartTest, SelectionWalkFindsEventsHoweverTheyCameToBeSelected)
{
    // Selection is tracked for the whole program, so an event left over from another test would
    // make the checks below fail for the wrong reason.
    ASSERT_FALSE(CMusicEvent::AnySelected()) << "a test before left an event selected";
    CMidiEvent* source = Note(0);
    source->SetSelected(true);
    // Stored while the flag is set, so that the load case brings the selection in from the bytes.
    const std::vector<BYTE> storedSelected = StoreBytes(*source);
    const struct {
        const char* how;
        std::function<CMidiEvent*()> make;
    } cases[] = {
        {"flag set", [] { auto* e = Note(240); e->SetSelected(true); return e; }},
        {"copied", [&] { return new CMidiEvent(*source); }},
        {"assigned", [&] { auto* e = Note(240); *e = *source; return e; }},
        {"loaded", [&] { auto* e = Note(240); LoadBytes(*e, storedSelected); return e; }},
    };
    // Cleared again, or the source itself would keep the count up and hide a case that fails to
    // count its event.
    source->SetSelected(false);
    for (const auto& c : cases) {
        {
            CMidiTrack track;
            CPart* part = AddPart(track, 0, 3840);
            ASSERT_FALSE(CMusicEvent::AnySelected()) << c.how;
            source->SetSelected(true);  // what the copy and the assignment take over
            // The lambdas refer to the source, so the copy and assignment cases read its flag at
            // this moment, between the two SetSelected calls.
            CMidiEvent* event = c.make();
            source->SetSelected(false);
            // The part takes the event over. Leaving the inner block destroys the track, its part
            // and the event, which must lower the count again.
            part->GetEvents().Add(event);
            CEventList out(true);
            EXPECT_TRUE(part->GetSelectedIn(out, {0, 3839})) << c.how;
            EXPECT_EQ(out.GetCount(), 1) << c.how;
            EXPECT_TRUE(part->HasSelectedIn({0, 3839})) << c.how;
        }
        // Gone with its part: nothing is left to find.
        EXPECT_FALSE(CMusicEvent::AnySelected()) << c.how;
    }
    // The source was not put in any list, so no Release will free it.
    delete source;
}

TEST_F(CPartTest, MatchingTakesEachEventOnceAtTheFirstPatternItMatches)
{
    CMidiTrack track;
    CPart* part = AddPart(track, 0, 1920);
    part->GetEvents().Add(Note(0));
    part->GetEvents().Add(new CMidiEvent(0, 0, 10, MEK_CONTROL_CHANGE, 7, 100, 0, 0));
    part->GetEvents().Add(new CMidiEvent(0, 0, 20, MEK_CONTROL_CHANGE, 10, 64, 0, 0));
    part->GetEvents().Add(new CMidiEvent(0, 0, 30, MEK_REST, 0, 0, 0, 480));

    CEventList patterns;
    patterns.Add(new CMidiEvent(0, 0, 0, MEK_REST, 0, 0, 0, 480));  // takes notes and rests
    patterns.Add(Note(0, 72));
    patterns.Add(new CMidiEvent(0, 0, 0, MEK_CONTROL_CHANGE, 7, 0, 0, 0));
    CEventList out(true);
    // The note at 0 matches both the rest and the note pattern but is taken once. The controller 7
    // event matches although its value is 100 and the pattern's is 0, while controller 10 at tick
    // 20 matches no pattern.
    EXPECT_TRUE(part->GetMatchingIn(out, patterns, {0, 1919}));
    EXPECT_EQ(Ticks(out), (std::vector<int>{0, 10, 30}));
    CEventList none(true);
    // The range from 11 to 29 holds just the controller 10 event, which no pattern takes.
    EXPECT_FALSE(part->GetMatchingIn(none, patterns, {11, 29}));
}

TEST_F(CPartTest, FindBySerialTakesTheFirstInTickOrder)
{
    CMidiTrack track;
    CPart* part = AddPart(track, 0, 1920);
    EXPECT_EQ(part->FindBySerial(1), nullptr);
    EXPECT_EQ(part->FindIterBySerial(1), part->GetEvents().end());

    CMidiEvent* late = Note(900);
    CMidiEvent* early = Note(100);
    // Forces a duplicate serial. The later event is added first, so finding the early one shows
    // that the search follows ticks and not insertion.
    early->SetSerial(late->GetSerial());
    part->GetEvents().Add(late);
    part->GetEvents().Add(early);
    EXPECT_EQ(part->FindBySerial(late->GetSerial()), early);
}

TEST_F(CPartTest, CloneSharesTheListAndEitherMayGoFirst)
{
    CMidiTrack track;
    CountedEvent::s_nDestroyed = 0;
    {
        CPart* part = AddPart(track, 960, 1920);
        part->SetName("p");
        part->SetFirstFlag(true);
        part->SetValue(7);
        part->SetSecondFlag(true);
        part->GetEvents().Add(new CountedEvent(1000));
        std::unique_ptr<CPart> clone(part->Clone());
        // Both parts use one list, so an event added through either is seen by both.
        EXPECT_EQ(&clone->GetEvents(), &part->GetEvents());
        // Unlike a copied event, a cloned part keeps its source's serial.
        EXPECT_EQ(clone->GetSerial(), part->GetSerial());
        EXPECT_EQ(clone->GetTick(), 960);
        EXPECT_EQ(clone->GetLength(), 1920);
        EXPECT_EQ(clone->GetName(), CString("p"));
        EXPECT_TRUE(clone->GetFirstFlag());
        EXPECT_EQ(clone->GetValue(), 7);
        EXPECT_TRUE(clone->GetSecondFlag());
        EXPECT_EQ(clone->GetOwner(), &track);

        // Destroys the source part while the clone lives on; a list owned by the source alone
        // would take the event with it.
        track.ClearParts();  // the source goes first
        EXPECT_EQ(CountedEvent::s_nDestroyed, 0);
        EXPECT_EQ(clone->GetEvents().GetCount(), 1);
    }
    EXPECT_EQ(CountedEvent::s_nDestroyed, 1);
}

TEST_F(CPartTest, PartClassCodes)
{
    CMidiTrack track;
    std::unique_ptr<CPart> part(CreatePartFromCode(2, &track));
    ASSERT_NE(part, nullptr);
    EXPECT_NE(dynamic_cast<CMidiPart*>(part.get()), nullptr);
    EXPECT_EQ(part->GetOwner(), &track);
    EXPECT_EQ(GetPartClassCode(part.get()), 2);
    // A null part has the code 0, which CreatePartFromCode turns back into null.
    EXPECT_EQ(GetPartClassCode(nullptr), 0);
    for (int code : {0, 1, 3, -1})
        EXPECT_EQ(CreatePartFromCode(code, &track), nullptr) << code;
    // A valid code is not enough: without a track to own the part nothing is created.
    EXPECT_EQ(CreatePartFromCode(2, nullptr), nullptr);

    std::unique_ptr<CMusicEvent> event(part->CreateEvent());
    EXPECT_EQ(event->GetType(), EET_MIDI);
    // The new event has no references yet, so the unique_ptr may delete it directly; no list holds
    // it.
    EXPECT_EQ(event->GetRefCount(), 0);
}

TEST_F(CPartTest, LoadedEventsTakeTheTracksPortAndChannel)
{
    CMidiTrack source;
    CPart* stored = AddPart(source, 0, 1920);
    stored->SetName("名");
    stored->SetValue(-5);
    CMidiEvent* note = Note(100);
    // Port 3 and channel 7 go into the record so that they differ from the target track's 1 and 9.
    note->SetPort(3);
    note->SetChannel(7);
    stored->GetEvents().Add(note);
    std::vector<BYTE> bytes = StoreBytes(*stored);

    CMidiTrack target;
    target.SetPort(1);
    target.SetChannel(9);
    CMidiPart loaded(&target);
    // The target's port and channel are set before this call, because the load hands them to the
    // events it reads.
    EXPECT_EQ(LoadBytes(loaded, bytes), 0u);
    EXPECT_EQ(loaded.GetName(), CString("名"));
    EXPECT_EQ(loaded.GetValue(), -5);
    EXPECT_EQ(loaded.GetLength(), 1920);
    ASSERT_EQ(loaded.GetEvents().GetCount(), 1);
    auto* event = static_cast<CMidiEvent*>(loaded.GetEvents().begin()->second);
    // The serial comes from the record and not from the counter, so the event can still be found
    // by it after a reload.
    EXPECT_EQ(event->GetSerial(), note->GetSerial());
    EXPECT_EQ(event->GetPort(), 1);
    EXPECT_EQ(event->GetChannel(), 9);
    EXPECT_EQ(event->GetTrack(), &target);
    EXPECT_EQ(event->GetOwnerId(), target.GetId());
}

}  // namespace
