/*
 * Exercises CSong through its public calls: track set-up, play flags, song end, part growth,
 * pasting, event queries, repeat marks and the stored record. Tests build their own song, mostly
 * with sixteen tracks, then change it and read the result back. Tempo, key signature and beat maps
 * are globals shared by all songs, so the fixture's set-up and tear-down must surround each test.
 * The numbers rest on a 4/4 measure of 1920 ticks with 480 to a beat, and measures are counted
 * from 0. Events are reference counted, and several tests check who still holds one.
 */
#include "CSong.h"

#include <gtest/gtest.h>

#include "ArchiveHelpers.h"
#include "CBeatTrack.h"
#include "CDrumAssignBase.h"
#include "CDynamicsTrack.h"
#include "CKeySigTrack.h"
#include "CRepeatEvent.h"
#include "CRepeatTrack.h"
#include "CTempoTrack.h"
#include "CVolumeEvent.h"
#include "CVolumeTrack.h"
#include "SongTestHelpers.h"

namespace {

// The smallest concrete drum assignment, there so that the factory has something to build; every
// event maps to voice 0.
class TestDrums : public CDrumAssignBase {
public:
    int GetVoice(const CMusicEvent*) const override { return 0; }
};

// Installs the drum factory before a test body can construct a song, so that songs under test have
// a drum assignment to hand to their drum track.
class CSongTest : public SongFixture {
protected:
    void SetUp() override
    {
        SongFixture::SetUp();
        CDrumAssignBase::SetFactory([]() -> std::unique_ptr<CDrumAssignBase> {
            return std::make_unique<TestDrums>();
        });
    }
    void TearDown() override
    {
        // The factory is static state that would outlive the test, so it is cleared before the
        // base tear-down runs.
        CDrumAssignBase::SetFactory(nullptr);
        SongFixture::TearDown();
    }
};

// Returns the list's keys in list order. A key is the tick an event was filed under and need not
// match its GetTick().
std::vector<int> Ticks(const CEventList& list)
{
    std::vector<int> out;
    for (const auto& entry : list)
        out.push_back(entry.first);
    return out;
}

TEST_F(CSongTest, NewSongHasSixteenTracksAndTheSpecialTracks)
{
    CSong song("标题");
    EXPECT_EQ(song.GetTitle(), CString("标题"));
    AddSixteenTracks(song);

    ASSERT_EQ(song.GetTracks().size(), 16u);
    int i = 0;
    for (CTrack* track : song.GetTracks()) {
        auto* midi = dynamic_cast<CMidiTrack*>(track);
        ASSERT_NE(midi, nullptr);
        EXPECT_EQ(midi->GetId(), i);
        EXPECT_EQ(midi->GetKind(), TK_MIDI);
        EXPECT_EQ(midi->GetChannel(), i);
        CString name;
        // The space flag with width 2 gives " 1" for the first track and " 10" for the tenth, so
        // one space stands before the number either way.
        name.Format("%s% 2d", "音轨", i + 1);
        EXPECT_EQ(midi->GetName(), name);
        // Channel 9 counted from 0 is the General MIDI percussion channel, and only that track
        // shares the song's drum assignment.
        EXPECT_EQ(midi->GetDrumAssign(), i == 9 ? song.GetDrumAssign() : nullptr) << i;
        ++i;
    }
    EXPECT_NE(song.GetDrumAssign(), nullptr);

    // The special tracks have negative ids, which keeps them apart from the ordinary tracks
    // numbered from 0.
    const struct {
        CTrack* track;
        int id;
        int kind;
        const char* name;
        bool selected;
    } special[] = {
        {song.GetTempoTrack(), -1, TK_TEMPO, "调子", true},
        {song.GetKeySigTrack(), -2, TK_KEYSIG, "调", false},
        {song.GetBeatTrack(), -3, TK_BEAT, "拍子", true},
        {song.GetVolumeTrack(), -4, TK_VOLUME, "主音量", true},
        {song.GetRepeatTrack(), -8, TK_REPEAT, "反复记号", false},
        {song.GetDynamicsTrack(), -9, TK_MIDI, "强弱记号", false},
    };
    for (const auto& s : special) {
        EXPECT_EQ(s.track->GetId(), s.id);
        EXPECT_EQ(s.track->GetKind(), s.kind) << s.id;
        EXPECT_EQ(s.track->GetName(), CString(s.name));
        EXPECT_EQ(s.track->IsSelected(), s.selected) << s.id;
    }

    // One master-volume event in one part of the first measure.
    CVolumeTrack* volume = song.GetVolumeTrack();
    // Asserted rather than expected, because the next line dereferences begin().
    ASSERT_EQ(volume->GetParts().size(), 1u);
    const CPart& part = *volume->GetParts().begin()->second;
    EXPECT_EQ(part.GetTick(), 0);
    EXPECT_EQ(part.GetLength(), 1920);
    EXPECT_EQ(part.GetName(), CString("主音量"));
    ASSERT_EQ(part.GetEvents().GetCount(), 1);
    auto* event = dynamic_cast<CVolumeEvent*>(part.GetEvents().begin()->second);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->GetTick(), 0);
    EXPECT_EQ(event->GetTrack(), volume);
    EXPECT_EQ(event->GetOwnerId(), -4);
    // The part holds the only reference.
    EXPECT_EQ(event->GetRefCount(), 1);

    // Each global map starts with a single entry.
    EXPECT_EQ(g_tempoMap.size(), 1u);
    EXPECT_EQ(g_keySigMap.size(), 1u);
    EXPECT_EQ(CBeatMap::GetGlobal()->size(), 1u);
    EXPECT_EQ(song.GetSingleTrackId(), CSong::kAllTracks);
    EXPECT_EQ(song.GetNoteRangeHigh(), -1);
    EXPECT_EQ(song.GetNoteRangeLow(), -1);
    EXPECT_TRUE(song.GetOptionFlag(0));
    EXPECT_EQ(song.GetOptionValue(2), 1);
    // A pair of -1 means that no mixer events are set.
    EXPECT_EQ(song.GetMixerRange(), (std::pair<int, int>{-1, -1}));
    EXPECT_EQ(song.GetSongEnd(), 1920);
}

TEST_F(CSongTest, ResetKeepsOnlyTheFourthText)
{
    CSong song;
    AddSixteenTracks(song);
    // Every field gets a value other than its default, so that a field Reset forgets would show up
    // below.
    song.SetTitle("t");
    song.SetAuthor("a");
    song.SetThirdText("3");
    song.SetFourthText("4");
    song.SetResetKind(2);
    song.SetLoop(true);
    song.SetMetronome(true);
    song.SetPosition(CSong::POS_RANGE_END, 500);
    // Gives the global beat map a second entry; Reset has to bring it back to one.
    CBeatMap::GetGlobal()->InsertBeat(1920, 3, 4);
    song.Reset();
    EXPECT_TRUE(song.GetTracks().empty());
    EXPECT_TRUE(song.GetTitle().IsEmpty());
    EXPECT_TRUE(song.GetAuthor().IsEmpty());
    EXPECT_TRUE(song.GetThirdText().IsEmpty());
    EXPECT_EQ(song.GetFourthText(), CString("4"));
    EXPECT_EQ(song.GetResetKind(), 0);
    EXPECT_FALSE(song.IsLoop());
    EXPECT_FALSE(song.IsMetronome());
    EXPECT_EQ(song.GetPosition(CSong::POS_RANGE_END), 0);
    EXPECT_EQ(CBeatMap::GetGlobal()->size(), 1u);
}

TEST_F(CSongTest, PlayStateFlags)
{
    CSong song;
    song.SetPlaying(true);
    song.SetRecording(true);
    // Recording cannot be switched on while the song is playing.
    EXPECT_FALSE(song.IsRecording());
    song.SetPlaying(false);
    song.SetRecording(true);
    EXPECT_TRUE(song.IsRecording());
    song.SetSingleTrackId(3);
    // The song is already stopped here, yet stopping it again still returns the single-track
    // choice to all tracks.
    song.SetPlaying(false);
    EXPECT_EQ(song.GetSingleTrackId(), CSong::kAllTracks);
}

TEST_F(CSongTest, NoteRange)
{
    // Equal bounds switch the range off, giving -1 for both. Otherwise the bounds may come in
    // either order and are clamped to 0 to 127, so (200, -5) becomes 127 and 0.
    const struct {
        int a, b, high, low;
    } cases[] = {
        {64, 64, -1, -1},
        {200, -5, 127, 0},
        {40, 70, 70, 40},
        {70, 40, 70, 40},
    };
    CSong song;
    for (const auto& c : cases) {
        song.SetNoteRange(c.a, c.b);
        EXPECT_EQ(song.GetNoteRangeHigh(), c.high) << c.a << "," << c.b;
        EXPECT_EQ(song.GetNoteRangeLow(), c.low) << c.a << "," << c.b;
    }
}

TEST_F(CSongTest, SoloStaysActiveWhileAnyTrackIsSolo)
{
    CSong song;
    AddSixteenTracks(song);
    auto* a = static_cast<CMidiTrack*>(GetTrackAt(song.GetTracks(), 1));
    auto* b = static_cast<CMidiTrack*>(GetTrackAt(song.GetTracks(), 2));
    song.SetSolo(a, true);
    song.SetSolo(b, true);
    EXPECT_TRUE(song.IsSoloActive());
    // One solo track remains, so the song-wide state must not simply follow the last call.
    song.SetSolo(a, false);
    EXPECT_TRUE(song.IsSoloActive());
    EXPECT_FALSE(a->IsSolo());
    song.SetSolo(b, false);
    EXPECT_FALSE(song.IsSoloActive());
    song.SetMute(a, true);
    EXPECT_TRUE(song.IsMuted(a));
}

TEST_F(CSongTest, TrackQueries)
{
    CSong song;
    AddSixteenTracks(song);
    CTrackList onChannel;
    EXPECT_TRUE(song.GetTracksOnChannel(3, onChannel));
    EXPECT_EQ(onChannel.size(), 1u);
    // No track uses channel 16. The list still holds the hit from channel 3 and must be emptied
    // even though the call fails.
    EXPECT_FALSE(song.GetTracksOnChannel(16, onChannel));
    EXPECT_TRUE(onChannel.empty());

    EXPECT_EQ(song.SetTrackSelected(4, true)->GetId(), 4);
    // The track is returned only when its state changes, so null means either already selected or
    // no such id.
    EXPECT_EQ(song.SetTrackSelected(4, true), nullptr);
    EXPECT_EQ(song.SetTrackSelected(40, true), nullptr);

    auto* four = static_cast<CMidiTrack*>(GetTrackAt(song.GetTracks(), 4));
    auto* five = static_cast<CMidiTrack*>(GetTrackAt(song.GetTracks(), 5));
    EXPECT_EQ(song.GetRecordTrack(), nullptr);
    five->SetRecord(true);
    five->SetSelected(true);
    // Track 4 comes before track 5 in the list and is armed too, so only its drum kind can make
    // the search pass over it.
    four->SetRecord(true);
    four->SetKind(TK_DRUM);  // a drum track never records
    EXPECT_EQ(song.GetRecordTrack(), five);
    EXPECT_EQ(song.GetFirstDrumTrack(), four);

    // Adding a track with countId uses up one more counter value.
    CTrack::s_nNextId = 20;
    // The constructor takes 20 and countId takes 21, which leaves 22 as the next id.
    song.AddTrack(new CMidiTrack, true);
    EXPECT_EQ(CTrack::s_nNextId, 22);
}

TEST_F(CSongTest, MixerEventsSpanTheirList)
{
    CSong song;
    CEventList events;
    events.Add(new CVolumeEvent);
    auto* late = new CVolumeEvent;
    late->SetTick(1900);
    late->SetLength(20);
    events.Add(late);
    events.begin()->second->SetTick(960);  // the key stays 0: the span comes from the events
    song.SetMixerEvents(events);
    // The start is the smallest event tick, 960, and the end is the last tick of the late event,
    // 1900 + 20 - 1 = 1919.
    EXPECT_EQ(song.GetMixerRange(), (std::pair<int, int>{960, 1919}));
    // One reference belongs to the local list and one to the song; clearing drops only the song's.
    EXPECT_EQ(late->GetRefCount(), 2);
    song.ClearMixerEvents();
    EXPECT_EQ(song.GetMixerRange(), (std::pair<int, int>{-1, -1}));
    EXPECT_EQ(late->GetRefCount(), 1);
}

TEST_F(CSongTest, UpdateEnd)
{
    CSong song;
    AddSixteenTracks(song);
    auto* track = static_cast<CMidiTrack*>(GetTrackAt(song.GetTracks(), 0));
    // With false the end follows the content alone, which is 0 for empty tracks; with true it is
    // at least one measure. The return value tells whether the end changed.
    EXPECT_TRUE(song.UpdateEnd(false));  // Reset left 1920 from the volume part
    EXPECT_EQ(song.GetSongEnd(), 0);
    EXPECT_TRUE(song.UpdateEnd(true));
    EXPECT_EQ(song.GetSongEnd(), 1920);
    EXPECT_FALSE(song.UpdateEnd(true));

    CPart* part = AddPart(*track, 0, 1920);
    // The end is the last occupied tick, length - 1 here, carried to the end of its measure. A
    // length of 2001 reaches tick 2000 in the second measure, which ends at 3840.
    const struct {
        int length;
        int end;
    } cases[] = {
        {1920, 1920},  // last tick 1919
        {2001, 3840},  // last tick 2000
        {1921, 3840},  // last tick 1920, the first of the second measure
        {1, 1920},
    };
    for (const auto& c : cases) {
        part->SetLength(c.length);
        song.UpdateEnd(false);
        EXPECT_EQ(song.GetSongEnd(), c.end) << c.length;
    }

    // Repeat marks reach the end of their last mark, a length of 0 counting as one tick.
    part->SetLength(1920);
    auto* mark = new CRepeatEvent(2);
    mark->SetTick(3839);
    song.GetRepeatTrack()->GetMarks().Add(mark);
    song.UpdateEnd(false);
    EXPECT_EQ(song.GetSongEnd(), 3840);
    // The last tick is now 3839 + 2 - 1 = 3840, the first of the third measure, so the end moves
    // on to 5760.
    mark->SetLength(2);
    song.UpdateEnd(false);
    EXPECT_EQ(song.GetSongEnd(), 5760);

    // The base follows the first signature: a 3/4 song ends after its first measure at least.
    song.GetRepeatTrack()->GetMarks().RemoveAll();
    // The part must go first: its last tick 1919 would lie in the second 3/4 measure and give 2880
    // instead of 1440.
    track->ClearParts();
    CBeatMap::GetGlobal()->ChangeBeat(0, 3, 4);
    song.UpdateEnd(true);
    EXPECT_EQ(song.GetSongEnd(), 1440);
}

TEST_F(CSongTest, PreparePartGrowsPartsAndNeverShrinksThem)
{
    CSong song;
    AddSixteenTracks(song);
    auto* track = static_cast<CMidiTrack*>(GetTrackAt(song.GetTracks(), 0));

    // The new part takes in the whole measure around the tick, 0 to 1919, and is named after its
    // track.
    CPart* created = song.PreparePart(track, 100);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->GetTick(), 0);
    EXPECT_EQ(created->GetLength(), 1920);
    EXPECT_EQ(created->GetName(), track->GetName());
    EXPECT_EQ(song.PreparePart(track, 1919), created);

    int oldLength = 0;
    // Tick 2500 lies in the measure from 1920 to 3839, so the same part grows to 3840. The
    // previous length goes out through the pointer, and the song end follows.
    EXPECT_EQ(song.PreparePart(track, 2500, &oldLength), created);
    EXPECT_EQ(oldLength, 1920);
    EXPECT_EQ(created->GetTick(), 0);
    EXPECT_EQ(created->GetLength(), 3840);
    EXPECT_EQ(song.GetSongEnd(), 3840);

    // 999 * 1920 is the first tick after 999 measures and is refused. The next line uses the last
    // measure allowed and stretches the one part over all 999.
    EXPECT_EQ(song.PreparePart(track, 999 * 1920), nullptr);
    EXPECT_EQ(song.PreparePart(track, 998 * 1920)->GetLength(), 999 * 1920);
    EXPECT_EQ(song.PreparePart(nullptr, 0), nullptr);
    EXPECT_EQ(song.PreparePart(track, -1), nullptr);
    EXPECT_EQ(song.PreparePart(song.GetBeatTrack(), 0), nullptr);

    // A part that lies after the tick takes the tick's measure in and keeps its own end.
    auto* other = static_cast<CMidiTrack*>(GetTrackAt(song.GetTracks(), 1));
    // This part covers 3840 to 11519. Tick 2000 pulls its start back to 1920, so the length
    // becomes 11520 - 1920 = 9600.
    CPart* late = AddPart(*other, 3840, 7680);
    EXPECT_EQ(song.PreparePart(other, 2000), late);
    EXPECT_EQ(late->GetTick(), 1920);
    EXPECT_EQ(late->GetLength(), 9600);

    // With several parts the one before the tick grows.
    auto* third = static_cast<CMidiTrack*>(GetTrackAt(song.GetTracks(), 2));
    CPart* first = AddPart(*third, 0, 1920);
    CPart* far = AddPart(*third, 9600, 1920);
    // Tick 4000 lies in the measure from 3840 to 5759, so the first part grows to 5760 and stops
    // short of the far one at 9600.
    EXPECT_EQ(song.PreparePart(third, 4000), first);
    EXPECT_EQ(first->GetLength(), 5760);
    EXPECT_EQ(far->GetTick(), 9600);
    EXPECT_EQ(far->GetLength(), 1920);
}

TEST_F(CSongTest, AddEventToPartBindsOnlyUnownedEvents)
{
    CSong song;
    AddSixteenTracks(song);
    auto* track = static_cast<CMidiTrack*>(GetTrackAt(song.GetTracks(), 2));
    auto* other = static_cast<CMidiTrack*>(GetTrackAt(song.GetTracks(), 3));
    CPart* part = song.PreparePart(track, 0);
    CMidiEvent* loose = Note(10);
    // A port other than the default shows that binding sets the track and owner id but leaves the
    // port alone.
    loose->SetPort(1);
    song.AddEventToPart(loose, part);
    EXPECT_EQ(loose->GetTrack(), track);
    EXPECT_EQ(loose->GetOwnerId(), 2);
    EXPECT_EQ(loose->GetPort(), 1);  // kept
    EXPECT_EQ(loose->GetRefCount(), 1);

    CMidiEvent* owned = Note(20);
    // Already owned by another track, so filing it in this part must not change its owner.
    owned->SetTrack(other, false);
    song.AddEventToPart(owned, part);
    EXPECT_EQ(owned->GetTrack(), other);
    EXPECT_EQ(part->GetEvents().GetCount(), 2);

    // Without a part nobody takes a reference, so the test has to own the note itself.
    std::unique_ptr<CMidiEvent> kept(Note(30));
    song.AddEventToPart(kept.get(), nullptr);
    EXPECT_EQ(kept->GetRefCount(), 0);
    song.AddEventToPart(nullptr, part);
    EXPECT_EQ(part->GetEvents().GetCount(), 2);
}

TEST_F(CSongTest, InsertTrackEventRefusesPastMeasure999)
{
    CSong song;
    AddSixteenTracks(song);
    auto* track = static_cast<CMidiTrack*>(GetTrackAt(song.GetTracks(), 6));
    CMidiEvent* note = Note(2000);
    // Unlike AddEventToPart with its port, inserting overwrites the channel with the track's own,
    // 6.
    note->SetChannel(2);
    EXPECT_TRUE(song.InsertTrackEvent(track, note));
    EXPECT_EQ(note->GetChannel(), 6);
    EXPECT_EQ(note->GetTrack(), track);
    EXPECT_EQ(track->GetPartAt(2000)->GetEvents().GetCount(), 1);

    // A refused note gains no reference, so the unique_ptr is still its sole owner and frees it.
    std::unique_ptr<CMidiEvent> far(Note(999 * 1920));
    EXPECT_FALSE(song.InsertTrackEvent(track, far.get()));
    EXPECT_EQ(far->GetRefCount(), 0);
    EXPECT_FALSE(song.InsertTrackEvent(song.GetBeatTrack(), far.get()));
}

TEST_F(CSongTest, PasteReplacesEqualEventsAndFitsThePart)
{
    CSong song;
    AddSixteenTracks(song);
    auto* track = static_cast<CMidiTrack*>(GetTrackAt(song.GetTracks(), 0));
    CPart* part = song.PreparePart(track, 0);
    // The part will hold the only reference to this note and the paste drops it, so the pointer
    // must not be used afterwards.
    CMidiEvent* same = Note(480, 60);
    // Same tick but another key, so it does not count as equal and has to survive the paste.
    CMidiEvent* otherKey = Note(480, 64);
    song.AddEventToPart(same, part);
    song.AddEventToPart(otherKey, part);
    otherKey->AddRef();  // watched after the paste

    CEventList clip;
    CMidiEvent* pasted = Note(480, 60, 100);
    pasted->SetChannel(9);
    clip.Add(pasted);
    clip.Add(Note(600, 67, 100));
    EXPECT_TRUE(song.PasteEvents(track, clip, false));
    EXPECT_EQ(song.PreparePart(track, 480), part);
    std::vector<int> keys;
    for (const auto& entry : part->GetEvents())
        keys.push_back(static_cast<CMidiEvent*>(entry.second)->GetA());
    // The old 60 is gone, and the pasted 60 is filed behind the 64 that was already at tick 480.
    EXPECT_EQ(keys, (std::vector<int>{64, 60, 67}));
    EXPECT_EQ(pasted->GetChannel(), 0);
    EXPECT_EQ(pasted->GetRefCount(), 2);  // the clip and the part
    // The part [0, 1920) already covers the pasted span (from 480 to the end of the last note,
    // 699, rounded up to a beat) and never shrinks to it.
    EXPECT_EQ(part->GetTick(), 0);
    EXPECT_EQ(part->GetLength(), 1920);
    EXPECT_EQ(song.GetSongEnd(), 1920);
    // Balances the AddRef above.
    otherKey->Release();

    // An empty list and a paste past measure 999 change nothing.
    CEventList empty;
    EXPECT_FALSE(song.PasteEvents(track, empty, false));
    EXPECT_FALSE(song.PasteEvents(track, empty, true));
    CEventList far;
    far.Add(Note(999 * 1920));
    EXPECT_FALSE(song.PasteEvents(track, far, false));
    // Even with replacement asked for, the refusal must come before anything is removed; the
    // counts below prove the track kept its content.
    EXPECT_FALSE(song.PasteEvents(track, far, true));
    EXPECT_EQ(track->GetParts().size(), 1u);
    EXPECT_EQ(part->GetEvents().GetCount(), 3);
    EXPECT_FALSE(song.PasteEvents(nullptr, clip, false));
}

TEST_F(CSongTest, PasteReplacingAllLeavesOnePart)
{
    CSong song;
    AddSixteenTracks(song);
    auto* track = static_cast<CMidiTrack*>(GetTrackAt(song.GetTracks(), 1));
    song.InsertTrackEvent(track, Note(0));
    // A second part far from the first, so that replacing has more than one part to remove.
    AddPart(*track, 9600, 1920)->GetEvents().Add(Note(9600));

    CEventList clip;
    clip.Add(Note(3840, 60, 1920));
    EXPECT_TRUE(song.PasteEvents(track, clip, true));
    ASSERT_EQ(track->GetParts().size(), 1u);
    const CPart& part = *track->GetParts().begin()->second;
    EXPECT_EQ(part.GetEvents().GetCount(), 1);
    EXPECT_EQ(part.GetTick(), 3840);
    EXPECT_EQ(part.GetLength(), 2399);  // 1921 rounds up to the next beat, 2400
    // The part's last tick is 3840 + 2399 - 1 = 6238, inside the measure from 5760 to 7679, so the
    // song ends at 7680.
    EXPECT_EQ(song.GetSongEnd(), 7680);
}

TEST_F(CSongTest, SoundingEventsAtATick)
{
    CSong song;
    AddSixteenTracks(song);
    auto* track = static_cast<CMidiTrack*>(GetTrackAt(song.GetTracks(), 0));
    CPart* part = AddPart(*track, 0, 7680);
    part->GetEvents().Add(Note(0, 60, 1920));
    part->GetEvents().Add(Note(480, 62, 480));
    part->GetEvents().Add(new CMidiEvent(0, 0, 600, MEK_CONTROL_CHANGE, 7, 100, 0, 0));
    part->GetEvents().Add(Note(2400, 64, 3000));  // sounds on, but starts > 1920 before 4500

    // Events starting exactly at the tick win and hide those that merely sound. Otherwise an event
    // counts while the tick is before its start plus length and it began no more than 1920 ticks
    // earlier: at 4000 the note from 2400 is 1600 back and found, at 4500 it is 2100 back and
    // dropped.
    const struct {
        int tick;
        std::vector<int> all;
        std::vector<int> notes;
    } cases[] = {
        {480, {480}, {480}},  // only what starts there, though the long note sounds
        {500, {0, 480}, {0, 480}},
        {600, {600}, {}},
        {1919, {0}, {0}},
        {1920, {}, {}},
        {4000, {2400}, {2400}},
        {4500, {}, {}},
    };
    for (const auto& c : cases) {
        CEventList out;
        out.Add(Note(0));  // emptied first
        EXPECT_EQ(song.CollectTrackEvents(track, c.tick, out), !c.all.empty()) << c.tick;
        EXPECT_EQ(Ticks(out), c.all) << c.tick;
        CEventList notes(true);
        // This variant filters the result instead of searching for notes alone: at 600 the control
        // change hides both sounding notes, so nothing is left.
        EXPECT_EQ(song.CollectTrackEvents2(track, c.tick, notes), !c.notes.empty());
        EXPECT_EQ(Ticks(notes), c.notes) << c.tick;
    }
}

TEST_F(CSongTest, TrackRangeBindsTheEvents)
{
    CSong song;
    AddSixteenTracks(song);
    auto* track = static_cast<CMidiTrack*>(GetTrackAt(song.GetTracks(), 0));
    CPart* part = AddPart(*track, 0, 1920);
    CMidiEvent* note = Note(100);
    note->SetChannel(5);
    part->GetEvents().Add(note);
    part->GetEvents().Add(Note(200));
    CEventList out(true);
    // A range whose end lies before its start finds nothing.
    EXPECT_FALSE(song.CollectTrackRange(track, 200, 100, out));
    // The upper bound is inclusive, so the note at 100 is in and the one at 200 is out.
    EXPECT_TRUE(song.CollectTrackRange(track, 0, 100, out));
    EXPECT_EQ(Ticks(out), (std::vector<int>{100}));
    EXPECT_EQ(note->GetTrack(), track);
    // Binding sets the track but keeps the event's own channel, unlike InsertTrackEvent.
    EXPECT_EQ(note->GetChannel(), 5);
    EXPECT_FALSE(song.CollectTrackRange(song.GetVolumeTrack(), 0, 100, out));
}

TEST_F(CSongTest, FindTrackEvent)
{
    CSong song;
    AddSixteenTracks(song);
    auto* track = static_cast<CMidiTrack*>(GetTrackAt(song.GetTracks(), 1));
    CPart* part = AddPart(*track, 0, 3840);
    CMidiEvent* a = Note(100, 60, 50);
    CMidiEvent* b = Note(500, 60, 480);
    part->GetEvents().Add(a);
    part->GetEvents().Add(b);
    // Tick 0 comes before the first event and 300 lies in the gap after a, whose last tick is 149,
    // yet both give a. Once b, the last event, has ended at 979, there is nothing to find.
    const struct {
        int tick;
        CMidiEvent* event;
    } cases[] = {{0, a}, {100, a}, {300, a}, {500, b}, {979, b}, {980, nullptr}};
    for (const auto& c : cases)
        EXPECT_EQ(song.FindTrackEvent(1, c.tick), c.event) << c.tick;
    EXPECT_EQ(song.FindTrackEvent(-1, 100), nullptr);
    EXPECT_EQ(song.FindTrackEvent(77, 100), nullptr);
}

TEST_F(CSongTest, RepeatMarksSnapBackToTheirMeasures)
{
    CSong song;
    CEventList& marks = song.GetRepeatTrack()->GetMarks();
    auto* start = new CRepeatEvent(1);  // the start of measure 2 in 4/4
    // Each mark carries both a tick and a measure number; after the beat change the measure
    // decides where the tick goes.
    start->SetTick(3840);
    start->SetMeasure(2);
    auto* end = new CRepeatEvent(2);  // the last tick of measure 2
    // 3 * 1920 - 1 = 5759. A mark on the last tick of its measure has to stay on the last tick,
    // not jump to the bar line.
    end->SetTick(5759);
    end->SetMeasure(2);
    auto* still = new CRepeatEvent(4);  // measure 0 does not move
    still->SetMeasure(0);
    // Filed out of order on purpose; the list sorts by tick.
    marks.Add(end);
    marks.Add(start);
    marks.Add(still);
    CBeatMap::GetGlobal()->InsertBeat(1920, 2, 4);  // measures from 1 on are 960 ticks
    song.SnapRepeatMarks();
    EXPECT_EQ(start->GetTick(), 1920 + 960);
    EXPECT_EQ(end->GetTick(), 1920 + 2 * 960 - 1);
    EXPECT_EQ(still->GetTick(), 0);
    // The keys must move together with the events, or the list would still be sorted by the old
    // ticks.
    EXPECT_EQ(Ticks(marks), (std::vector<int>{0, 2880, 3839}));
    // Filing the marks anew must neither leak a reference nor lose the last one.
    EXPECT_EQ(start->GetRefCount(), 1);
}

TEST_F(CSongTest, ARepeatMarkInsideItsMeasureGoesBackToTheBarLine)
{
    CSong song;
    CEventList& marks = song.GetRepeatTrack()->GetMarks();
    auto* start = new CRepeatEvent(1);  // the start of measure 2 in 4/4
    start->SetTick(3840);
    start->SetMeasure(2);
    marks.Add(start);
    // In 3/4 from measure 1 on, measure 2 runs from 3360 to 4799: 3840 still lies in it.
    CBeatMap::GetGlobal()->InsertBeat(1920, 3, 4);
    song.SnapRepeatMarks();
    // Measure 2 starts at 1920 + 1440 = 3360. Checking only that the tick still lies in its
    // measure would wrongly leave the mark at 3840.
    EXPECT_EQ(start->GetTick(), 3360);
    EXPECT_EQ(Ticks(marks), (std::vector<int>{3360}));
}

TEST_F(CSongTest, RecordRoundTrips)
{
    // Declared outside the block so that the bytes outlive the song they came from, which is gone
    // before the loading starts.
    std::vector<BYTE> bytes;
    {
        CSong song("歌");
        AddSixteenTracks(song);
        song.SetAuthor("作者");
        song.SetFourthText("四");
        song.SetLoop(true);
        song.SetMetronome(true);
        song.SetResetKind(2);
        song.SetOptionValue(1, 5);
        song.SetOptionFlag(3, true);
        auto* track = static_cast<CMidiTrack*>(GetTrackAt(song.GetTracks(), 3));
        CMidiEvent* note = Note(2000);
        note->SetChannel(track->GetChannel());  // loading gives every event its track's
        song.AddEventToPart(note, song.PreparePart(track, 2000));
        // Tempo and key signature live in the global maps, yet they travel in the song's record.
        g_tempoMap.SetTempo(960, 300000);
        g_keySigMap.SetKeySig(1920, 2, false);
        auto* mark = new CRepeatEvent(1);
        mark->SetTick(1920);
        song.GetRepeatTrack()->GetMarks().Add(mark);
        song.UpdateEnd(true);
        bytes = StoreBytes(song);
    }
    // The global maps could still hold the values set above, and then the tempo and key checks
    // would pass without the load having done anything.
    SongFixture::Restore();
    // Has no tracks of its own, so loading must create all sixteen.
    CSong loaded;
    EXPECT_EQ(LoadBytes(loaded, bytes), 0u);
    EXPECT_EQ(loaded.GetTracks().size(), 16u);
    EXPECT_EQ(GetTrackAt(loaded.GetTracks(), 15)->GetId(), 15);
    EXPECT_EQ(loaded.GetAuthor(), CString("作者"));
    EXPECT_EQ(loaded.GetSongEnd(), 3840);
    EXPECT_EQ(g_tempoMap.GetTempo(1000), 300000);
    EXPECT_EQ(g_keySigMap.GetKeyAt(2000), 2);
    // Storing again has to give identical bytes, which also covers fields not compared one by one.
    EXPECT_EQ(StoreBytes(loaded), bytes);

    // Into existing tracks the counts must match.
    CSong fewer;
    AddSixteenTracks(fewer);
    // The list holds plain pointers, so the track is deleted by hand before its entry is popped.
    delete fewer.GetTrackList().back();
    fewer.GetTrackList().pop_back();
    EXPECT_THROW(LoadBytes(fewer, bytes), CArchiveException);
    CSong same;
    AddSixteenTracks(same);
    EXPECT_EQ(LoadBytes(same, bytes), 0u);
    EXPECT_EQ(StoreBytes(same), bytes);
}

}  // namespace
