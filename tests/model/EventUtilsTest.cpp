/*
 * Checks the helpers that compare, tie, mark, colour, move and order events, mostly at the values
 * where an answer flips. Tables of hand-built events go through the pure comparisons, and each
 * row's text names it in a failure. Helpers that need tracks or parts run on a song of sixteen
 * tracks whose first track has a part prepared at tick 0. The measure tests also change the global
 * beat map, from which the limit of 999 measures is worked out in ticks. The last tests turn six
 * neighbouring tracks into a TAB group and back, then check clef pairs.
 */
#include "EventUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CTempoEvent.h"
#include "CVolumeEvent.h"
#include "SongTestHelpers.h"

namespace {

// The stem argument carries the verse of a lyric in the tables below: metas of type 5 with stems 1
// and 2 count as different, while metas of type 1 with stems 0 and 1 count as the same.
CMidiEvent Midi(int kind, int a, BYTE stem = 2)
{
    CMidiEvent e(0, 0, 0, kind, a, 64, 0, 0);
    e.SetStem(stem);
    return e;
}

// The byte count comes from the list itself, so {1, 2} and {1, 2, 3} give events that differ in
// length although the shared bytes agree.
CMidiEvent Sysex(std::initializer_list<BYTE> bytes)
{
    std::vector<BYTE> v(bytes);
    return CMidiEvent(0, 0, 0, MEK_SYSEX, int(v.size()), v.data());
}

// Both events are held by value, so a and b are two objects even where they are equal. That
// matters because an event compared with itself is not a match.
struct KeyCase {
    const char* what;
    CMidiEvent a, b;
    bool noteMatchesRest;
    bool expected;
};

// What makes two events the same depends on their kind: notes go by key, controllers by number,
// byte events by length and content, lyrics by type and verse, and program changes by kind alone,
// so programs 1 and 9 match. The flag lets a note match a rest in either order, but it does not
// make keys 60 and 61 equal.
TEST(EventUtilsTest, IsSameEventKey)
{
    const KeyCase cases[] = {
        {"notes of one key", Midi(MEK_NOTE, 60), Midi(MEK_NOTE, 60), false, true},
        {"notes of two keys", Midi(MEK_NOTE, 60), Midi(MEK_NOTE, 61), false, false},
        {"note and rest", Midi(MEK_NOTE, 60), Midi(MEK_REST, 0), false, false},
        {"note and rest, flag", Midi(MEK_NOTE, 60), Midi(MEK_REST, 0), true, true},
        {"rest and note, flag", Midi(MEK_REST, 0), Midi(MEK_NOTE, 72), true, true},
        {"notes of two keys, flag", Midi(MEK_NOTE, 60), Midi(MEK_NOTE, 61), true, false},
        {"note-offs", Midi(MEK_NOTE_OFF, 5), Midi(MEK_NOTE_OFF, 5), false, true},
        {"controllers", Midi(MEK_CONTROL_CHANGE, 7), Midi(MEK_CONTROL_CHANGE, 10), false, false},
        {"note and controller", Midi(MEK_NOTE, 7), Midi(MEK_CONTROL_CHANGE, 7), false, false},
        {"same bytes", Sysex({1, 2}), Sysex({1, 2}), false, true},
        {"other bytes", Sysex({1, 2}), Sysex({1, 3}), false, false},
        {"other length", Sysex({1, 2}), Sysex({1, 2, 3}), false, false},
        {"metas of one type", Midi(MEK_META, 1, 0), Midi(MEK_META, 1, 1), false, true},
        {"metas of two types", Midi(MEK_META, 1), Midi(MEK_META, 6), false, false},
        {"lyrics of one verse", Midi(MEK_META, 5, 1), Midi(MEK_META, 5, 1), false, true},
        {"lyrics of two verses", Midi(MEK_META, 5, 1), Midi(MEK_META, 5, 2), false, false},
        {"programs on kind alone", Midi(MEK_PROGRAM_CHANGE, 1), Midi(MEK_PROGRAM_CHANGE, 9), false,
         true},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(IsSameEventKey(&c.a, &c.b, c.noteMatchesRest), c.expected) << c.what;
}

// Two separate notes of key 60 match in the table above, yet one note passed as both arguments
// does not. Tempo and volume events give false as well, even two volume events, and a null second
// argument is answered with false.
TEST(EventUtilsTest, IsSameEventKeyWantsTwoDistinctMidiEvents)
{
    CMidiEvent note = Midi(MEK_NOTE, 60);
    CTempoEvent tempo(500000, 0);
    CVolumeEvent v1, v2;
    EXPECT_FALSE(IsSameEventKey(&note, &note, false));
    EXPECT_FALSE(IsSameEventKey(&note, &tempo, false));
    EXPECT_FALSE(IsSameEventKey(&v1, &v2, false));
    EXPECT_FALSE(IsSameEventKey(&note, nullptr, false));
}

// The pattern is looser on notes than IsSameEventKey: a note of key 10 matches a pattern of key
// 60, and notes and rests stand for each other without a flag. Controllers still need the same
// number, metas the same type and lyrics the same verse, while pitch bends match at any of the
// values tried.
TEST(EventUtilsTest, MatchesEventKind)
{
    struct Case {
        const char* what;
        CMidiEvent candidate, pattern;
        bool expected;
    };
    const Case cases[] = {
        {"rest for a note pattern", Midi(MEK_REST, 0), Midi(MEK_NOTE, 60), true},
        {"note of another key", Midi(MEK_NOTE, 10), Midi(MEK_NOTE, 60), true},
        {"note for a rest pattern", Midi(MEK_NOTE, 10), Midi(MEK_REST, 0), true},
        {"note 7 for controller 7", Midi(MEK_NOTE, 7), Midi(MEK_CONTROL_CHANGE, 7), false},
        {"same controller", Midi(MEK_CONTROL_CHANGE, 7), Midi(MEK_CONTROL_CHANGE, 7), true},
        {"other controller", Midi(MEK_CONTROL_CHANGE, 8), Midi(MEK_CONTROL_CHANGE, 7), false},
        {"meta of the type", Midi(MEK_META, 6), Midi(MEK_META, 6), true},
        {"meta of another type", Midi(MEK_META, 1), Midi(MEK_META, 6), false},
        {"lyric of another verse", Midi(MEK_META, 5, 0), Midi(MEK_META, 5, 1), false},
        {"pitch bends", Midi(MEK_PITCH_BEND, -100), Midi(MEK_PITCH_BEND, 300), true},
        {"pitch bend for a pressure", Midi(MEK_PITCH_BEND, 0), Midi(MEK_CHANNEL_PRESSURE, 0),
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesEventKind(&c.candidate, &c.pattern), c.expected) << c.what;
    CTempoEvent tempo(500000, 0);
    EXPECT_FALSE(MatchesEventKind(&tempo, &cases[0].pattern));
}

}  // namespace

// ---- Ties, colours, marks, measure limits, bank-select order ----

namespace {

// Gives each test a fresh song with one part ready in the first track. m_track and m_part point
// into m_song and are good only as long as it is, so they are filled in after the tracks have been
// added.
class EventUtilsSongTest : public SongFixture {
protected:
    EventUtilsSongTest()
    {
        AddSixteenTracks(m_song);
        m_track = static_cast<CMidiTrack*>(GetTrackAt(m_song.GetTracks(), 0));
        m_part = m_song.PreparePart(m_track, 0);
    }
    // The note is handed to the part, and the tests don't delete it. The returned pointer is for
    // looking at or changing a note that stays in the song.
    CMidiEvent* Add(int tick, int key = 60, int length = 480)
    {
        CMidiEvent* note = Note(tick, key, length);
        m_song.AddEventToPart(note, m_part);
        return note;
    }
    CKivSong m_song;
    CMidiTrack* m_track = nullptr;
    CPart* m_part = nullptr;
};

// A tie needs the same key and a second note that starts exactly where the first ends. Note b
// covers [480, 959], so a partner must start at 960: 961 is one tick late, and the note that does
// start at 960 has key 62.
TEST_F(EventUtilsSongTest, TieNotesOnlyWhereTheFirstEnds)
{
    CMidiEvent* a = Add(0);
    CMidiEvent* b = Add(480);
    CMidiEvent* late = Add(961);
    CMidiEvent* otherKey = Add(960, 62);
    EXPECT_FALSE(TieNotes(b, late));
    EXPECT_FALSE(TieNotes(b, otherKey));
    EXPECT_FALSE(TieNotes(a, a));
    EXPECT_FALSE(TieNotes(nullptr, b));
    // A refused tie must leave no half-made link on the note that took part in it.
    EXPECT_FALSE(b->IsTied());
    EXPECT_TRUE(TieNotes(a, b));
    // Links are stored as the partner's serial, not as a pointer, and -1 stands for no link.
    EXPECT_EQ(a->GetTieTo(), b->GetSerial());
    EXPECT_EQ(b->GetTieFrom(), a->GetSerial());
    EXPECT_TRUE(a->IsTied() && b->IsTied());

    // A second tie from a takes a's link from b, which is then untied.
    CMidiEvent* c = Add(480);
    EXPECT_TRUE(TieNotes(a, c));
    EXPECT_EQ(b->GetTieFrom(), -1);
    EXPECT_FALSE(b->IsTied());

    UntieNotes(a, c);
    EXPECT_FALSE(a->IsTied());
    EXPECT_FALSE(c->IsTied());
    UntieNotes(nullptr, c);
}

// The state is 0 for a tie forward, 2 for a tie backward, 1 for a note with both links and 3 when
// no tie counts. Without a track the partner can't be looked up, so even b, tied on both sides,
// gives 3.
TEST_F(EventUtilsSongTest, TieStateCountsTouchingPartners)
{
    CMidiEvent* a = Add(0);
    CMidiEvent* b = Add(480);
    CMidiEvent* c = Add(960);
    TieNotes(a, b);
    TieNotes(b, c);
    EXPECT_EQ(GetTieState(m_track, a), 0);
    EXPECT_EQ(GetTieState(m_track, b), 1);
    EXPECT_EQ(GetTieState(m_track, c), 2);
    EXPECT_EQ(GetTieState(nullptr, b), 3);
    // A partner moved away no longer counts.
    c->SetTick(2000);
    EXPECT_EQ(GetTieState(m_track, c), 3);
    EXPECT_EQ(GetTieState(m_track, b), 1);  // both links, one counts
    // Now b covers [1500, 1979], while a ends at 480 and c starts at 2000. Neither partner
    // touches, so two existing links give 3.
    b->SetTick(1500);
    EXPECT_EQ(GetTieState(m_track, b), 3);
    CMidiEvent* loose = Add(3000);
    EXPECT_EQ(GetTieState(m_track, loose), 3);
}

TEST_F(EventUtilsSongTest, OverlappingDuplicatesAreMarked)
{
    CMidiEvent* edited = Add(480);
    CMidiEvent* same = Add(720);           // same key, overlapping
    CMidiEvent* otherKey = Add(480, 64);   // same tick, other key: not a duplicate
    CMidiEvent* before = Add(0, 60, 600);  // starts earlier, reaches into the note
    Add(960);                              // touches the end only: [960, 1439] after [480, 959]
    CEventList out;
    bool found = false;
    // The list is ordered by tick, so the note at 0 comes before the one at 720 although it was
    // added to the part later. Marking sets the state to 1, which is what turns the note's colour
    // to 0xFFFF00.
    EXPECT_TRUE(FindOverlappingEvent(edited, out, &found));
    EXPECT_TRUE(found);
    ASSERT_EQ(out.GetCount(), 2);
    EXPECT_EQ(out.begin()->second, before);
    EXPECT_EQ(std::next(out.begin())->second, same);
    EXPECT_EQ(same->GetState(), 1);
    EXPECT_EQ(otherKey->GetState(), 0);
    EXPECT_EQ(GetNoteColor(same, true), 0xFFFF00u);

    // Known serials are skipped, the out list's own included.
    bool again = true;
    EXPECT_TRUE(FindOverlappingEvent(edited, out, &again));
    EXPECT_FALSE(again);
    EXPECT_EQ(out.GetCount(), 2);
    // The set works both ways: the serial already in it keeps that note out of the result, and the
    // serial of the newly found note is added to it. The found flag may be null.
    std::unordered_set<int> known{same->GetSerial()};
    CEventList fresh;
    FindOverlappingEvent(edited, fresh, nullptr, &known);
    EXPECT_EQ(fresh.GetCount(), 1);
    EXPECT_EQ(known.count(before->GetSerial()), 1u);

    // Without a part at the tick there is nothing to find.
    std::unique_ptr<CMidiEvent> loose(Note(480));
    CEventList none;
    EXPECT_FALSE(FindOverlappingEvent(loose.get(), none, &found));
    EXPECT_FALSE(found);
}

// The search takes a later note of the same key that starts no further on than the note's end,
// that tick included. From 0 with length 480 it finds 480, from 480 it finds the overlapping 481,
// but the note at 481 ends at 961 and doesn't reach 1500. A note that isn't in the list has
// nothing ahead of it.
TEST_F(EventUtilsSongTest, SameNoteAhead)
{
    CMidiEvent* note = Add(0);
    Add(200, 62);
    CMidiEvent* ahead = Add(480);
    CMidiEvent* next = Add(481);
    Add(1500);
    EXPECT_EQ(FindSameNoteAhead(note, m_part->GetEvents()), ahead);
    EXPECT_EQ(FindSameNoteAhead(ahead, m_part->GetEvents()), next);
    EXPECT_EQ(FindSameNoteAhead(next, m_part->GetEvents()), nullptr);
    std::unique_ptr<CMidiEvent> outside(Note(0));
    EXPECT_EQ(FindSameNoteAhead(outside.get(), m_part->GetEvents()), nullptr);
}

// The second note must start at the first one's tick plus its length, so 0 + 480 meets 480 but not
// 481. A length of 0 counts as 1: a note at 10 is followed at 11, not at 10. The order of the
// arguments matters, and equal pitches are refused, since those are a case for a tie.
TEST(EventUtilsTest, AdjacentNotesTouchWithDifferentPitches)
{
    struct Case {
        const char* what;
        CMidiEvent a, b;
        bool expected;
    };
    const Case cases[] = {
        {"touching, other pitch", CMidiEvent(0, 0, 0, MEK_NOTE, 60, 100, 0, 480),
         CMidiEvent(0, 0, 480, MEK_NOTE, 62, 100, 0, 480), true},
        {"touching, same pitch", CMidiEvent(0, 0, 0, MEK_NOTE, 60, 100, 0, 480),
         CMidiEvent(0, 0, 480, MEK_NOTE, 60, 100, 0, 480), false},
        {"a gap", CMidiEvent(0, 0, 0, MEK_NOTE, 60, 100, 0, 480),
         CMidiEvent(0, 0, 481, MEK_NOTE, 62, 100, 0, 480), false},
        {"the wrong order", CMidiEvent(0, 0, 480, MEK_NOTE, 62, 100, 0, 480),
         CMidiEvent(0, 0, 0, MEK_NOTE, 60, 100, 0, 480), false},
        {"zero length counts one tick", CMidiEvent(0, 0, 10, MEK_NOTE, 60, 100, 0, 0),
         CMidiEvent(0, 0, 11, MEK_NOTE, 62, 100, 0, 480), true},
        {"one tick, zero length follower at its tick", CMidiEvent(0, 0, 10, MEK_NOTE, 60, 100, 0, 0),
         CMidiEvent(0, 0, 10, MEK_NOTE, 62, 100, 0, 0), false},
        {"a rest", CMidiEvent(0, 0, 0, MEK_NOTE, 60, 100, 0, 480),
         CMidiEvent(0, 0, 480, MEK_REST, 62, 0, 0, 480), false},
        {"a controller", CMidiEvent(0, 0, 0, MEK_CONTROL_CHANGE, 60, 100, 0, 480),
         CMidiEvent(0, 0, 480, MEK_NOTE, 62, 100, 0, 480), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AreNotesAdjacent(&c.a, &c.b), c.expected) << c.what;
    CMidiEvent note(0, 0, 0, MEK_NOTE, 60, 100, 0, 480);
    EXPECT_FALSE(AreNotesAdjacent(&note, nullptr));
    EXPECT_FALSE(AreNotesAdjacent(nullptr, &note));
}

TEST(EventUtilsTest, NoteColors)
{
    CMidiEvent e(0, 0, 0, MEK_NOTE, 60, 100, 0, 1);
    EXPECT_EQ(GetNoteColor(&e, false), 0u);
    e.SetSelected(true);
    EXPECT_EQ(GetNoteColor(&e, false), 255u);
    EXPECT_EQ(GetNoteColor(&e, true), 0x808080u);
    e.SetState(1);
    // The event is still selected, so state 1 outranks the selection when the flag is set.
    EXPECT_EQ(GetNoteColor(&e, true), 0xFFFF00u);
}

// Adding the mark twice leaves one attribute, so one removal is enough to clear it.
TEST(EventUtilsTest, NoteMarksAndSpans)
{
    CMidiEvent note(0, 0, 0, MEK_NOTE, 60, 100, 0, 480);
    EXPECT_FALSE(HasNoteAttribute7(&note));
    AddNoteAttribute7(&note);
    AddNoteAttribute7(&note);
    EXPECT_TRUE(HasNoteAttribute7(&note));
    EXPECT_EQ(note.GetAttributes().GetCount(), 1);
    RemoveNoteAttribute7(&note);
    EXPECT_FALSE(HasNoteAttribute7(&note));
    CMidiEvent cc(0, 0, 0, MEK_CONTROL_CHANGE, 11, 100, 0, 0);
    AddNoteAttribute7(&cc);  // not a note: added, never seen as a note mark
    EXPECT_FALSE(HasNoteAttribute7(&cc));

    EXPECT_EQ(GetAttributeSpan(nullptr), std::make_pair(0, 0));
    // The controller already carries the attribute added above, and still has no span: that
    // attribute doesn't count as one.
    EXPECT_EQ(GetAttributeSpan(&cc), std::make_pair(0, 0));
    EXPECT_FALSE(IsSpannedExpression(&cc));
    cc.ModifyAttributes().Add(CAttribute(3, 100, 50, ""));
    cc.ModifyAttributes().Add(CAttribute(4, 960, 480, ""));
    // Of the two spans the later one is reported, with its last tick included: 960 + 480 - 1 =
    // 1439.
    EXPECT_EQ(GetAttributeSpan(&cc), std::make_pair(960, 1439));
    EXPECT_TRUE(IsSpannedExpression(&cc));
    // The same kind of attribute on controller 7 makes no spanned expression; controller 11 above
    // does.
    CMidiEvent volume(0, 0, 0, MEK_CONTROL_CHANGE, 7, 100, 0, 0);
    volume.ModifyAttributes().Add(CAttribute(3, 0, 10, ""));
    EXPECT_FALSE(IsSpannedExpression(&volume));
}

TEST_F(EventUtilsSongTest, MeasureLimit)
{
    const int firstOf999 = 998 * 1920;  // measure 999 counted from 1
    struct Case {
        int tick;
        bool passes;
    } cases[] = {{-5, true}, {0, true}, {firstOf999, true}, {firstOf999 + 1919, true},
                 {firstOf999 + 1920, false}};
    for (const Case& c : cases)
        EXPECT_EQ(CheckMeasureLimit(c.tick), c.passes) << c.tick;
    EXPECT_EQ(kMeasureLimitMessageId, 408);
    // A range is judged by its last tick, start + length - 1. With length 1920 that is the final
    // tick of measure 999, with 1921 the first of measure 1000. A length of 0 at the final tick
    // still passes.
    EXPECT_TRUE(CheckRangeMeasureLimit(firstOf999, 1920));
    EXPECT_FALSE(CheckRangeMeasureLimit(firstOf999, 1921));
    EXPECT_TRUE(CheckRangeMeasureLimit(firstOf999 + 1919, 0));
    // A 3/4 song reaches measure 999 sooner.
    CBeatMap::GetGlobal()->ChangeBeat(0, 3, 4);
    EXPECT_FALSE(CheckMeasureLimit(998 * 1440 + 1440));
    EXPECT_TRUE(CheckMeasureLimit(998 * 1440 + 1439));
    // Measures longer than the ticks hold: measure 999 starts at the tick limit, and a tick past
    // it, though its measure count stays low, is past the limit too.
    CBeatMap::GetGlobal()->ChangeBeat(0, 1'000'000, 4);
    EXPECT_TRUE(CheckMeasureLimit(g_nOpenEndTick - 1));
    EXPECT_FALSE(CheckMeasureLimit(g_nOpenEndTick));
    EXPECT_FALSE(CheckRangeMeasureLimit(g_nOpenEndTick - 480, 960));
}

// The second note ends at 960 + 479 = 1439, so a shift of last - 1439 puts its end on the last
// allowed tick and one more is refused with nothing moved. After a move the list's keys and the
// events' own ticks must agree, or later searches by tick would go wrong.
TEST_F(EventUtilsSongTest, MoveEventsIfFits)
{
    CEventList list;
    EXPECT_TRUE(MoveEventsIfFits(list, 5));
    list.Add(Note(0, 60, 480));
    list.Add(Note(960, 62, 480));
    const int last = 999 * 1920 - 1;
    EXPECT_FALSE(MoveEventsIfFits(list, last - 1439 + 1));
    EXPECT_EQ(list.begin()->first, 0);
    EXPECT_TRUE(MoveEventsIfFits(list, last - 1439));
    EXPECT_EQ(list.begin()->first, last - 1439);
    EXPECT_EQ(list.rbegin()->second->GetTick(), last - 479);
}

// The tick is the same for every event made here, so the order in the list comes from
// InsertEventOrdered alone and not from sorting by tick.
CMidiEvent* Channel(int kind, int a)
{
    return new CMidiEvent(0, 0, 100, kind, a, 1, 0, 0);
}

// The cast is unchecked: the list may hold nothing but CMidiEvents.
std::vector<std::pair<int, int>> KindsAt(const CEventList& list)
{
    std::vector<std::pair<int, int>> out;
    for (const auto& entry : list) {
        auto* midi = static_cast<CMidiEvent*>(entry.second);
        out.push_back({midi->GetKind(), midi->GetA()});
    }
    return out;
}

// The program change goes ahead of the note, controller 32 ahead of the program change and
// controller 0 ahead of 32, although they are inserted in nearly the reverse order. The returned
// position is that of the new event, wherever it ended up.
TEST(EventUtilsTest, BankSelectsGoBeforeTheirProgramChange)
{
    CEventList list;
    CMidiEvent* note = Channel(MEK_NOTE, 60);
    InsertEventOrdered(list, note);
    InsertEventOrdered(list, Channel(MEK_PROGRAM_CHANGE, 5));
    InsertEventOrdered(list, Channel(MEK_CONTROL_CHANGE, 32));
    CMidiEvent* msb = Channel(MEK_CONTROL_CHANGE, 0);
    auto pos = InsertEventOrdered(list, msb);
    EXPECT_EQ(pos->second, msb);
    using P = std::pair<int, int>;
    EXPECT_EQ(KindsAt(list), (std::vector<P>{{MEK_CONTROL_CHANGE, 0}, {MEK_CONTROL_CHANGE, 32},
                                             {MEK_PROGRAM_CHANGE, 5}, {MEK_NOTE, 60}}));
    EXPECT_EQ(note->GetRefCount(), 1);

    // A second program change opens a new group; nothing is lost.
    InsertEventOrdered(list, Channel(MEK_PROGRAM_CHANGE, 6));
    // This controller 0 belongs to the newest program change: it lands between programs 5 and 6,
    // not at the front beside the first one.
    InsertEventOrdered(list, Channel(MEK_CONTROL_CHANGE, 0));
    EXPECT_EQ(KindsAt(list),
              (std::vector<P>{{MEK_CONTROL_CHANGE, 0}, {MEK_CONTROL_CHANGE, 32},
                              {MEK_PROGRAM_CHANGE, 5}, {MEK_CONTROL_CHANGE, 0},
                              {MEK_PROGRAM_CHANGE, 6}, {MEK_NOTE, 60}}));
    for (const auto& entry : list)
        EXPECT_EQ(entry.second->GetRefCount(), 1);
}

// ---- The guitar TAB group ----

TEST_F(EventUtilsSongTest, TrackGroups)
{
    m_song.InitDisplayOrder();
    auto track = [&](int id) { return static_cast<CMidiTrack*>(m_song.FindTrack(id)); };
    EXPECT_TRUE(CanGroupTracks(m_song, track(0)));   // 0, lyrics, 1..5
    EXPECT_FALSE(CanGroupTracks(m_song, track(5)));  // reaches the drum track
    EXPECT_FALSE(CanGroupTracks(m_song, track(9)));
    EXPECT_TRUE(CanGroupTracks(m_song, track(10)));  // the last six, itself counted
    EXPECT_FALSE(CanGroupTracks(m_song, track(11))); // five left
    EXPECT_TRUE(CanGroupTracks(m_song, track(1)));
    EXPECT_FALSE(CanGroupTracks(m_song, nullptr));
    track(2)->SetKind(TK_MEMO);
    EXPECT_FALSE(CanGroupTracks(m_song, track(0)));
    track(2)->SetKind(TK_MIDI);

    EXPECT_TRUE(MakeTrackGroup(m_song, track(0), false));
    for (int id = 0; id < 16; ++id)
        EXPECT_EQ(track(id)->GetKind(), id < 6 ? TK_TAB_STRING : TK_MIDI) << id;
    EXPECT_EQ(track(0)->GetTabValue(), 1);
    EXPECT_TRUE(m_song.IsTabEnabled());
    CMidiTrack* tab = m_song.GetTabTrack();
    EXPECT_EQ(tab->GetTabValue(), m_song.GetTabPosition());
    EXPECT_EQ(tab->GetClef(0).GetCode(), 0);
    EXPECT_EQ(tab->GetClef(1).GetCode(), 13);
    EXPECT_EQ(tab->GetStaffMode(), 1);
    EXPECT_EQ(tab->GetStaffOption(), 1);
    EXPECT_EQ(m_song.GetTabFirstTrack(), track(0));

    // Clearing from the fourth string: it and the strings after it only; all become selected
    // because none of them was.
    for (int id = 0; id < 6; ++id)
        track(id)->SetSelected(false);
    track(3)->SetRecord(true);
    EXPECT_TRUE(ClearTrackGroup(m_song, track(3), true));
    for (int id = 0; id < 6; ++id) {
        EXPECT_EQ(track(id)->GetKind(), id < 3 ? TK_TAB_STRING : TK_MIDI) << id;
        EXPECT_EQ(track(id)->IsSelected(), id >= 3) << id;
    }
    EXPECT_FALSE(track(3)->IsRecord());
    EXPECT_FALSE(m_song.IsTabEnabled());
    // Without a track the clearing starts at the first string, which takes the remaining three.
    // After that there is nothing left to clear, and the next call returns false.
    EXPECT_TRUE(ClearTrackGroup(m_song, nullptr, false));
    EXPECT_EQ(track(0)->GetKind(), TK_MIDI);
    EXPECT_FALSE(ClearTrackGroup(m_song, m_song.GetTabTrack(), false));
}

// A group takes exactly the six entries the check counted: at the end of the order the last six
// tracks, with the lyrics lane between them skipped.
TEST_F(EventUtilsSongTest, TrackGroupAtTheEndOfTheDisplayOrder)
{
    m_song.InitDisplayOrder();
    auto track = [&](int id) { return static_cast<CMidiTrack*>(m_song.FindTrack(id)); };
    std::vector<int>& order = m_song.GetDisplayOrder();
    // Moves the lyrics lane between ids 12 and 13. The position is searched again after the erase,
    // because erasing invalidates iterators.
    order.erase(std::find(order.begin(), order.end(), int(STI_LYRICS)));
    order.insert(std::find(order.begin(), order.end(), 13), int(STI_LYRICS));
    ASSERT_TRUE(CanGroupTracks(m_song, track(10)));
    EXPECT_TRUE(MakeTrackGroup(m_song, track(10), false));
    for (int id = 0; id < 16; ++id)
        EXPECT_EQ(track(id)->GetKind(), id >= 10 ? TK_TAB_STRING : TK_MIDI) << id;
    EXPECT_EQ(m_song.GetTabFirstTrack(), track(10));
}

// Upper codes 0 and 2 pass and 3 fails; lower codes 3 and 8 pass while 9 and -1 fail. Each row
// sets both clefs, so the shared track carries nothing over.
TEST(EventUtilsTest, GrandStaffSetting)
{
    CMidiTrack track;
    struct Case {
        int upper, lower;
        bool valid;
    } cases[] = {{0, 3, true}, {2, 8, true}, {3, 3, false}, {0, 9, false}, {0, -1, false}};
    for (const Case& c : cases) {
        track.ModifyClef(0).SetCode(c.upper);
        track.ModifyClef(1).SetCode(c.lower);
        EXPECT_EQ(IsStaffSettingValid(track), c.valid) << c.upper << " " << c.lower;
    }
}

}  // namespace
