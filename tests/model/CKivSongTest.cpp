// The document's song: the full track list, display order, TAB staff, active track, the song
// end over the notation lanes and the range queries over all tracks.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "CCodeNameTrack.h"
#include "CDynamicsTrack.h"
#include "CKivSong.h"
#include "CLyricsTrack.h"
#include "CMemoTrack.h"
#include "CRepeatEvent.h"
#include "CRepeatTrack.h"
#include "CTempoTrack.h"
#include "CToneTrack.h"
#include "CVolumeTrack.h"
#include "SongTestHelpers.h"

namespace {

// One 4/4 measure: four beats of 480 ticks. A song built on a freshly reset beat map has measures
// of this length.
constexpr int kBar = 1920;

// The base fixture is constructed before m_song and destroyed after it, so the song lives entirely
// inside the state that the base sets up. The sixteen added tracks get the ids 0 to 15.
class CKivSongTest : public SongFixture {
protected:
    CKivSongTest() { AddSixteenTracks(m_song); }
    // The index serves as both the position in GetTracks() and the track id, which agree while the
    // sixteen tracks stand in the order they were added. The cast is unchecked, so the index must
    // name a MIDI track.
    CMidiTrack& Track(int index)
    {
        return static_cast<CMidiTrack&>(*GetTrackAt(m_song.GetTracks(), index));
    }
    std::vector<int> Ids()
    {
        std::vector<int> ids;
        m_song.GetTrackIds(ids, false);
        return ids;
    }
    CKivSong m_song;
};

// Both ends are included, so Range(2, 7) gives six ids; a start above the end gives an empty list.
std::vector<int> Range(int from, int to)
{
    std::vector<int> out;
    for (int i = from; i <= to; ++i)
        out.push_back(i);
    return out;
}

// The first list is taken by value, so the appending happens on a copy and calls can be nested.
std::vector<int> Concat(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Seven fixed tracks with negative ids come before the sixteen added ones, hence 7 + 16 = 23. The
// TAB staff is not in that list while it is switched off, yet FindTrack still reaches it by id.
TEST_F(CKivSongTest, NewSongTracks)
{
    EXPECT_EQ(Ids(), Concat({-4, -1, -5, -7, -3, -11, -6}, Range(0, 15)));
    EXPECT_EQ(m_song.GetTrackCount(), 23);
    // The casts give the braced list one element type; with four different pointer types its type
    // could not be deduced.
    for (CTrack* track : {static_cast<CTrack*>(m_song.GetMemoTrack()),
                          static_cast<CTrack*>(m_song.GetCodeNameTrack()),
                          static_cast<CTrack*>(m_song.GetLyricsTrack()),
                          static_cast<CTrack*>(m_song.GetToneTrack())})
        EXPECT_TRUE(track->IsSelected()) << track->GetId();
    EXPECT_EQ(m_song.GetLyricsTrack()->GetVerseCount(), 1);
    EXPECT_EQ(m_song.GetNoteColor(), 0x0000FF00u);
    EXPECT_EQ(m_song.GetDrumNoteColor(), 0x004282FFu);

    CMidiTrack& tab = *m_song.GetTabTrack();
    EXPECT_EQ(tab.GetId(), STI_TAB);
    EXPECT_EQ(tab.GetKind(), TK_TAB);
    EXPECT_EQ(tab.GetTabValue(), 1);
    EXPECT_EQ(tab.GetClef(0).GetCode(), 0);
    EXPECT_EQ(tab.GetClef(1).GetCode(), 13);
    EXPECT_EQ(tab.GetStaffMode(), 1);
    EXPECT_EQ(tab.GetStaffOption(), 1);
    ASSERT_EQ(tab.GetParts().size(), 1u);
    // A part's range includes its last tick, so one measure reads as 0 to 1919.
    EXPECT_EQ(tab.GetParts().begin()->second->GetTickRange(), (std::pair<int, int>{0, kBar - 1}));

    EXPECT_EQ(m_song.FindTrack(STI_REPEAT), m_song.GetRepeatTrack());
    EXPECT_EQ(m_song.FindTrack(STI_TAB), &tab);
    EXPECT_EQ(m_song.FindTrack(STI_DYNAMICS), m_song.GetDynamicsTrack());
    EXPECT_EQ(m_song.FindTrack(3), &Track(3));
    EXPECT_EQ(m_song.FindTrack(STI_KEYSIG), nullptr);
    EXPECT_EQ(m_song.FindTrack(99), nullptr);
}

TEST_F(CKivSongTest, DisplayOrder)
{
    m_song.InitDisplayOrder();
    // The display order differs from the track list in one place: the lyrics entry -6 stands after
    // track 0 instead of before it. Six fixed entries and track 0 precede it, which gives index 7.
    EXPECT_EQ(m_song.GetDisplayOrder(),
              Concat({-4, -1, -5, -7, -3, -11, 0, -6}, Range(1, 15)));
    EXPECT_EQ(m_song.GetDisplayIndex(-6), 7);
    EXPECT_EQ(m_song.GetDisplayIndex(99), -1);
    ASSERT_NE(m_song.FindDisplayEntry(0), nullptr);
    EXPECT_EQ(*m_song.FindDisplayEntry(0), 0);
    EXPECT_EQ(m_song.FindDisplayEntry(-8), nullptr);

    // Built only once: a reordered entry stays.
    std::swap(*m_song.FindDisplayEntry(0), *m_song.FindDisplayEntry(1));
    // The swap put track 1 at index 6, where track 0 stood. A rebuild would send it back to index
    // 8.
    m_song.InitDisplayOrder();
    EXPECT_EQ(m_song.GetDisplayIndex(1), 6);
}

TEST_F(CKivSongTest, LyricsTarget)
{
    m_song.InitDisplayOrder();
    // In the initial order the lyrics entry directly follows track 0, so the track above the
    // lyrics is the target.
    EXPECT_EQ(m_song.GetLyricsTargetTrack(), &Track(0));
    // After a memo entry the lyrics look at the track after them.
    std::vector<int>& order = m_song.GetDisplayOrder();
    // This assigns through a reference to the song's own list, so the next query already sees the
    // new order.
    order = {-5, -6, 2, 0};
    EXPECT_EQ(m_song.GetLyricsTargetTrack(), &Track(2));
    // First in the order: only the entry after it counts.
    order = {-6, -5, 0};
    // The entry after the lyrics is the memo, and the search does not go on to track 0 behind it.
    EXPECT_EQ(m_song.GetLyricsTargetTrack(), nullptr);
    order = {-6, 4};
    EXPECT_EQ(m_song.GetLyricsTargetTrack(), &Track(4));
}

TEST_F(CKivSongTest, TabStaff)
{
    CTrackList strings;
    EXPECT_FALSE(m_song.GetTabTracks(strings));
    EXPECT_TRUE(strings.empty());
    EXPECT_EQ(m_song.GetTabFirstTrackId(), CKivSong::kNoTrackId);

    // Eight tracks become strings, two more than the group takes, so the expected ids 2 to 7 also
    // test the limit of six.
    for (int i = 2; i <= 9; ++i)
        Track(i).SetKind(TK_TAB_STRING);
    m_song.InitDisplayOrder();
    // Enabling selects the TAB track and puts its id -10 in front of the first string track, both
    // in the track list and in the display order.
    m_song.SetTabEnabled(true);
    EXPECT_TRUE(m_song.GetTabTrack()->IsSelected());
    EXPECT_EQ(Ids(), Concat(Concat({-4, -1, -5, -7, -3, -11, -6, 0, 1, -10}, Range(2, 15)), {}));
    std::vector<int> above = Concat({-4, -1, -5, -7, -3, -11, 0, -6, 1, -10}, Range(2, 15));
    EXPECT_EQ(m_song.GetDisplayOrder(), above);
    EXPECT_EQ(m_song.GetTabFirstTrack(), &Track(2));
    ASSERT_TRUE(m_song.GetTabTracks(strings));
    std::vector<int> ids;
    for (CTrack* t : strings)
        ids.push_back(t->GetId());
    EXPECT_EQ(ids, Range(2, 7));

    // Below: after the six entries from the first string track, the lyrics entry not counted.
    m_song.SetTabPosition(CKivSong::kTabBelow);
    std::vector<int>& order = m_song.GetDisplayOrder();
    // The lyrics entry is taken out before the index of track 3 is looked up, because the erase
    // shifts the entries behind it. The result is 2, -6, 3, with the lyrics inside the string
    // group.
    order.erase(order.begin() + m_song.GetDisplayIndex(-6));
    order.insert(order.begin() + m_song.GetDisplayIndex(3), -6);
    m_song.SetTabEnabled(true);
    // Entry -10 now appears once, behind track 7: strings 2 to 7 make up the six, and the -6
    // between them is skipped in the count.
    EXPECT_EQ(m_song.GetDisplayOrder(),
              Concat({-4, -1, -5, -7, -3, -11, 0, 1, 2, -6, 3, 4, 5, 6, 7, -10}, Range(8, 15)));

    // An id naming no track ends the group.
    order = {2, 3, 77, 4};
    EXPECT_TRUE(m_song.GetTabTracks(strings));
    // The list still held six tracks from the earlier call, so a size of 2 also shows that
    // GetTabTracks replaces the content instead of adding to it. Track 4 is lost because the walk
    // stops at 77.
    EXPECT_EQ(strings.size(), 2u);

    m_song.SetTabEnabled(false);
    EXPECT_EQ(m_song.GetDisplayIndex(-10), -1);
    EXPECT_FALSE(m_song.GetTabTrack()->IsSelected());
    EXPECT_EQ(m_song.GetTabFirstTrack(), nullptr);
}

TEST_F(CKivSongTest, ActiveTrackAndSelection)
{
    EXPECT_EQ(m_song.GetActiveTrack(), nullptr);
    // The memo, chord name, lyrics and tone lanes are selected from the start, but they do not
    // qualify as the active track, so it stays null.
    m_song.UpdateActiveTrack();
    EXPECT_EQ(m_song.GetActiveTrack(), nullptr);
    // SetTrackSelected returns the track when its state changed and null when it already had that
    // state, as the repeated call shows.
    EXPECT_EQ(m_song.SetTrackSelected(5, true), &Track(5));
    EXPECT_EQ(m_song.SetTrackSelected(5, true), nullptr);
    EXPECT_EQ(m_song.SetTrackSelected(STI_MEMO, false), m_song.GetMemoTrack());
    m_song.UpdateActiveTrack();
    EXPECT_EQ(m_song.GetActiveTrack(), &Track(5));
    m_song.SetTrackSelected(5, false);
    m_song.UpdateActiveTrack();
    // With no other candidate selected, the update keeps the previous active track instead of
    // clearing it.
    EXPECT_EQ(m_song.GetActiveTrack(), &Track(5));

    EXPECT_FALSE(m_song.HasSelection());
    // The range end is exclusive: 100 to 100 is empty, while 100 to 101 holds one tick and counts
    // as a selection.
    m_song.SetPosition(CSong::POS_RANGE_START, 100);
    m_song.SetPosition(CSong::POS_RANGE_END, 100);
    EXPECT_FALSE(m_song.HasSelection());
    m_song.SetPosition(CSong::POS_RANGE_END, 101);
    EXPECT_TRUE(m_song.HasSelection());

    m_song.SetVerseCount(3);
    EXPECT_EQ(m_song.GetLyricsTrack()->GetVerseCount(), 3);

    // A reset deletes the tracks: the active track goes, the full list takes the new ones.
    m_song.Reset();
    EXPECT_EQ(m_song.GetActiveTrack(), nullptr);
    EXPECT_EQ(m_song.GetTrackCount(), 7);
    EXPECT_EQ(m_song.FindTrack(STI_VOLUME), m_song.GetVolumeTrack());
}

TEST_F(CKivSongTest, UpdateEndCoversTheConductorAndNotationLanes)
{
    // A new song ends after its first measure (the volume lane's part, the tempo at 0).
    m_song.UpdateEnd(false);
    EXPECT_EQ(m_song.GetSongEnd(), kBar);

    // The end is rounded up to the end of the measure that holds the last item. A key change at 2
    // * 1920 + 5 lies in the third measure and gives 3 * 1920; a 3/4 measure starting at 4 * 1920
    // adds 1440. The repeat mark on the last tick of measure seven must not spill into an eighth.
    const struct {
        const char* what;
        std::function<void(CKivSong&)> edit;
        int end;
    } cases[] = {
        {"tempo", [](CKivSong&) { SetSongTempo(3 * kBar, 400000); }, 4 * kBar},
        {"key", [](CKivSong&) { g_keySigMap.SetKeySig(2 * kBar + 5, 1, false); }, 3 * kBar},
        {"signature", [](CKivSong&) { CBeatMap::GetGlobal()->InsertBeat(4 * kBar, 3, 4); },
         4 * kBar + 1440},
        {"memo", [](CKivSong& s) { s.PreparePart(s.GetMemoTrack(), 5 * kBar + 1); }, 6 * kBar},
        {"lyrics", [](CKivSong& s) { s.PreparePart(s.GetLyricsTrack(), 2 * kBar); }, 3 * kBar},
        {"repeat",
         [](CKivSong& s) {
             auto* mark = new CRepeatEvent(RMT_FINE);
             mark->SetTick(7 * kBar - 1);
             s.GetRepeatTrack()->AddEvent(mark);
         },
         7 * kBar},
    };
    for (const auto& c : cases) {
        // Tempo, key and signature edits go to program-wide maps, not into the song. If the tempo
        // at three bars were left behind, the lyrics case would end at four bars instead of three.
        SongFixture::Restore();
        CKivSong song;
        c.edit(song);
        // PreparePart already raised it; measure it from scratch.
        song.SetPosition(0, 0);
        // A false return is accepted if the end already stands at the expected tick; the next
        // check compares the value in both cases.
        EXPECT_TRUE(song.UpdateEnd(false) || song.GetSongEnd() == c.end) << c.what;
        EXPECT_EQ(song.GetSongEnd(), c.end) << c.what;
    }
}

TEST_F(CKivSongTest, RangeQueriesOverAllTracks)
{
    CMidiEvent* note = Note(100);
    ASSERT_TRUE(m_song.InsertTrackEvent(&Track(1), note));
    const BYTE text[] = {'m'};
    auto* memo = new CMidiEvent(0, 0, 200, MEK_META, 1, text);
    memo->SetA(6);
    // PreparePart supplies the memo track's part for tick 200, which has to exist before the event
    // can be added to it.
    m_song.AddEventToPart(memo, m_song.PreparePart(m_song.GetMemoTrack(), 200));
    auto* mark = new CRepeatEvent(RMT_REPEAT_START);
    mark->SetTick(0);
    m_song.GetRepeatTrack()->AddEvent(mark);
    m_song.UpdateEnd(false);

    CEventList out(true);
    EXPECT_TRUE(m_song.GetEventsInRange(out, 0, kBar - 1, false));
    // The master volume, the tempo and time signature at 0, the note and the memo.
    EXPECT_EQ(out.GetCount(), 5);
    // The range queries append to the list they are given, so it is emptied before each new count.
    out.RemoveAll();
    EXPECT_TRUE(m_song.GetEventsInRange(out, 0, kBar - 1, true));
    EXPECT_EQ(out.GetCount(), 6);

    out.RemoveAll();
    m_song.SetPosition(CSong::POS_RANGE_START, 0);
    m_song.SetPosition(CSong::POS_RANGE_END, 101);
    // With -1 for both ends the query falls back on the stored range, here 0 to 101. The note at
    // 100 is inside it; the memo at 200 is not.
    EXPECT_TRUE(m_song.GetNoteEventsInRange(out, -1, -1));
    EXPECT_EQ(out.GetCount(), 1);
    EXPECT_EQ(note->GetTrack(), &Track(1));

    out.RemoveAll();
    // Both calls add to the same list, one memo and one tempo event. The reversed range and the
    // null track are refused and add nothing, so the count stays at 2.
    EXPECT_TRUE(m_song.CollectTrackRange(m_song.GetMemoTrack(), 0, 300, out));
    EXPECT_TRUE(m_song.CollectTrackRange(m_song.GetTempoTrack(), 0, 300, out));
    EXPECT_FALSE(m_song.CollectTrackRange(m_song.GetMemoTrack(), 300, 0, out));
    EXPECT_FALSE(m_song.CollectTrackRange(nullptr, 0, 300, out));
    EXPECT_EQ(out.GetCount(), 2);

    // A null range means the whole song, and the flag decides whether repeat marks are looked at.
    EXPECT_FALSE(m_song.HasSelectedInRange(nullptr, true));
    mark->SetSelected(true);
    EXPECT_FALSE(m_song.HasSelectedInRange(nullptr, false));
    EXPECT_TRUE(m_song.HasSelectedInRange(nullptr, true));
    note->SetSelected(true);
    EXPECT_TRUE(m_song.HasSelectedInRange(nullptr, false));

    out.RemoveAll();
    // The note is selected but its track is not, so it does not count until track 1 is selected
    // too. The second call then finds the note and, through the flag, the repeat mark.
    EXPECT_FALSE(m_song.GetSelectedTrackEvents(out, nullptr, false));
    Track(1).SetSelected(true);
    EXPECT_TRUE(m_song.GetSelectedTrackEvents(out, nullptr, true));
    EXPECT_EQ(out.GetCount(), 2);
}

// A small selection is found by following the selected events rather than the song: it must give
// what a walk over the selected tracks gives, in the same order (by tick, then track, part and
// place among the events of the tick, the repeat marks last), and nothing outside the song.
class SelectionSetTest : public CKivSongTest {
protected:
    void SetUp() override
    {
        for (int t : {1, 2, 3}) {
            // Note i stands at tick i * 120, so indexes 2, 10 and 30 mean ticks 240, 1200 and
            // 3600, and the last note is at 4680.
            for (int i = 0; i < 40; ++i) {
                m_notes[t].push_back(Note(i * 120, 40 + i));
                ASSERT_TRUE(m_song.InsertTrackEvent(&Track(t), m_notes[t].back()));
            }
        }
        // It shares track and tick with m_notes[1][2] but is inserted later, so it must come out
        // right behind that note.
        m_second = Note(240, 90);
        ASSERT_TRUE(m_song.InsertTrackEvent(&Track(1), m_second));
        m_mark = new CRepeatEvent(1);
        m_mark->SetTick(240);
        m_song.GetRepeatTrack()->AddEvent(m_mark);
        // Track 2 stays unselected, so its selected note at tick 240 must be missing from the
        // results.
        Track(1).SetSelected(true);
        Track(3).SetSelected(true);
        for (CMusicEvent* event : std::vector<CMusicEvent*>{m_notes[1][2], m_second, m_notes[3][2], m_notes[1][10],
                                                            m_notes[3][30], m_notes[2][2], m_mark})
            event->SetSelected(true);
        // A selected copy the song does not hold, and a selected note taken out of it that a
        // list still holds.
        m_copy.reset(static_cast<CMidiEvent*>(m_notes[1][4]->Clone()));
        m_copy->SetSelected(true);
        m_taken = m_notes[1][6];
        // The extra reference keeps the note alive once the song has let go of it; TearDown gives
        // it back.
        m_taken->AddRef();
        m_taken->SetSelected(true);
        m_song.RemoveEvent(m_taken, Track(1).GetPartAt(720), false, false, true);
    }
    void TearDown() override
    {
        m_copy->SetSelected(false);
        m_taken->SetSelected(false);
        m_taken->Release();
    }
    // The range is taken by value so that its address can be passed on. The returned pointers
    // carry no ownership.
    std::vector<CMusicEvent*> Selected(std::pair<int, int> range, bool withRepeats)
    {
        CEventList out(true);
        m_song.GetSelectedTrackEvents(out, &range, withRepeats);
        std::vector<CMusicEvent*> events;
        for (const auto& entry : out)
            events.push_back(entry.second);
        return events;
    }

    // Indexed by track number; slot 0 stays empty.
    std::vector<CMidiEvent*> m_notes[4];
    CMidiEvent* m_second = nullptr;
    CRepeatEvent* m_mark = nullptr;
    std::unique_ptr<CMidiEvent> m_copy;
    CMidiEvent* m_taken = nullptr;
};

TEST_F(SelectionSetTest, ASmallSelectionIsFoundInTheWalksOrderAndOnlyInTheSong)
{
    // SetUp selects nine events, seven in the song plus the copy and the removed note, and 9 * 4 =
    // 36 is within the limit.
    ASSERT_LE(CMusicEvent::SelectedCount() * 4, 80);  // small enough to be followed
    const std::vector<CMusicEvent*> atTick240 = {m_notes[1][2], m_second, m_notes[3][2]};
    std::vector<CMusicEvent*> all = atTick240;
    // The mark follows the notes of its own tick but precedes the note at 1200, because the tick
    // is compared first.
    all.push_back(m_mark);
    all.push_back(m_notes[1][10]);
    all.push_back(m_notes[3][30]);
    EXPECT_EQ(Selected({0, 5000}, true), all);
    EXPECT_EQ(Selected({240, 240}, false), atTick240);
    // Both range ends are inclusive: 241 leaves out the events at 240, and 3600 still takes in the
    // note there.
    EXPECT_EQ(Selected({241, 3600}, false), (std::vector<CMusicEvent*>{m_notes[1][10], m_notes[3][30]}));
    EXPECT_EQ(Selected({3601, 3000}, true), std::vector<CMusicEvent*>{});
    // The notes of track 1 remain selected, but deselecting their track is enough to drop them.
    Track(1).SetSelected(false);
    EXPECT_EQ(Selected({0, 5000}, false), (std::vector<CMusicEvent*>{m_notes[3][2], m_notes[3][30]}));
}

}  // namespace
