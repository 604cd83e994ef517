/*
 * Checks how a track files its parts and reaches the events inside them. Parts are keyed by their
 * start at the time they were added, while tick lookups use the range a part has now, so the two
 * can disagree after a move. Range and serial queries walk the parts and gather events from their
 * lists. The later tests cover lifetime and loading: copied tracks share event lists with their
 * source, and a load replaces the parts or throws on a damaged record.
 */
#include "CMusicTrack.h"

#include <gtest/gtest.h>

#include "ArchiveHelpers.h"
#include "CMidiPart.h"
#include "SongTestHelpers.h"
#include "TestEvents.h"

namespace {

class CMusicTrackTest : public SongFixture {};

TEST_F(CMusicTrackTest, PartAtTickUsesThePartsOwnRange)
{
    CMidiTrack track;
    CPart* first = AddPart(track, 0, 1920);
    CPart* second = AddPart(track, 1920, 1920);
    CPart* empty = AddPart(track, 5000, 0);
    EXPECT_EQ(track.GetPartAt(0), first);
    // A part covers its start but not its end: 1919 still belongs to the first part, 1920 to the
    // second, and 3840 to none.
    EXPECT_EQ(track.GetPartAt(1919), first);
    EXPECT_EQ(track.GetPartAt(1920), second);
    EXPECT_EQ(track.GetPartAt(3840), nullptr);
    // A part of length 0 covers no tick in this lookup, not even its own start, though
    // FindPartByStart still finds it by its key.
    EXPECT_EQ(track.GetPartAt(5000), nullptr);
    EXPECT_EQ(track.GetPartAt(-1), nullptr);

    // The key stays the start at insertion.
    second->SetTick(1000);
    // The second part now runs from 1000 to 2920, so both parts cover 1500. The first wins because
    // its key, 0, comes before 1920.
    EXPECT_EQ(track.GetPartAt(1500), first);
    EXPECT_EQ(track.FindPartByStart(1920)->second.get(), second);
    EXPECT_EQ(track.FindPartByStart(1000), track.GetParts().end());
    EXPECT_EQ(track.FindPartByStart(5000)->second.get(), empty);
}

TEST_F(CMusicTrackTest, PartsWithOneStartKeepTheirOrder)
{
    CMidiTrack track;
    CPart* a = AddPart(track, 960, 100);
    CPart* b = AddPart(track, 0, 100);
    CPart* c = AddPart(track, 960, 200);
    std::vector<CPart*> order;
    for (const auto& entry : track.GetParts())
        order.push_back(entry.second.get());
    // Parts are ordered by start, and equal starts keep the order of insertion, so a stays before
    // c.
    EXPECT_EQ(order, (std::vector<CPart*>{b, a, c}));
    EXPECT_EQ(track.FindPartByStart(960)->second.get(), a);
}

TEST_F(CMusicTrackTest, RangeQueriesGoThroughTheOverlappingParts)
{
    CMidiTrack track;
    CPart* zero = AddPart(track, 100, 0);  // covers tick 100 alone
    CMidiEvent* note = Note(100);
    note->SetSelected(true);
    zero->GetEvents().Add(note);
    CPart* later = AddPart(track, 1920, 1920);
    CMidiEvent* other = Note(2000);
    later->GetEvents().Add(other);

    // Ranges in these queries include both ends, so 100 to 100 is one tick and not an empty range.
    EXPECT_TRUE(track.HasSelectedIn({100, 100}));
    EXPECT_FALSE(track.HasSelectedIn({101, 5000}));
    CEventList out(true);
    EXPECT_TRUE(track.CollectEventsIn(out, {0, 3839}));
    EXPECT_EQ(out.GetCount(), 2);
    CEventList selected(true);
    EXPECT_TRUE(track.CollectSelectedIn(selected, {0, 3839}));
    EXPECT_EQ(selected.GetCount(), 1);
    CEventList none(true);
    // The range overlaps the later part, which starts at 1920, but that part's event at 2000 lies
    // outside it. An overlapping part alone must not make the result true.
    EXPECT_FALSE(track.CollectEventsIn(none, {101, 1999}));

    CEventList::const_iterator node;
    CPart* found = nullptr;
    // On success the call fills both the position in the event list and the part that holds it.
    EXPECT_TRUE(track.FindEventNodeBySerial(other->GetSerial(), node, found));
    EXPECT_EQ(found, later);
    EXPECT_EQ(node->second, other);
    EXPECT_EQ(track.FindEventBySerial(note->GetSerial()), note);
    EXPECT_EQ(track.FindEventBySerial(-7), nullptr);
}

TEST_F(CMusicTrackTest, PortAndChannelReachEveryEvent)
{
    CMidiTrack track;
    AddPart(track, 0, 1920)->GetEvents().Add(Note(0));
    AddPart(track, 1920, 1920)->GetEvents().Add(Note(2000));
    // Set after the events are in place, so the track has to walk its parts and update events that
    // already exist.
    track.SetPort(2);
    track.SetChannel(5);
    for (const auto& part : track.GetParts()) {
        for (const auto& entry : part.second->GetEvents()) {
            EXPECT_EQ(entry.second->GetPort(), 2);
            EXPECT_EQ(entry.second->GetChannel(), 5);
        }
    }
}

TEST_F(CMusicTrackTest, CopyAndSourceOutliveEachOther)
{
    CountedEvent::s_nDestroyed = 0;
    auto source = std::make_unique<CMidiTrack>("源");
    source->SetRecord(true);
    source->SetPort(1);
    source->SetChannel(3);
    source->SetFirstTrackValue(1);
    source->SetSecondTrackValue(2);
    // Two counted events, one in each part, give the total of 2 expected at the end.
    AddPart(*source, 0, 1920)->GetEvents().Add(new CountedEvent(10));
    AddPart(*source, 1920, 1920)->GetEvents().Add(new CountedEvent(2000));

    auto copy = std::make_unique<CMidiTrack>(*source);
    EXPECT_NE(copy->GetId(), source->GetId());
    EXPECT_TRUE(copy->IsRecord());
    EXPECT_EQ(copy->GetPort(), 1);
    EXPECT_EQ(copy->GetChannel(), 3);
    EXPECT_EQ(copy->GetFirstTrackValue(), 1);
    EXPECT_EQ(copy->GetSecondTrackValue(), 2);
    ASSERT_EQ(copy->GetParts().size(), 2u);
    for (const auto& entry : copy->GetParts())
        EXPECT_EQ(entry.second->GetOwner(), copy.get());

    source.reset();
    // The copy's parts share the event lists, so the source's end must destroy nothing.
    EXPECT_EQ(CountedEvent::s_nDestroyed, 0);
    EXPECT_EQ(copy->GetPartAt(2000)->GetEvents().begin()->second->GetTick(), 2000);
    // A copy of the copy keeps the lists alive in turn, which rules out sharing that works for the
    // first copy alone.
    auto second = std::make_unique<CMidiTrack>(*copy);
    copy.reset();
    EXPECT_EQ(CountedEvent::s_nDestroyed, 0);
    second.reset();
    // With the last holder gone each event is destroyed, and exactly once.
    EXPECT_EQ(CountedEvent::s_nDestroyed, 2);
}

TEST_F(CMusicTrackTest, LoadReplacesThePartsAndRefusesAnUnknownPartClass)
{
    CMidiTrack source;
    AddPart(source, 0, 1920)->GetEvents().Add(Note(5));
    AddPart(source, 1920, 960);
    std::vector<BYTE> bytes = StoreBytes(source);

    CMidiTrack target;
    // Three parts against the two stored ones: any left over would show in the count after the
    // load.
    AddPart(target, 0, 100);
    AddPart(target, 100, 100);
    AddPart(target, 200, 100);
    EXPECT_EQ(LoadBytes(target, bytes), 0u);
    ASSERT_EQ(target.GetParts().size(), 2u);
    EXPECT_EQ(target.GetPartAt(1920)->GetLength(), 960);
    EXPECT_EQ(target.GetPartAt(0)->GetEvents().GetCount(), 1);

    // The first part's class code follows the track record and the five music-track fields.
    const size_t codeOffset = 4 + 1 + 1 + 2 + 4 * 4 + 1 + 4;
    std::vector<BYTE> damaged = bytes;
    // Makes sure the offset really hits the class code 2 before it is overwritten; otherwise a
    // changed layout would let the test damage some other field.
    ASSERT_EQ(damaged[codeOffset], 2);
    damaged[codeOffset] = 1;
    CMidiTrack refused;
    EXPECT_THROW(LoadBytes(refused, damaged), CArchiveException);

    std::vector<BYTE> huge = bytes;
    // Turns the count of 2 into 0x7F000002, over two billion parts, which the few bytes that
    // follow cannot supply.
    huge[codeOffset - 1] = 0x7F;  // the part count's high byte
    CMidiTrack tooMany;
    EXPECT_THROW(LoadBytes(tooMany, huge), CArchiveException);
}

}  // namespace
