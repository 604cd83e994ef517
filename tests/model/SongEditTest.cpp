// The song's edit operations: placing, removing with and without closing the gap, shifting and
// re-laying notes, clearing ranges, renumbering pasted events, and what every sequence of them
// keeps: ties only between notes that exist, every event inside a part, the song end after all.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>

#include "ArchiveHelpers.h"
#include "CDrumAssignBase.h"
#include "EventUtils.h"
#include "SPushPlan.h"
#include "SongTestHelpers.h"

namespace {

// Drum voices by key: below 50 voice 1, else voice 0.
class KeyDrums : public CDrumAssignBase {
public:
    // Controllers and other events that are neither notes nor rests get -1, as does null, since
    // the cast then gives null. Key 36 is in voice 1 and key 60 in voice 0, which the drum test
    // relies on.
    int GetVoice(const CMusicEvent* event) const override
    {
        auto* midi = dynamic_cast<const CMidiEvent*>(event);
        if (!midi || (midi->GetKind() != MEK_NOTE && midi->GetKind() != MEK_REST))
            return -1;
        return midi->GetA() < 50 ? 1 : 0;
    }
};

// Holds a song of sixteen tracks with one prepared part at tick 0 of the first track. Tests that
// need a fresh song midway call TearDown and SetUp themselves, after which every pointer into the
// old song is dead.
class SongEditTest : public SongFixture {
protected:
    void SetUp() override
    {
        SongFixture::SetUp();
        // Set before the song is made, so that an assignment asked for while the song or its
        // tracks are built already comes from here.
        CDrumAssignBase::SetFactory(
            []() -> std::unique_ptr<CDrumAssignBase> { return std::make_unique<KeyDrums>(); });
        m_song = std::make_unique<CSong>();
        AddSixteenTracks(*m_song);
        m_track = static_cast<CMidiTrack*>(GetTrackAt(m_song->GetTracks(), 0));
        m_part = m_song->PreparePart(m_track, 0);
    }
    void TearDown() override
    {
        // The song goes first, while the factory and the base fixture's state are still in place.
        m_song.reset();
        CDrumAssignBase::SetFactory(nullptr);
        SongFixture::TearDown();
    }
    // Files the note as it is, without pushing anything. Chords and overlaps can therefore be
    // built with it, which PlaceEvent would pull apart.
    CMidiEvent* Add(int tick, int key = 60, int length = 480)
    {
        CMidiEvent* note = Note(tick, key, length);
        m_song->AddEventToPart(note, m_part);
        return note;
    }
    // Gives the keys of the part's list, in order and with repeats for chords, so it checks where
    // events are filed and not just the ticks they hold.
    std::vector<int> Ticks() const
    {
        std::vector<int> out;
        for (const auto& entry : m_part->GetEvents())
            out.push_back(entry.first);
        return out;
    }

    std::unique_ptr<CSong> m_song;
    CMidiTrack* m_track = nullptr;
    CPart* m_part = nullptr;
};

// A failed ASSERT leaves only this function; the calling test goes on with the notes untied.
void Link(CMidiEvent* a, CMidiEvent* b)
{
    ASSERT_TRUE(TieNotes(a, b));
}

TEST_F(SongEditTest, PlacingPushesOverlappedEventsBack)
{
    CMidiEvent* old = Add(240);
    CMidiEvent* next = Add(720, 64, 240);  // overlapped by the pushed note: moves with it
    CMidiEvent* far = Add(3000);
    EXPECT_TRUE(m_song->PlaceEvent(Note(0), m_part));
    // The new note ends at 480, so the note at 240 moves there and now ends at 960. That covers
    // the one at 720, which moves to 960 and ends at 1200, well before 3000.
    EXPECT_EQ(old->GetTick(), 480);
    EXPECT_EQ(next->GetTick(), 960);
    EXPECT_EQ(far->GetTick(), 3000);
    EXPECT_EQ(Ticks(), (std::vector<int>{0, 480, 960, 3000}));

    // Pushing into measure 999 is refused and leaves the part as it was.
    CMidiEvent* late = Add(998 * 1920 + 1440, 60, 480);
    // The late note ends exactly on the last allowed bar line. The refused one would end 1680
    // ticks into that bar and push the late one to 2160, past the bar's 1920.
    std::vector<BYTE> before = StoreBytes(*m_song);
    // A refused event is not taken over by the song, so the test keeps it and frees it.
    std::unique_ptr<CMidiEvent> refused(Note(998 * 1920 + 1200, 60, 480));
    EXPECT_FALSE(m_song->PlaceEvent(refused.get(), m_part));
    EXPECT_EQ(StoreBytes(*m_song), before);
    EXPECT_EQ(late->GetTick(), 998 * 1920 + 1440);

    EXPECT_FALSE(m_song->PlaceEvent(nullptr, m_part));
    EXPECT_FALSE(m_song->PlaceEvent(refused.get(), nullptr));
}

TEST_F(SongEditTest, PlacingGrowsThePartOverItsEvents)
{
    CMidiEvent* note = Note(1800, 60, 480);
    EXPECT_TRUE(m_song->PlaceEvent(note, m_part));
    // The part grows just far enough to hold the note, 1800 + 480 = 2280, while the song end goes
    // up to the next bar line, 3840.
    EXPECT_EQ(m_part->GetTick() + m_part->GetLength(), 2280);
    EXPECT_EQ(m_song->GetSongEnd(), 3840);
    EXPECT_EQ(note->GetTrack(), m_track);

    CEventList list;
    list.Add(Note(2400));
    list.Add(Note(2400, 67));
    // PlaceEvents treats its events one after the other, so the two at 2400 push each other apart:
    // one stays and the other starts at 2880. PlaceEventGroup, tested next, keeps such a chord
    // together.
    EXPECT_TRUE(m_song->PlaceEvents(list, m_part));
    // A note placed on a note of another key pushes it: every note matches a note pattern.
    EXPECT_EQ(Ticks(), (std::vector<int>{1800, 2400, 2880}));
}

TEST_F(SongEditTest, PlacingAGroupKeepsItsChordsAndPushesTheRestBack)
{
    CMidiEvent* old = Add(240, 64);
    CMidiEvent* far = Add(3000);
    CEventList chord;
    CMidiEvent* low = Note(0, 60, 480);
    CMidiEvent* high = Note(0, 67, 960);
    chord.Add(low);
    chord.Add(high);
    EXPECT_TRUE(m_song->PlaceEventGroup(chord, m_track, 0));
    // Neither member moves the other; the track's note goes behind the longer one.
    EXPECT_EQ(low->GetTick(), 0);
    EXPECT_EQ(high->GetTick(), 0);
    EXPECT_EQ(old->GetTick(), 960);
    EXPECT_EQ(far->GetTick(), 3000);
    EXPECT_EQ(high->GetTrack(), m_track);

    // Without a track the group is refused. An empty group succeeds because there is nothing to
    // place.
    EXPECT_FALSE(m_song->PlaceEventGroup(chord, nullptr, 0));
    CEventList none;
    EXPECT_TRUE(m_song->PlaceEventGroup(none, m_track, 0));
}

TEST_F(SongEditTest, AGroupRefusedPartwayLeavesTheSongAsItWas)
{
    // The start of the last allowed bar. Whatever is pushed past kLastBar + 1920 makes the
    // placement fail.
    constexpr int kLastBar = 998 * 1920;
    struct Case {
        const char* what;
        // The group is placed at tick 100. A part starting at 9600 must first grow back to reach
        // it, and that growth has to be undone too when the group is refused.
        int partStart;  // of the one part of the track placed into
        bool alone;     // the refused event is the group's only one
    };
    const Case cases[] = {
        {"the part holds the tick", 0, false},
        {"the part grows back to the tick", 5 * 1920, false},
        {"one event refused", 0, true},
        {"one event refused, the part grown back", 5 * 1920, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        auto* track = static_cast<CMidiTrack*>(GetTrackAt(m_song->GetTracks(), 3));
        // The length is chosen so that the part ends exactly where the last allowed bar ends,
        // whatever its start.
        CPart* part = AddPart(*track, c.partStart, kLastBar + 1920 - c.partStart);
        m_song->AddEventToPart(Note(c.partStart + 960, 62), part);
        // The notes the group's last event pushes past bar 999, side by side and apart, with an
        // event between them at their tick: the order of them all must come back too.
        m_song->AddEventToPart(Note(kLastBar + 1440, 60, 480), part);
        m_song->AddEventToPart(Note(kLastBar + 1440, 62, 480), part);
        m_song->AddEventToPart(new CMidiEvent(0, 0, kLastBar + 1440, MEK_CONTROL_CHANGE, 7, 90, 0, 0),
                               part);
        m_song->AddEventToPart(Note(kLastBar + 1500, 64, 480), part);
        // Brings the song end up to date before the bytes are taken, so that a difference
        // afterwards can come only from the placement.
        m_song->UpdateEnd(false);
        const std::vector<BYTE> before = StoreBytes(*m_song);
        CEventList group;
        if (c.alone) {
            // This note ends exactly at the end of the last bar and would fit on its own. It fails
            // because the notes under it would have to start where the bar ends.
            group.Add(Note(kLastBar + 1200, 60, 720));
        } else {
            // The first two events have room, the second even pushing the note already at its
            // tick. Only the third fails, by pushing notes out of the last bar, so there are
            // earlier changes to take back.
            group.Add(Note(100, 64, 240));
            group.Add(Note(c.partStart + 960, 62, 480));
            group.Add(Note(kLastBar + 1200, 60, 480));
        }
        EXPECT_FALSE(m_song->PlaceEventGroup(group, track, 100));
        EXPECT_EQ(StoreBytes(*m_song), before);
    }
}

// Every entry of the track's parts as (key, tick, length, kind, note), parts in order.
std::vector<std::array<int, 5>> Shape(const CMidiTrack& track)
{
    // Serials are left out on purpose: two songs built alike hold different ones, and their shapes
    // must still compare equal.
    std::vector<std::array<int, 5>> out;
    for (const auto& entry : track.GetParts()) {
        // A part's own row holds its tick and length in the first two places. The -1 in the third
        // place tells it from event rows, whose length is never negative in these songs.
        out.push_back({entry.second->GetTick(), entry.second->GetLength(), -1, -1, -1});
        for (const auto& [key, event] : entry.second->GetEvents()) {
            // The cast is unchecked, so this works only for tracks that hold nothing but
            // CMidiEvent objects.
            const auto* midi = static_cast<const CMidiEvent*>(event);
            out.push_back({key, event->GetTick(), event->GetLength(), midi->GetKind(), midi->GetA()});
        }
    }
    return out;
}

TEST(SongPushPlanTest, APlannedPushIsThePushThePlacementMakes)
{
    // Things that can make a plan out of date before it is used. Apart from kNone, the test asks
    // only that the result equals a placement without a plan.
    enum class Meddle {
        kNone, kListChanged, kOtherEvent, kOtherTick, kShorterEvent, kGroupOfTwo, kPlanKept, kBlockBroken,
        kBlockGrown
    };
    struct Case {
        const char* what;
        int partStart;   // -1: the track has no part
        int partLength;
        int tick;        // where the new note goes
        int length;      // its length
        Meddle meddle;   // what happens between the plan and the placement
        // Checked for the cases without meddling only.
        bool fits;       // the plan's word on the part
    };
    const Case cases[] = {
        {"a chain pushed inside the part", 0, 20000, 100, 240, Meddle::kNone, true},
        {"nothing in the way", 0, 20000, 5000, 240, Meddle::kNone, true},
        {"the chain pushed past the part's end", 0, 2000, 100, 240, Meddle::kNone, false},
        {"a tick before the part", 960, 20000, 100, 240, Meddle::kNone, false},
        {"no part", -1, 0, 100, 240, Meddle::kNone, false},
        {"an entry added after the plan", 0, 20000, 100, 240, Meddle::kListChanged, true},
        {"another event placed", 0, 20000, 100, 240, Meddle::kOtherEvent, true},
        {"the event moved to another tick", 0, 20000, 100, 240, Meddle::kOtherTick, true},
        {"the event made shorter", 0, 20000, 100, 240, Meddle::kShorterEvent, true},
        {"placed with another event", 0, 20000, 100, 240, Meddle::kGroupOfTwo, true},
        {"the plan kept from the placement", 0, 20000, 100, 240, Meddle::kPlanKept, true},
        // The list's entries stay as they were: only a walk sees that the chain now stops there.
        {"the block's first note made too short to carry the chain on", 0, 20000, 100, 240, Meddle::kBlockBroken,
         true},
        {"the block's last note made long enough to reach the note after it", 0, 20000, 100, 240,
         Meddle::kBlockGrown, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same song twice: one placed with a plan, one without.
        auto build = [&c](CSong& song) {
            AddSixteenTracks(song);
            auto* track = static_cast<CMidiTrack*>(GetTrackAt(song.GetTracks(), 2));
            // A start of -1 leaves the track without a part, so its shape is empty and the plan
            // must say that nothing fits.
            if (c.partStart >= 0) {
                // The notes start at 150, 450, 750 and so on up to 1650 and are 400 long. Each
                // reaches 100 ticks into the next, so moving the first one back moves them all.
                CPart* part = AddPart(*track, c.partStart, c.partLength);
                // Overlapping notes in a chain, a controller among them (another kind: it stays),
                // and a note well after the chain.
                for (int k = 0; k < 6; ++k)
                    song.AddEventToPart(Note(c.partStart + 150 + 300 * k, 60 + k, 400), part);
                song.AddEventToPart(new CMidiEvent(0, 0, c.partStart + 500, MEK_CONTROL_CHANGE, 7, 90, 0, 0), part);
                // The far note ends at 9240 and is added only where the part has room for it. In
                // the short part it would stretch the part and spoil the case.
                if (c.partLength > 9240)
                    song.AddEventToPart(Note(c.partStart + 9000, 72, 240), part);
            }
            song.UpdateEnd(false);
            return track;
        };
        auto meddle = [&c](CSong& song, CMidiTrack& track, CMidiEvent& note) {
            // Done to both songs alike, so the one placed without a plan shows what the right
            // result is after the change.
            switch (c.meddle) {
            case Meddle::kListChanged:
                song.AddEventToPart(Note(c.tick + 100, 50, 200), song.PreparePart(&track, c.tick));
                break;
            case Meddle::kOtherEvent: {
                // The other note goes in at the very tick the plan was made for, so the part's
                // list is no longer the one the plan saw.
                CEventList other;
                other.Add(Note(c.tick, 40, 120));
                EXPECT_TRUE(song.PlaceEventGroup(other, &track, c.tick));
                break;
            }
            // Past the chain, and too short to reach it: the plan's block is no longer pushed.
            case Meddle::kOtherTick: note.SetTick(c.tick + 2500); break;
            // From 100 the note now ends at 140, before the chain starts at 150, so nothing may be
            // pushed.
            case Meddle::kShorterEvent: note.SetLength(40); break;
            case Meddle::kBlockBroken:
                // Leaves at the first note by tick, the one at 150. Even when pushed to 340 it now
                // ends at 380, short of the next note at 450.
                for (const auto& [key, event] : song.PreparePart(&track, c.tick)->GetEvents()) {
                    const auto* midi = static_cast<const CMidiEvent*>(event);
                    if (midi->GetKind() == MEK_NOTE && event != &note)
                        return event->SetLength(40);
                }
                break;
            case Meddle::kBlockGrown:
                // The chain's last note, at 1650, reaches past the note at 9000.
                for (const auto& [key, event] : song.PreparePart(&track, c.tick)->GetEvents()) {
                    // The key is 150 + 5 * 300 after the part's start. With 7400 ticks the note
                    // ends at 9050, so the note at 9000 has to be pushed as well, which the plan
                    // did not foresee.
                    if (key == c.partStart + 1650)
                        return event->SetLength(7400);
                }
                break;
            default: break;
            }
        };
        auto place = [&c](CSong& song, CMidiTrack& track, CMidiEvent* note, SPushPlan* plan) {
            CEventList group;
            group.Add(note);
            // A plan is made for one event. With a second one in the group it cannot stand for the
            // whole placement.
            if (c.meddle == Meddle::kGroupOfTwo)
                group.Add(Note(note->GetTick(), 30, 60));
            // The tick comes from the note, not from the case, so a note moved by the meddling is
            // placed at 2600 although the plan was made for 100.
            return song.PlaceEventGroup(group, &track, note->GetTick(), c.meddle == Meddle::kPlanKept ? nullptr : plan);
        };

        CSong planned, plain;
        CMidiTrack* plannedTrack = build(planned);
        CMidiTrack* plainTrack = build(plain);
        // Taken before the plan is made, as the state that the changes are measured against below.
        const auto before = Shape(*plannedTrack);
        CMidiEvent* plannedNote = Note(c.tick, 64, c.length);
        CMidiEvent* plainNote = Note(c.tick, 64, c.length);
        // Made while the note is still outside the song. The same plan object is later handed to
        // the placement and read again after it.
        SPushPlan plan = planned.PlanPush(*plannedNote, *plannedTrack, c.tick);
        meddle(planned, *plannedTrack, *plannedNote);
        meddle(plain, *plainTrack, *plainNote);
        ASSERT_TRUE(place(planned, *plannedTrack, plannedNote, &plan));
        ASSERT_TRUE(place(plain, *plainTrack, plainNote, nullptr));
        // Parts, keys, ticks and lengths must all agree, so an outdated plan may not leave a trace
        // in the result.
        EXPECT_EQ(Shape(*plannedTrack), Shape(*plainTrack));
        if (c.meddle != Meddle::kNone)
            continue;
        // The plan names what the placement touched: every key an entry left or took, the end of
        // everything filed, and whether the parts stayed as they were.
        EXPECT_EQ(plan.partFits, c.fits);
        const auto after = Shape(*plannedTrack);
        // The first row is the first part's. It exists only if the track had a part, which is why
        // the empty check comes first. An unchanged start and length mean that the part was large
        // enough.
        EXPECT_EQ(plan.partFits,
                  !before.empty() && after.front()[0] == before.front()[0] && after.front()[1] == before.front()[1]);
        std::vector<int> touched;
        for (const auto& entry : before) {
            // Rows are compared as a whole, so an event that moved counts twice: its old row is
            // gone, giving the key it left, and its new row appears below, giving the key it took.
            if (entry[2] >= 0 && std::find(after.begin(), after.end(), entry) == after.end())
                touched.push_back(entry[0]);
        }
        for (const auto& entry : after) {
            if (entry[2] < 0)
                continue;
            if (std::find(before.begin(), before.end(), entry) == before.end()) {
                touched.push_back(entry[0]);
                // An event of length 0 still takes up one tick.
                EXPECT_LE(entry[1] + std::max(entry[2], 1), plan.end) << "an event filed at " << entry[0];
            }
        }
        for (int key : touched) {
            EXPECT_GE(key, plan.firstKey);
            EXPECT_LE(key, plan.lastKey);
        }
        EXPECT_EQ(plan.tick, c.tick);
    }
}

TEST_F(SongEditTest, RemovingATiedNoteUnlinksItsPartners)
{
    CMidiEvent* a = Add(0);
    CMidiEvent* b = Add(480);
    CMidiEvent* c = Add(960);
    Link(a, b);
    Link(b, c);
    // The last three arguments say whether followers are shifted, whether the whole gap is closed,
    // and whether the partners may be tied to each other (unlinkTies).
    m_song->RemoveEvent(b, m_part, false, false, true);
    // The first does not end where the third starts: both stay untied.
    EXPECT_FALSE(a->IsTied());
    EXPECT_FALSE(c->IsTied());
    EXPECT_EQ(a->GetTieTo(), -1);
    EXPECT_EQ(c->GetTieFrom(), -1);

    // Partners that touch are tied again with unlinkTies; without it they only lose the link.
    CMidiEvent* d = Add(2000, 60, 0);
    // A note of length 0 counts as one tick long, so the one at 2000 ends at 2001. Both later
    // notes start there and either can follow it in a tie.
    CMidiEvent* e = Add(2001, 60, 0);
    CMidiEvent* f = Add(2001, 60, 0);
    Link(d, f);
    // The links are rewritten by hand into a chain of three in which the last two share a tick.
    // The outer notes already carry the tied flag from Link; only the middle one still needs it.
    d->SetTieTo(e->GetSerial());
    e->SetTied(true);
    e->SetTieFrom(d->GetSerial());
    e->SetTieTo(f->GetSerial());
    f->SetTieFrom(e->GetSerial());
    // With the middle note gone, the first ends at 2001, where the last starts, so the two are
    // linked directly.
    m_song->RemoveEvent(e, m_part, false, false, true);
    EXPECT_EQ(d->GetTieTo(), f->GetSerial());
    EXPECT_TRUE(f->IsTied());
    m_song->RemoveEvent(f, m_part, false, false, false);
    EXPECT_FALSE(d->IsTied());
}

TEST_F(SongEditTest, RemovingWithShiftReLaysTheMeasure)
{
    // Shifting without closing the gap re-lays only the removed note's own measure. The follower
    // at 2160 moves to 1920, and the one at 3840 is already in the next bar.
    struct Case {
        const char* what;
        int removed, follower, expected;
    } cases[] = {
        {"a follower after the note", 1920, 1920 + 480, 1920},
        {"a follower 240 into the measure", 1920, 1920 + 240, 1920},
        {"a follower in the next measure stays", 1920, 3840, 3840},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty part, so the first entry of the list is the follower.
        m_part->RemoveAll();
        CMidiEvent* removed = Add(c.removed);
        CMidiEvent* follower = Add(c.follower, 62, 240);
        m_song->RemoveEvent(removed, m_part, true, false, true);
        EXPECT_EQ(follower->GetTick(), c.expected);
        // The entry must be refiled under the new tick, not just have its event changed.
        EXPECT_EQ(m_part->GetEvents().begin()->first, c.expected);
    }
    // A chord member at the removed tick stops the walk.
    m_part->RemoveAll();
    CMidiEvent* removed = Add(0);
    Add(0, 64);
    CMidiEvent* after = Add(480, 67);
    m_song->RemoveEvent(removed, m_part, true, false, true);
    // The other chord note still fills 0 to 480, so the follower must not move onto it.
    EXPECT_EQ(after->GetTick(), 480);
}

TEST_F(SongEditTest, RemovingWithClosedGapMovesTheRestBack)
{
    CMidiEvent* lone = Add(480);
    CMidiEvent* next = Add(960);
    CEventList::const_iterator cc = m_part->GetEvents().Insert(
        new CMidiEvent(0, 0, 1000, MEK_CONTROL_CHANGE, 7, 100, 0, 0), 1000);
    m_song->RemoveEvent(lone, m_part, true, true, true);
    // The removed note freed 480 ticks, and the next note moves by that much from 960.
    EXPECT_EQ(next->GetTick(), 480);
    EXPECT_EQ(cc->second->GetTick(), 1000);  // not a note: stays

    // Removing one note of a chord frees no time.
    CMidiEvent* chord = Add(1920);
    Add(1920, 64);
    CMidiEvent* later = Add(2400);
    m_song->RemoveEvent(chord, m_part, true, true, true);
    // The other chord note still sounds from 1920 to 2400.
    EXPECT_EQ(later->GetTick(), 2400);
}

TEST_F(SongEditTest, DrumVoicesCloseTheirOwnGaps)
{
    auto* drums = static_cast<CMidiTrack*>(GetTrackAt(m_song->GetTracks(), 9));
    drums->SetKind(TK_DRUM);
    // Points the fixture at the drum track's part, so that Add files the following notes there.
    m_part = m_song->PreparePart(drums, 0);
    CMidiEvent* kick = Add(0, 36);
    CMidiEvent* kick2 = Add(480, 36);
    CMidiEvent* hat = Add(480, 60);
    m_song->RemoveEvent(kick, m_part, true, true, true);
    // Removing the first kick frees 0 to 480 in voice 1 only. The second kick moves into it, while
    // the hat at the same tick is in voice 0 and stays.
    EXPECT_EQ(kick2->GetTick(), 0);
    EXPECT_EQ(hat->GetTick(), 480);
    // Takes the start tick, the distance, the part and the voice: voice 0 from 480 on moves back
    // by 240, so the hat lands on 240.
    m_song->ShiftVoiceNotesBack(480, 240, m_part, 0);
    EXPECT_EQ(hat->GetTick(), 240);
}

TEST_F(SongEditTest, ShiftsStayInsideThePart)
{
    AddPart(*m_track, 3840, 1920);
    CPart* late = m_track->GetPartAt(3840);
    CMidiEvent* note = Note(4000);
    m_song->AddEventToPart(note, late);
    // Moving 4000 back by 1000 would give 3000, in front of the part. The note stops at the part's
    // start, 3840.
    m_song->ShiftNotesBack(0, 1000, late);
    EXPECT_EQ(note->GetTick(), 3840);

    // Re-laying later grows the part over the moved notes.
    CMidiEvent* first = Add(0);
    CMidiEvent* second = Add(960);
    // A negative amount moves the notes after the given one later: 960 + 800 = 1760. The given
    // note stays, and the second now ends at 2240, which part and song must reach.
    m_song->RelayMeasureNotes(first, -800, m_part);
    EXPECT_EQ(first->GetTick(), 0);
    EXPECT_EQ(second->GetTick(), 1760);
    EXPECT_GE(m_part->GetTick() + m_part->GetLength(), 2240);
    EXPECT_GE(m_song->GetSongEnd(), 2240);
}

TEST_F(SongEditTest, ClearingRangesUnlinksTies)
{
    CMidiEvent* a = Add(0);
    CMidiEvent* b = Add(480);
    Link(a, b);
    m_part->GetEvents().Insert(new CMidiEvent(0, 0, 500, MEK_CONTROL_CHANGE, 7, 1, 0, 0), 500);
    // The start tick decides what is cleared: the first note sounds until 480, inside the range,
    // but starts at 0 and stays. The controller at 500 stays because it is no note.
    m_song->ClearNotesInRange(m_track, 400, 600);
    EXPECT_EQ(Ticks(), (std::vector<int>{0, 500}));
    EXPECT_FALSE(a->IsTied());
    Add(480);
    // This call takes every kind of event, so both the new note at 480 and the controller at 500
    // go.
    m_song->EraseTrackRange(m_track, 400, 600);
    EXPECT_EQ(Ticks(), (std::vector<int>{0}));
    // A null track is accepted and does nothing; the call only has to return.
    m_song->EraseTrackRange(nullptr, 0, 1);
}

TEST_F(SongEditTest, RenumberingKeepsLinksInsideTheList)
{
    CMidiEvent* a = Add(0);
    CMidiEvent* b = Add(480);
    Link(a, b);
    // This attribute names two events by serial, read back below as GetX and GetY, so renumbering
    // has to rewrite it or drop it.
    b->ModifyAttributes().Add(CAttribute(5, a->GetSerial(), b->GetSerial(), ""));

    CEventList only;
    only.Add(b);
    int old = b->GetSerial();
    // The tie partner is not in the list, so a link to its serial would point outside the
    // renumbered events. The tie is cleared and the attribute that names the partner is removed.
    CSong::RenumberSerials(only);
    EXPECT_NE(b->GetSerial(), old);
    EXPECT_EQ(b->GetTieFrom(), -1);
    EXPECT_FALSE(b->IsTied());
    EXPECT_EQ(b->GetAttributes().GetCount(), 0);

    CMidiEvent* c = Add(960);
    CMidiEvent* d = Add(1440);
    Link(c, d);
    d->ModifyAttributes().Add(CAttribute(5, c->GetSerial(), d->GetSerial(), ""));
    CEventList both;
    both.Add(c);
    both.Add(d);
    // The first note points forward to the second and the second back to the first, so links can
    // be rewritten only when the new serials of both are known.
    CSong::RenumberSerials(both);
    EXPECT_EQ(d->GetTieFrom(), c->GetSerial());
    EXPECT_EQ(c->GetTieTo(), d->GetSerial());
    EXPECT_EQ(d->GetAttributes().begin()->GetX(), c->GetSerial());
    EXPECT_EQ(d->GetAttributes().begin()->GetY(), d->GetSerial());
    EXPECT_EQ(both.FindBySerial(d->GetSerial())->second, d);
}

TEST_F(SongEditTest, PasteNeverShrinksThePart)
{
    AddPart(*m_track, 0, 1920);  // unused: the prepared part holds tick 0
    m_part->SetLength(7680);
    CEventList clip;
    clip.Add(Note(960, 60, 1920));
    // The clip ends at 2880, well inside the 7680 ticks, and the part must not be cut down to the
    // pasted end.
    EXPECT_TRUE(m_song->PasteEvents(m_track, clip, false));
    EXPECT_EQ(m_part->GetTick(), 0);
    EXPECT_EQ(m_part->GetLength(), 7680);

    // An event on a bar line with length 1 stays inside its part.
    CEventList bar;
    // 9600 is the start of the sixth bar. With a length of 1 the event ends at 9601, so a part
    // that ended on the bar line would leave it outside.
    bar.Add(new CMidiEvent(0, 0, 9600, MEK_CONTROL_CHANGE, 7, 1, 0, 1));
    EXPECT_TRUE(m_song->PasteEvents(m_track, bar, true));
    // With the last argument true the track's first part is now the one at 9600: the part that
    // stood at 0 is gone.
    const CPart& part = *m_track->GetParts().begin()->second;
    EXPECT_EQ(part.GetTick(), 9600);
    EXPECT_GE(part.GetLength(), 1);
    EXPECT_GE(m_song->GetSongEnd(), 9601);
}

// Each edit changes the song, and loading the copy stored before it gives back the same bytes,
// as an undo of the edit's snapshot does.
TEST_F(SongEditTest, EveryEditUndoesByteForByte)
{
    // Holds what an edit may need. It is built anew for each edit, because the song it points into
    // is replaced every time.
    struct Scene {
        CSong& song;
        CMidiTrack* track;
        CPart* part;
        std::vector<CMidiEvent*> notes;
    };
    struct Edit {
        const char* what;
        std::function<void(Scene&)> run;
    };
    const Edit edits[] = {
        {"place", [](Scene& t) { t.song.PlaceEvent(Note(240, 60, 480), t.part); }},
        {"remove", [](Scene& t) { t.song.RemoveEvent(t.notes[1], t.part, false, false, true); }},
        {"remove, gap closed",
         [](Scene& t) { t.song.RemoveEvent(t.notes[1], t.part, true, true, true); }},
        {"remove, measure re-laid",
         [](Scene& t) { t.song.RemoveEvent(t.notes[1], t.part, true, false, true); }},
        {"remove a list", [](Scene& t) {
             // Takes the first and third of three tied notes, so the middle one loses both
             // partners in one call.
             CEventList some;
             some.Add(t.notes[0]);
             some.Add(t.notes[2]);
             t.song.RemoveEvents(some, t.part, true, true, true);
         }},
        {"shift", [](Scene& t) { t.song.ShiftNotesBack(960, 240, t.part); }},
        {"re-lay", [](Scene& t) { t.song.RelayMeasureNotes(t.notes[0], -240, t.part); }},
        {"clear notes", [](Scene& t) { t.song.ClearNotesInRange(t.track, 0, 500); }},
        {"erase range", [](Scene& t) { t.song.EraseTrackRange(t.track, 400, 2000); }},
        {"paste", [](Scene& t) {
             CEventList clip;
             clip.Add(Note(480, 60, 240));
             t.song.PasteEvents(t.track, clip, false);
         }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        TearDown();
        SetUp();
        // Three notes side by side in one key, then a note of another key that runs from 1440 over
        // the bar line to 2400.
        Scene scene{*m_song, m_track, m_part, {Add(0), Add(480), Add(960), Add(1440, 64, 960)}};
        // The ties make every edit that moves or removes a note deal with links too, and the
        // stored copy has to bring those back as well.
        TieNotes(scene.notes[0], scene.notes[1]);
        TieNotes(scene.notes[1], scene.notes[2]);
        const std::vector<BYTE> original = StoreBytes(*m_song);
        edit.run(scene);
        // An edit that did nothing would make the comparison after loading pass for no reason.
        EXPECT_NE(StoreBytes(*m_song), original);
        // LoadBytes gives 0 on success. The scene's pointers are not used from here on, since
        // loading replaces the song's contents.
        EXPECT_EQ(LoadBytes(*m_song, original), 0u);
        EXPECT_EQ(StoreBytes(*m_song), original);
    }
}

// Ties name existing notes that name them back, tied exactly when linked; every event lies inside
// a part of its track; the song end lies after every event.
void ExpectSongIsSound(const CSong& song, const CMidiTrack& track)
{
    // A failed ASSERT leaves this function only, so callers have to ask HasFatalFailure to stop on
    // it.
    int lastEnd = 0;
    for (const auto& partEntry : track.GetParts()) {
        const CPart& part = *partEntry.second;
        for (const auto& entry : part.GetEvents()) {
            const CMusicEvent* event = entry.second;
            int end = event->GetTick() + std::max(event->GetLength(), 1);
            // Keys and ticks must agree, as searches by tick go by the key the event is filed
            // under.
            ASSERT_EQ(entry.first, event->GetTick());
            ASSERT_GE(event->GetTick(), part.GetTick());
            ASSERT_LE(end, part.GetTick() + part.GetLength()) << "event at " << event->GetTick();
            lastEnd = std::max(lastEnd, end);
            auto* note = dynamic_cast<const CMidiEvent*>(event);
            if (!note || note->GetKind() != MEK_NOTE)
                continue;
            // The flag is set exactly when at least one link is, so neither a bare flag nor an
            // unflagged link passes.
            ASSERT_EQ(note->IsTied(), note->GetTieFrom() >= 0 || note->GetTieTo() >= 0);
            if (note->GetTieFrom() >= 0) {
                // Partners are looked for in the whole track, since a tie may cross from one part
                // into the next. A serial that no longer exists gives null and fails the check
                // below.
                auto* from = dynamic_cast<CMidiEvent*>(track.FindEventBySerial(note->GetTieFrom()));
                ASSERT_TRUE(from && from->GetTieTo() == note->GetSerial());
            }
            if (note->GetTieTo() >= 0) {
                auto* to = dynamic_cast<CMidiEvent*>(track.FindEventBySerial(note->GetTieTo()));
                ASSERT_TRUE(to && to->GetTieFrom() == note->GetSerial());
            }
        }
    }
    // Compared after all parts are walked, against the latest end found in them; an empty track
    // gives 0.
    ASSERT_GE(song.GetSongEnd(), lastEnd);
}

CMidiEvent* RandomNote(const CMidiTrack& track, std::mt19937& random)
{
    // Collects the notes first so that each is equally likely, however they are spread over the
    // parts. Controllers and rests are left out.
    std::vector<CMidiEvent*> notes;
    for (const auto& partEntry : track.GetParts()) {
        for (const auto& entry : partEntry.second->GetEvents()) {
            auto* midi = dynamic_cast<CMidiEvent*>(entry.second);
            if (midi && midi->GetKind() == MEK_NOTE)
                notes.push_back(midi);
        }
    }
    // Without this the upper bound, size() - 1, would wrap around to a huge number.
    if (notes.empty())
        return nullptr;
    return notes[std::uniform_int_distribution<size_t>(0, notes.size() - 1)(random)];
}

TEST_F(SongEditTest, RandomEditsKeepTheSongSound)
{
    // A fixed seed repeats the same run with one compiler and library. The distributions and the
    // order in which several pick calls in one argument list run may differ between them.
    std::mt19937 random(12345);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    for (int step = 0; step < 3000; ++step) {
        // Ticks from 0 to 9360 in steps of 240 and just three keys: few enough that notes often
        // meet, overlap and share ticks.
        int tick = pick(40) * 240;
        int length = (pick(4) + 1) * 240;
        int key = 60 + pick(3);
        // Runs for every operation, even those that do not use it, so a step may create a part and
        // nothing else.
        CPart* part = m_song->PreparePart(m_track, tick);
        ASSERT_NE(part, nullptr);
        CMidiEvent* some = RandomNote(*m_track, random);
        // The chosen note may lie in another part than the one prepared for the tick, and the
        // edits need the part that holds it.
        CPart* somePart = some ? m_track->GetPartAt(some->GetTick()) : nullptr;
        int op = pick(10);
        SCOPED_TRACE(op);
        switch (op) {
        case 0:
            m_song->InsertTrackEvent(m_track, Note(tick, key, length));
            break;
        case 1:
            m_song->PlaceEvent(Note(tick, key, length), part);
            break;
        case 2:
            if (some && somePart)
                m_song->RemoveEvent(some, somePart, pick(2), pick(2), pick(2));
            break;
        case 3:
            if (some) {
                // May be the same note, an earlier one or one far away. TieNotes may refuse; its
                // answer is ignored, because the song must stay sound either way.
                CMidiEvent* next = RandomNote(*m_track, random);
                TieNotes(some, next);
            }
            break;
        case 4:
            // The amount is -120, 0 or 120, so notes are re-laid later, not at all or earlier.
            if (some && somePart)
                m_song->RelayMeasureNotes(some, (pick(3) - 1) * 120, somePart);
            break;
        case 5:
            m_song->ClearNotesInRange(m_track, tick, tick + length);
            break;
        case 6:
            m_song->EraseTrackRange(m_track, tick, tick + 120);
            break;
        case 7: {
            CEventList clip;
            clip.Add(Note(tick, key, length));
            m_song->PasteEvents(m_track, clip, false);
            break;
        }
        case 8: {
            // The events are gathered before any is removed, so the part's list does not change
            // while it is walked.
            CEventList some2;
            for (const auto& entry : part->GetEvents()) {
                if (pick(4) == 0)
                    some2.Add(entry.second);
            }
            m_song->RemoveEvents(some2, part, true, true, true);
            break;
        }
        default:
            if (some && somePart) {
                // A tied pair made for the next steps to break.
                CMidiEvent* partner = Note(some->GetTick() + std::max(some->GetLength(), 1),
                                           some->GetA(), 240);
                // The partner starts where the chosen note ends and is filed without pushing, so
                // it can overlap notes already there.
                m_song->AddEventToPart(partner, somePart);
                TieNotes(some, partner);
            }
            break;
        }
        ExpectSongIsSound(*m_song, *m_track);
        if (HasFatalFailure())
            FAIL() << "after step " << step;
    }
}

// Removing a list at once gives the song that removing it one by one gives, byte for byte.
TEST_F(SongEditTest, RemovingAListEqualsRemovingOneByOne)
{
    // Each seed is run for a plain and for a drum track, and each of those twice: one by one and
    // as a list.
    for (int seed = 0; seed < 30; ++seed) {
        SCOPED_TRACE(seed);
        for (bool drums : {false, true}) {
            std::vector<BYTE> results[2];
            std::string shown[2];
            std::vector<BYTE> original;
            for (int way = 0; way < 2; ++way) {
                // Both songs must hand out the same serials or their bytes would differ. It is
                // reset before SetUp, as events made there may already take some.
                CMusicEvent::s_nNextSerial = 1;
                SetUp();
                if (drums)
                    m_track->SetKind(TK_DRUM);
                // Seeded again for each way, so both build the same sixty notes in the same order.
                std::mt19937 build(seed);
                auto draw = [&](int n) {
                    return std::uniform_int_distribution<int>(0, n - 1)(build);
                };
                std::vector<CMidiEvent*> notes;
                for (int i = 0; i < 60; ++i) {
                    // About one note in eight has length 0; the others have 120 to 480 ticks. Many
                    // overlap or share a tick.
                    int length = draw(8) == 0 ? 0 : (draw(4) + 1) * 120;
                    notes.push_back(Add(draw(50) * 120, 30 + draw(40), length));
                    if (draw(5) == 0)
                        m_part->GetEvents().Add(
                            new CMidiEvent(0, 0, draw(50) * 120, MEK_CONTROL_CHANGE, 7, 1, 0, 0));
                }
                CEventList removed;
                // A generator of its own, seeded alike for both ways, picks about a third of the
                // notes.
                std::mt19937 choose(seed * 7 + 1);
                for (CMidiEvent* note : notes) {
                    if (std::uniform_int_distribution<int>(0, 2)(choose) == 0)
                        removed.Add(note);
                }
                if (way == 0)
                    original = StoreBytes(*m_song);
                if (way == 0) {
                    // Goes in the order of the list, so the song after each removal is the ground
                    // for the next one.
                    for (const auto& entry : removed)
                        m_song->RemoveEvent(entry.second, m_part, true, true, true);
                } else {
                    m_song->RemoveEvents(removed, m_part, true, true, true);
                }
                results[way] = StoreBytes(*m_song);
                // A readable copy of the order, keys, ticks and serials, so that a failure shows
                // which event differs where the bytes alone would not.
                for (const auto& entry : m_part->GetEvents())
                    shown[way] += std::to_string(entry.first) + "/"
                        + std::to_string(entry.second->GetTick()) + ":"
                        + std::to_string(entry.second->GetSerial()) + " ";
                TearDown();
            }
            EXPECT_EQ(shown[0], shown[1]) << (drums ? "drums" : "notes");
            EXPECT_EQ(results[0], results[1]) << (drums ? "drums" : "notes");
            // Makes sure that something was removed, so the two results are not equal merely
            // because nothing happened.
            EXPECT_NE(results[0], original);
        }
    }
    // The loop ended with TearDown, and the framework calls it once more after the test, so it
    // needs a song to take down.
    SetUp();
}

TEST_F(SongEditTest, SplitLongNoteMakesATiedChain)
{
    CEventList list;
    CMidiEvent* note = Note(100, 60, 4000);
    list.Add(note);
    SplitLongNote(list, note);
    std::vector<std::pair<int, int>> pieces;
    for (const auto& entry : list)
        pieces.push_back({entry.first, entry.second->GetLength()});
    // Pieces are measured from the note's start, not from bar lines: 1920 from 100, 1920 from
    // 2020, and the remaining 160 from 3940.
    EXPECT_EQ(pieces, (std::vector<std::pair<int, int>>{{100, 1920}, {2020, 1920}, {3940, 160}}));
    // The full length before the split is kept in the note.
    EXPECT_EQ(note->GetThirdLink(), 4000);
    auto it = list.begin();
    auto* first = static_cast<CMidiEvent*>(it->second);
    auto* second = static_cast<CMidiEvent*>((++it)->second);
    auto* third = static_cast<CMidiEvent*>((++it)->second);
    // The chain is open at both ends: nothing before the first piece and nothing after the last.
    EXPECT_EQ(first->GetTieFrom(), -1);
    EXPECT_EQ(first->GetTieTo(), second->GetSerial());
    EXPECT_EQ(second->GetTieFrom(), first->GetSerial());
    EXPECT_EQ(second->GetTieTo(), third->GetSerial());
    EXPECT_EQ(third->GetTieFrom(), second->GetSerial());
    EXPECT_EQ(third->GetTieTo(), -1);
    EXPECT_TRUE(third->IsTied());

    CMidiEvent* shortNote = Note(0, 60, 1920);
    list.Add(shortNote);
    SplitLongNote(list, shortNote);
    // A note of exactly 1920 is not split, so the three pieces and this note make four entries.
    EXPECT_EQ(list.GetCount(), 4);
}

}  // namespace
