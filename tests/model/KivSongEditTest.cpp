// The document song's edits of the song as a whole: measures inserted and deleted with every lane
// following (key signatures and the dynamics lane on purpose not), parts fitted to measures, time
// signatures only within 999 measures, event-list snapshots put back and taken out, events
// refiled, ties toggled and expression ramps.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ArchiveHelpers.h"
#include "CBeatTrack.h"
#include "CDynamicsTrack.h"
#include "CKivSong.h"
#include "CLyricsTrack.h"
#include "CMemoTrack.h"
#include "CRepeatEvent.h"
#include "CRepeatTrack.h"
#include "CTempoEvent.h"
#include "CTempoTrack.h"
#include "CToneTrack.h"
#include "CVolumeEvent.h"
#include "CVolumeTrack.h"
#include "EventUtils.h"
#include "SongTestHelpers.h"
#include "TestPaths.h"

namespace {

// One 4/4 measure: four quarters of 480 ticks. Tests that change the signature work with 1440 for
// 3/4 and 2400 for 5/4.
constexpr int kBar = 1920;
using Ticks = std::vector<int>;
using Beats = std::vector<std::pair<int, int>>;  // start tick, numerator

// Holds a song of sixteen tracks and short ways to fill it and read it back. The members are
// public because the fill functions in one of the tables reach them from outside the class, and
// some tests call TearDown and SetUp themselves to start each row with a new song.
class KivSongEditTest : public SongFixture {
public:
    void SetUp() override
    {
        SongFixture::SetUp();
        m_song = std::make_unique<CKivSong>();
        AddSixteenTracks(*m_song);
        m_song->GetTrackList();
    }
    void TearDown() override
    {
        // The song goes before the base class cleans up, the reverse of the order in SetUp.
        m_song.reset();
        SongFixture::TearDown();
    }

    CMidiTrack& Track(int index)
    {
        return static_cast<CMidiTrack&>(*GetTrackAt(m_song->GetTracks(), index));
    }
    // The song keeps the event after the insertion. The pointer returned is borrowed, and it
    // dangles once an edit deletes the event.
    CMidiEvent* Add(CMusicTrack& track, CMidiEvent* event)
    {
        EXPECT_TRUE(m_song->InsertTrackEvent(&track, event));
        return event;
    }
    CMidiEvent* AddNote(int tick, int key = 60, int length = 480, int track = 0)
    {
        return Add(Track(track), Note(tick, key, length));
    }
    CMidiEvent* AddMeta(CMusicTrack& track, int tick, int type)
    {
        const BYTE text[] = {'l', 'a'};
        auto* meta = new CMidiEvent(0, 0, tick, MEK_META, 2, text);
        // The constructor that takes bytes has no argument for the meta type, so the type is set
        // afterwards and before the event is filed.
        meta->SetA(type);
        return Add(track, meta);
    }
    CVolumeEvent* AddVolume(int tick)
    {
        auto* volume = new CVolumeEvent;
        EXPECT_TRUE(m_song->GetVolumeTrack()->PutEvent(*m_song, tick, volume));
        return volume;
    }
    CRepeatEvent* AddMark(int type, int tick)
    {
        auto* mark = new CRepeatEvent(type);
        mark->SetTick(tick);
        // The mark's measure follows from its tick, so this has to come after SetTick.
        CRepeatTrack::UpdateMeasure(*mark);
        m_song->GetRepeatTrack()->AddEvent(mark);
        return mark;
    }
    // InsertMeasures and DeleteMeasures take no position of their own: they read this range from
    // the song. Its end is the last tick included, so a range that ends on a bar line reaches into
    // the next measure.
    void SetRange(int from, int to)
    {
        m_song->SetPosition(CSong::POS_RANGE_START, from);
        m_song->SetPosition(CSong::POS_RANGE_END, to);
    }

    static Ticks EventTicks(const CMusicTrack& track)
    {
        Ticks out;
        for (const auto& part : track.GetParts()) {
            for (const auto& entry : part.second->GetEvents()) {
                // An event's place in the list and its own tick are two separate values. An edit
                // that moved one and forgot the other fails here, in whichever test reads the
                // ticks.
                EXPECT_EQ(entry.first, entry.second->GetTick());
                out.push_back(entry.first);
            }
        }
        return out;
    }
    // Tempo changes, key signatures and time signatures are read from global maps, not from the
    // song's tracks, so these helpers need no song.
    static Ticks TempoTicks()
    {
        Ticks out;
        for (const auto& entry : g_tempoMap)
            out.push_back(entry.second->GetTick());
        return out;
    }
    static Ticks KeySigTicks()
    {
        Ticks out;
        for (const auto& entry : g_keySigMap)
            out.push_back(entry.second->GetTick());
        return out;
    }
    static Beats BeatStarts()
    {
        Beats out;
        for (const auto& entry : *CBeatMap::GetGlobal())
            out.emplace_back(entry.second->GetTick(), entry.second->GetNumerator());
        return out;
    }
    Ticks MarkTicks() const
    {
        Ticks out;
        for (const auto& entry : m_song->GetRepeatTrack()->GetMarks())
            out.push_back(entry.first);
        return out;
    }
    // The end is exclusive, the tick after the last part, and it is 0 for a track without parts.
    static int PartEnd(const CMusicTrack& track)
    {
        int end = 0;
        for (const auto& part : track.GetParts())
            end = std::max(end, part.second->GetTick() + part.second->GetLength());
        return end;
    }

    std::unique_ptr<CKivSong> m_song;
};

TEST_F(KivSongEditTest, InsertedMeasuresMoveEveryLaneButKeySignaturesAndDynamics)
{
    AddNote(1000);
    AddNote(2 * kBar);
    AddNote(5000);
    SetSongTempo(4000, 400000);
    CBeatMap::GetGlobal()->InsertBeat(4 * kBar, 3, 4);
    AddMark(RMT_SEGNO, 3 * kBar);
    AddMeta(*m_song->GetLyricsTrack(), 2 * kBar, META_LYRIC);
    AddMeta(*m_song->GetMemoTrack(), 4000, 6);
    AddVolume(2 * kBar);
    g_keySigMap.SetKeySig(5000, 2, false);
    Add(*m_song->GetDynamicsTrack(), Note(5000));
    m_song->UpdateEnd(false);
    // Taken after UpdateEnd, so that the stored copy has the right song end and can be compared
    // byte by byte after loading.
    const std::vector<BYTE> original = StoreBytes(*m_song);

    // The range starts inside measure index 2: two 4/4 measures go in at its start.
    SetRange(4000, 4100);
    EXPECT_TRUE(m_song->InsertMeasures(2));
    const int moved = 2 * kBar;
    // The insertion point is 3840, the start of the measure that holds 4000. The event at 1000
    // stays, the one exactly at 3840 moves to 7680, and 5000 becomes 8840.
    EXPECT_EQ(EventTicks(Track(0)), (Ticks{1000, 2 * kBar + moved, 5000 + moved}));
    EXPECT_EQ(TempoTicks(), (Ticks{0, 4000 + moved}));
    EXPECT_EQ(BeatStarts(), (Beats{{0, 4}, {4 * kBar + moved, 3}}));
    EXPECT_EQ(MarkTicks(), (Ticks{3 * kBar + moved}));
    EXPECT_EQ(m_song->GetRepeatTrack()->GetMarks().begin()->second->GetTick(), 5 * kBar);
    EXPECT_EQ(EventTicks(*m_song->GetLyricsTrack()), (Ticks{2 * kBar + moved}));
    EXPECT_EQ(EventTicks(*m_song->GetMemoTrack()), (Ticks{4000 + moved}));
    EXPECT_EQ(EventTicks(*m_song->GetVolumeTrack()), (Ticks{0, 2 * kBar + moved}));
    EXPECT_EQ(KeySigTicks(), (Ticks{0, 5000}));
    EXPECT_EQ(EventTicks(*m_song->GetDynamicsTrack()), (Ticks{5000}));
    // The parts end on the bar line after their last event.
    EXPECT_EQ(PartEnd(Track(0)), 5 * kBar);
    EXPECT_EQ(PartEnd(*m_song->GetLyricsTrack()), 5 * kBar);
    // The moved 3/4 signature starts at 11520, and the song takes in one measure of it: 11520 +
    // 1440 = 12960.
    EXPECT_EQ(m_song->GetSongEnd(), 6 * kBar + 1440);

    // Loading the copy stored before the edit gives the song back, as the undo does.
    EXPECT_EQ(LoadBytes(*m_song, original), 0u);
    EXPECT_EQ(StoreBytes(*m_song), original);
}

TEST_F(KivSongEditTest, DeletedMeasuresTakeTheirEventsAlong)
{
    // This note ends at 1920, exactly where the next one starts, which TieNotes requires.
    CMidiEvent* before = AddNote(1000, 60, 920);
    CMidiEvent* gone = AddNote(kBar);
    ASSERT_TRUE(TieNotes(before, gone));
    // A long note whose partner lies after the deleted measures: the tie would no longer touch.
    CMidiEvent* spanning = AddNote(1500, 64, 2 * kBar - 1500);
    CMidiEvent* after = AddNote(2 * kBar, 64);
    ASSERT_TRUE(TieNotes(spanning, after));
    AddNote(3000);
    AddNote(5000);
    SetSongTempo(2500, 300000);
    SetSongTempo(4000, 400000);
    CBeatMap::GetGlobal()->InsertBeat(4 * kBar, 3, 4);
    AddMark(RMT_SEGNO, kBar);
    AddMark(RMT_CODA, 3 * kBar);
    AddMeta(*m_song->GetLyricsTrack(), 2000, META_LYRIC);
    AddMeta(*m_song->GetLyricsTrack(), 4000, META_LYRIC);
    g_keySigMap.SetKeySig(5000, 2, false);
    m_song->UpdateEnd(false);
    const std::vector<BYTE> original = StoreBytes(*m_song);

    // [1920, 2000] reaches into measure index 1 only: [1920, 3840) goes.
    SetRange(kBar, 2000);
    EXPECT_TRUE(m_song->DeleteMeasures());
    // The events at 1920 and 3000 go with their measure. 3840 and 5000 move back by 1920 to 1920
    // and 3080, and the long note stays at 1500 because it starts before the cut.
    EXPECT_EQ(EventTicks(Track(0)), (Ticks{1000, 1500, kBar, 5000 - kBar}));
    EXPECT_FALSE(before->IsTied());
    EXPECT_EQ(before->GetTieTo(), -1);
    // The long note still ends at 3840 while its partner now starts at 1920, so the link is
    // cleared on both sides.
    EXPECT_FALSE(spanning->IsTied());
    EXPECT_FALSE(after->IsTied());
    EXPECT_EQ(TempoTicks(), (Ticks{0, 4000 - kBar}));
    // The signature in force where the deleted measures ended holds on from where they began.
    EXPECT_EQ(BeatStarts(), (Beats{{0, 4}, {kBar, 4}, {3 * kBar, 3}}));
    // The mark at 1920 was in the deleted measure; the one at 5760 moves to 3840.
    EXPECT_EQ(MarkTicks(), (Ticks{2 * kBar}));
    EXPECT_EQ(EventTicks(*m_song->GetLyricsTrack()), (Ticks{4000 - kBar}));
    EXPECT_EQ(KeySigTicks(), (Ticks{0, 5000}));
    // The track's part, across the deleted measure, loses it.
    EXPECT_EQ(PartEnd(Track(0)), 2 * kBar);

    EXPECT_EQ(LoadBytes(*m_song, original), 0u);
    EXPECT_EQ(StoreBytes(*m_song), original);

    // A range whose end lies before its start deletes nothing.
    SetRange(2 * kBar, kBar);
    EXPECT_FALSE(m_song->DeleteMeasures());
    EXPECT_EQ(StoreBytes(*m_song), original);
}

// Every part, with events or none, where two measures (bars 2 and 3) are deleted: one before
// them stays, one across them loses what it covered of them, one wholly in them goes, one from
// inside them on past them keeps what lay behind them, one behind them moves back.
TEST_F(KivSongEditTest, DeletedMeasuresMoveShrinkOrTakeEveryPart)
{
    // One row for each track. A part of [0, 7680), for example, loses [1920, 5760) and is left
    // with 3840 ticks, and its note at 6240 moves back by two measures to 2400.
    struct Case {
        const char* what;
        int start, length;
        std::vector<int> notes;  // ticks
        std::vector<std::pair<int, int>> parts;  // start, length after
        Ticks after;
    };
    const Case cases[] = {
        {"before, empty", 0, kBar, {}, {{0, kBar}}, {}},
        {"before, a note", 0, kBar, {480}, {{0, kBar}}, {480}},
        {"into them, empty", 0, 2 * kBar, {}, {{0, kBar}}, {}},
        {"into them, a note before", 0, 2 * kBar, {480}, {{0, kBar}}, {480}},
        {"across them, empty", 0, 4 * kBar, {}, {{0, 2 * kBar}}, {}},
        {"across them, a note behind", 0, 4 * kBar, {3 * kBar + 480}, {{0, 2 * kBar}}, {kBar + 480}},
        {"in them, empty", kBar, 2 * kBar, {}, {}, {}},
        {"in them, a note", kBar, 2 * kBar, {kBar + 480}, {}, {}},
        {"from them on, empty", 2 * kBar, 2 * kBar, {}, {{kBar, kBar}}, {}},
        {"from them on, a note behind", 2 * kBar, 2 * kBar, {3 * kBar}, {{kBar, kBar}}, {kBar}},
        {"behind, empty", 3 * kBar, kBar, {}, {{kBar, kBar}}, {}},
        {"behind, a note", 3 * kBar, kBar, {3 * kBar + 960}, {{kBar, kBar}}, {kBar + 960}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        CMidiTrack& track = Track(int(i));
        // The parts are placed and filled directly, not through InsertTrackEvent, so that their
        // lengths stay as the row gives them and parts without events can exist.
        track.ClearParts();
        CPart* part = AddPart(track, cases[i].start, cases[i].length);
        for (int tick : cases[i].notes)
            part->GetEvents().Add(Note(tick));
    }
    // The song can't know of parts that were added directly, so its end has to be worked out again
    // before the edit.
    m_song->UpdateEnd(false);
    ASSERT_EQ(m_song->GetSongEnd(), 4 * kBar);
    // The end is inclusive: 5759 is the last tick of bar 3, and 5760 would take bar 4 as well.
    SetRange(kBar, 3 * kBar - 1);
    EXPECT_TRUE(m_song->DeleteMeasures());
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::vector<std::pair<int, int>> parts;
        for (const auto& entry : Track(int(i)).GetParts())
            parts.emplace_back(entry.second->GetTick(), entry.second->GetLength());
        EXPECT_EQ(parts, cases[i].parts) << cases[i].what;
        EXPECT_EQ(EventTicks(Track(int(i))), cases[i].after) << cases[i].what;
    }
    EXPECT_EQ(m_song->GetSongEnd(), 2 * kBar);
}

// Deleting the measures just inserted gives the song back byte for byte: 1 to 3 measures at the
// first, a middle and the last measure of a song a user saved whose parts hold no events, of one
// whose parts start where the measures go in (with events or none), and of a real song (a melody
// with lyrics, a memo and chord names). Each insert makes the song as many measures longer.
TEST_F(KivSongEditTest, DeletingTheMeasuresJustInsertedGivesTheSongBack)
{
    // A failed ASSERT leaves only this lambda, so the test itself carries on with the song as it
    // is.
    const auto load = [this](const char* file) {
        std::ifstream in(kiv::test::TestDataPath(file), std::ios::binary);
        std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty()) << file;
        // The document's three loop values follow the song.
        EXPECT_EQ(LoadBytes(*m_song, bytes), 12u) << file;
    };
    const struct {
        const char* name;
        std::function<void()> make;
    } songs[] = {
        {"empty parts", [&] { load("/blank-bars/empty-parts.kiv"); }},
        {"parts that start at every measure",
         [&] {
             for (int i = 0; i < 6; ++i)
                 Track(i).ClearParts();
             AddPart(Track(0), 0, kBar)->GetEvents().Add(Note(0));
             AddPart(Track(0), kBar, kBar)->GetEvents().Add(Note(kBar + 480));
             AddPart(Track(0), 2 * kBar, kBar)->GetEvents().Add(Note(2 * kBar));
             AddPart(Track(1), kBar, 2 * kBar);
             AddPart(Track(2), 2 * kBar, kBar);
             AddPart(Track(3), 0, kBar);
             AddPart(Track(4), 2 * kBar, kBar)->GetEvents().Add(Note(2 * kBar + 960));
             AddPart(Track(5), kBar, kBar);
             AddMeta(*m_song->GetMemoTrack(), kBar, 6);
             m_song->UpdateEnd(false);
         }},
        {"a real song", [&] { load("/score/repaint/lyrics-memo-chords.kiv"); }},
    };
    const CBeatMap& map = *CBeatMap::GetGlobal();
    // Measures count from 0, so the index of the measure that begins at the song's end is the
    // number of measures before it.
    auto measures = [&] {
        int measure = 0, beat = 0, inBeat = 0;
        map.TickToMBT(m_song->GetSongEnd(), measure, beat, inBeat);
        return measure;
    };
    for (const auto& song : songs) {
        TearDown();
        SetUp();
        song.make();
        const int length = measures();
        ASSERT_GE(length, 2) << song.name;
        // The set drops repeated places: a song of two measures gives 0, 1 and 1, so it is tried
        // at two places instead of three.
        for (int measure : std::set<int>{0, length / 2, length - 1})
            for (int count = 1; count <= 3; ++count) {
                const std::string what = std::string(song.name) + ": " + std::to_string(count) + " at measure index "
                    + std::to_string(measure);
                const int at = map.MeasureToTick(measure, 0, 0);
                SetRange(at, at);
                const std::vector<BYTE> original = StoreBytes(*m_song);
                ASSERT_TRUE(m_song->InsertMeasures(count)) << what;
                EXPECT_EQ(measures(), length + count) << what;
                // Covers exactly the new measures. The tick is asked for after the insertion, so
                // it follows the map as it is now.
                SetRange(at, map.MeasureToTick(measure + count, 0, 0) - 1);
                m_song->DeleteMeasures();
                // The range goes back to what it was when the original was stored, so that a range
                // kept with the song can't make the bytes differ.
                SetRange(at, at);
                EXPECT_EQ(StoreBytes(*m_song), original) << what;
                EXPECT_EQ(measures(), length) << what;
            }
    }
}

TEST_F(KivSongEditTest, DeletingTheFirstMeasureKeepsTheMapsStartingAtZero)
{
    AddNote(100);
    AddNote(kBar + 10);
    SetSongTempo(kBar, 400000);
    CBeatMap::GetGlobal()->InsertBeat(kBar, 3, 4);
    // A range of one tick is enough to take the whole first measure.
    SetRange(0, 0);
    m_song->DeleteMeasures();
    EXPECT_EQ(EventTicks(Track(0)), (Ticks{10}));
    // The change at 1920 moves to 0 and takes the place of the entry there. The maps keep one
    // entry at 0, which now has the later tempo and the 3/4 signature.
    EXPECT_EQ(TempoTicks(), (Ticks{0}));
    EXPECT_EQ(g_tempoMap.GetTempo(0), 400000);
    EXPECT_EQ(BeatStarts(), (Beats{{0, 3}}));
}

TEST_F(KivSongEditTest, InsertingMeasuresStopsBeforeMeasure999)
{
    AddNote(997 * kBar);
    SetRange(0, 0);
    const std::vector<BYTE> original = StoreBytes(*m_song);
    // Two measures would put the note at 999 * 1920, the first tick of measure 1000 counted from
    // 1. The refusal must leave the song untouched, byte for byte, as must the counts 0 and -1.
    EXPECT_FALSE(m_song->InsertMeasures(2));
    EXPECT_EQ(StoreBytes(*m_song), original);
    EXPECT_FALSE(m_song->InsertMeasures(0));
    EXPECT_FALSE(m_song->InsertMeasures(-1));
    EXPECT_EQ(StoreBytes(*m_song), original);

    EXPECT_TRUE(m_song->InsertMeasures(1));
    EXPECT_EQ(EventTicks(Track(0)), (Ticks{998 * kBar}));
    EXPECT_EQ(m_song->GetSongEnd(), 999 * kBar);

    // Past the song's content nothing moves, so the limit does not apply there.
    SetRange(999 * kBar - 1, 999 * kBar - 1);
    EXPECT_FALSE(m_song->InsertMeasures(3));
    // After it the measures go in, though no part moves and the song keeps its end.
    SetRange(999 * kBar, 999 * kBar);
    EXPECT_TRUE(m_song->InsertMeasures(3));
    EXPECT_EQ(m_song->GetSongEnd(), 999 * kBar);
}

// The insertion at 1920 leaves a, which ends there, where it is and sends b to 3840. The two no
// longer touch and lose their tie, while b and c keep their distance of 480.
TEST_F(KivSongEditTest, InsertedMeasuresUndoATieAcrossTheirStart)
{
    CMidiEvent* a = AddNote(kBar - 480);
    CMidiEvent* b = AddNote(kBar);
    CMidiEvent* c = AddNote(kBar + 480);
    ASSERT_TRUE(TieNotes(a, b));
    ASSERT_TRUE(TieNotes(b, c));
    SetRange(kBar, kBar);
    m_song->InsertMeasures(1);
    EXPECT_FALSE(a->IsTied());
    EXPECT_EQ(b->GetTieFrom(), -1);
    // The pair that moved together stays tied.
    EXPECT_EQ(b->GetTieTo(), c->GetSerial());
    EXPECT_EQ(c->GetTieFrom(), b->GetSerial());
    EXPECT_EQ(b->GetTick(), 2 * kBar);
}

// The part's end is rounded up to the bar line at or after its last event's end: 1520 + 480 = 2000
// gives 3840, and 1919 with length 0 counts as ending at 1920 and gives 1920. The event that ends
// last decides, not the one that starts last: {0, 3000} outweighs {1000, 480}. An explicit minimum
// of 5000 is taken as it is, without rounding.
TEST_F(KivSongEditTest, PartsFitToWholeMeasuresAndNeverShrink)
{
    struct Case {
        const char* what;
        int start, length;
        std::vector<std::pair<int, int>> events;  // tick, length
        int minimum;
        int expected;  // the part's end
    };
    const Case cases[] = {
        {"last event ends at 2000", 0, kBar, {{1520, 480}}, -1, 2 * kBar},
        {"an empty part takes one measure", 0, 0, {}, -1, kBar},
        {"an empty part without minimum", 0, 1000, {}, 0, kBar},
        {"an event on a bar line with length 1 is inside", 0, kBar, {{kBar, 1}}, 0, 2 * kBar},
        {"zero length counts one tick", 0, 100, {{1919, 0}}, 0, kBar},
        {"never shrinks", 0, 3 * kBar, {{0, 480}}, 0, 3 * kBar},
        {"an explicit minimum", 0, kBar, {{0, 480}}, 5000, 5000},
        {"an earlier event ending last", 0, kBar, {{0, 3000}, {1000, 480}}, 0, 2 * kBar},
        {"a part starting later", kBar, kBar, {{2 * kBar - 10, 480}}, -1, 3 * kBar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMidiTrack& track = Track(0);
        // The track is used again for each row, so the last row's part has to go first.
        track.ClearParts();
        CPart* part = AddPart(track, c.start, c.length);
        for (auto [tick, length] : c.events)
            part->GetEvents().Add(Note(tick, 60, length));
        bool changed = CSong::FitPartLength(part, nullptr, c.minimum);
        EXPECT_EQ(part->GetTick() + part->GetLength(), c.expected);
        // The return value tells whether the length changed: an end of 5760 and a start of 1920
        // give 3840, compared with the length the part began with.
        EXPECT_EQ(changed, c.expected - c.start != c.length);
    }

    // Fitted over another list.
    CMidiTrack& track = Track(1);
    CPart* part = AddPart(track, 0, kBar);
    CEventList other;
    other.Add(Note(4000));
    // The part itself is empty. The note in the other list ends at 4480, so the part grows to
    // 5760.
    EXPECT_TRUE(CKivSong::FitPartLength(part, &other, 0));
    EXPECT_EQ(part->GetLength(), 3 * kBar);
}

TEST_F(KivSongEditTest, FittingEveryPartReportsTheTracksItChanged)
{
    AddNote(0);
    AddNote(100, 60, 480, 3);
    AddMeta(*m_song->GetMemoTrack(), 0, 6);
    CPart* grown = Track(3).GetParts().begin()->second.get();
    grown->SetLength(1000);
    CPart* memo = m_song->GetMemoTrack()->GetParts().begin()->second.get();
    memo->SetLength(kBar + 1);
    std::vector<int> touched = {42};
    EXPECT_TRUE(m_song->FitPartsToMeasures(&touched));
    // Entries are added behind what the vector already holds, the memo lane before the ordinary
    // tracks. Track 0 is missing because its part already ended on a bar line.
    EXPECT_EQ(touched, (std::vector<int>{42, STI_MEMO, 3}));
    EXPECT_EQ(grown->GetLength(), kBar);
    EXPECT_EQ(memo->GetLength(), 2 * kBar);
    // A second run finds every part fitted and reports false; the vector may be null.
    EXPECT_FALSE(m_song->FitPartsToMeasures(&touched));
    EXPECT_FALSE(m_song->FitPartsToMeasures(nullptr));
}

TEST_F(KivSongEditTest, TimeSignaturesChangeOnlyWhenEverythingStillFits)
{
    AddNote(5000);
    EXPECT_EQ(PartEnd(Track(0)), 3 * kBar);
    EXPECT_TRUE(m_song->AddTimeSignature(2 * kBar, CBeatEvent(3, 4, 0)));
    EXPECT_EQ(BeatStarts(), (Beats{{0, 4}, {2 * kBar, 3}}));
    // The part is fitted to the new measures: 3840, 5280, 6720.
    EXPECT_EQ(PartEnd(Track(0)), 6720);
    EXPECT_TRUE(m_song->ChangeTimeSignature(2 * kBar, CBeatEvent(5, 4, 0)));
    EXPECT_EQ(BeatStarts(), (Beats{{0, 4}, {2 * kBar, 5}}));
    // The 5/4 measures end at 6240 and 8640. The note ends at 5480 and would fit the first, but
    // the part already reaches 6720 and doesn't shrink, so it is rounded up to 8640.
    EXPECT_EQ(PartEnd(Track(0)), 2 * kBar + 2 * 2400);

    // A numerator or denominator of 0 and a negative tick are refused before the map is touched.
    EXPECT_FALSE(m_song->AddTimeSignature(0, CBeatEvent(0, 4, 0)));
    EXPECT_FALSE(m_song->AddTimeSignature(0, CBeatEvent(4, 0, 0)));
    EXPECT_FALSE(m_song->AddTimeSignature(-1, CBeatEvent(4, 4, 0)));
    EXPECT_EQ(BeatStarts(), (Beats{{0, 4}, {2 * kBar, 5}}));
}

TEST_F(KivSongEditTest, ATimeSignatureThatPushesContentPastMeasure999IsRefused)
{
    // The fill functions are plain pointers, which lambdas without captures convert to, so the
    // fixture is passed in as an argument.
    struct Case {
        const char* what;
        void (*fill)(KivSongEditTest&);
    };
    const Case cases[] = {
        {"a part", [](KivSongEditTest& t) { t.AddNote(998 * kBar); }},
        {"a part of the dynamics lane",
         [](KivSongEditTest& t) { t.Add(*t.m_song->GetDynamicsTrack(), Note(998 * kBar)); }},
        {"a lyric", [](KivSongEditTest& t) {
             t.AddMeta(*t.m_song->GetLyricsTrack(), 998 * kBar, META_LYRIC);
         }},
        {"a tempo change", [](KivSongEditTest& t) { SetSongTempo(998 * kBar, 400000); }},
        {"a key signature", [](KivSongEditTest&) { g_keySigMap.SetKeySig(998 * kBar, 1, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        c.fill(*this);
        const std::vector<BYTE> beats = StoreBytes(*CBeatMap::GetGlobal());
        const std::vector<BYTE> song = StoreBytes(*m_song);
        // The content lies in measure 999 of 4/4. In 3/4 the same tick is past 1330 measures, in
        // 2/4 past 1990, so shorter measures are refused. Key signatures and the dynamics lane
        // count here, although inserted measures don't move them.
        EXPECT_FALSE(m_song->AddTimeSignature(0, CBeatEvent(3, 4, 0)));
        EXPECT_FALSE(m_song->ChangeTimeSignature(0, CBeatEvent(2, 4, 0)));
        EXPECT_EQ(StoreBytes(*CBeatMap::GetGlobal()), beats);
        EXPECT_EQ(StoreBytes(*m_song), song);
        // Longer measures are fine.
        EXPECT_TRUE(m_song->ChangeTimeSignature(0, CBeatEvent(5, 4, 0)));
    }
}

// The edits are applied in order, each to the map the previous ones left, and the limit is checked
// once at the end. If that check fails, or one edit is not valid, the map goes back to what it was
// before the first.
TEST_F(KivSongEditTest, ABatchOfTimeSignaturesIsMadeWholeOrNotAtAll)
{
    const CBeatEvent threeFour(3, 4, 0), fiveFour(5, 4, 0), twoFour(2, 4, 0);
    struct Case {
        const char* what;
        std::vector<STimeSignatureEdit> edits;
        bool made;
        Beats expected;
    };
    // A tick inside a measure is taken back to that measure's start. After 3/4 at 1920 the bars
    // begin at 1920, 3360 and 4800, so an edit at 5760 lands on 4800, which is 1920 + 2 * 1440.
    const Case cases[] = {
        {"insert twice", {{TSE_INSERT, kBar, &threeFour}, {TSE_INSERT, 3 * kBar, &fiveFour}}, true,
         {{0, 4}, {kBar, 3}, {kBar + 2 * 1440, 5}}},
        {"replace takes the one there out first",
         {{TSE_REPLACE, 0, &threeFour}, {TSE_REPLACE, 2 * kBar, &fiveFour}}, true,
         {{0, 3}, {2 * 1440, 5}}},
        {"change or insert", {{TSE_CHANGE_OR_INSERT, 0, &fiveFour}, {TSE_CHANGE_OR_INSERT, 2400, &threeFour}},
         true, {{0, 5}, {2400, 3}}},
        // The first alone fits; with the second the part at bar 601 would pass bar 999.
        {"refused as a whole", {{TSE_INSERT, kBar, &fiveFour}, {TSE_INSERT, 2 * 2400, &twoFour}},
         false, {{0, 4}}},
        // A step in between may not fit when the end does.
        {"only the end counts", {{TSE_INSERT, kBar, &twoFour}, {TSE_CHANGE, kBar, &fiveFour}}, true,
         {{0, 4}, {kBar, 5}}},
        {"a signature that is not positive", {{TSE_INSERT, kBar, &threeFour}, {TSE_INSERT, 0, nullptr}},
         false, {{0, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // The note at 1152000 lies within the limit in 3/4, at about 800 measures, but not in 2/4,
        // at about 1200. That is why the 2/4 step decides which batch is refused.
        AddNote(600 * kBar);
        const std::vector<BYTE> before = StoreBytes(*m_song);
        EXPECT_EQ(m_song->EditTimeSignatures(c.edits), c.made);
        EXPECT_EQ(BeatStarts(), c.expected);
        if (!c.made) {
            EXPECT_EQ(StoreBytes(*m_song), before);
        }
    }
}

TEST_F(KivSongEditTest, DeletingATracksEventsInARange)
{
    CMidiEvent* kept = AddNote(0);
    CMidiEvent* gone = AddNote(480);
    ASSERT_TRUE(TieNotes(kept, gone));
    AddNote(960);
    // Only the note at 480 lies in the range. Its partner at 0 stays but must lose its link, which
    // would otherwise name a serial no longer in the track.
    m_song->DeleteEventsInRange(&Track(0), 400, 500);
    EXPECT_EQ(EventTicks(Track(0)), (Ticks{0, 960}));
    EXPECT_FALSE(kept->IsTied());

    SetSongTempo(1000, 400000);
    SetSongTempo(2000, 300000);
    m_song->DeleteEventsInRange(m_song->GetTempoTrack(), 0, 1500);
    // The entry at 0 lies in the range too but is kept, since the tempo map has to start at 0. The
    // volume lane below keeps its first event in the same way.
    EXPECT_EQ(TempoTicks(), (Ticks{0, 2000}));

    AddVolume(1000);
    m_song->DeleteEventsInRange(m_song->GetVolumeTrack(), 0, 1500);
    EXPECT_EQ(EventTicks(*m_song->GetVolumeTrack()), (Ticks{0}));

    AddMeta(*m_song->GetMemoTrack(), 100, 6);
    AddMeta(*m_song->GetMemoTrack(), 2000, 6);
    // A range whose end comes before its start deletes nothing, though there is an event right at
    // its start.
    m_song->DeleteEventsInRange(m_song->GetMemoTrack(), 2000, 1000);
    EXPECT_EQ(EventTicks(*m_song->GetMemoTrack()), (Ticks{100, 2000}));
    m_song->DeleteEventsInRange(m_song->GetMemoTrack(), 0, 1000);
    EXPECT_EQ(EventTicks(*m_song->GetMemoTrack()), (Ticks{2000}));

    // No track, the tone lane and the time signature lane are accepted and leave everything as it
    // is.
    m_song->DeleteEventsInRange(nullptr, 0, 1000);
    m_song->DeleteEventsInRange(m_song->GetToneTrack(), 0, 1000);
    m_song->DeleteEventsInRange(m_song->GetBeatTrack(), 0, 1000);
    EXPECT_EQ(BeatStarts(), (Beats{{0, 4}}));
}

TEST_F(KivSongEditTest, SnapshotEventsGoBackWhereTheyBelong)
{
    CMidiEvent* edited = AddNote(480);
    AddNote(960);
    // A second part of track 1 holds an event that the snapshot has at an earlier tick.
    CMidiTrack& second = Track(1);
    AddPart(second, 0, kBar);
    CPart* later = AddPart(second, kBar, kBar);
    CMidiEvent* moved = Note(2000);
    moved->SetTrack(&second, true);
    later->GetEvents().Add(moved);
    CRepeatEvent* mark = AddMark(RMT_SEGNO, kBar);

    CEventList snapshot;
    auto copyOf = [&](const CMidiEvent& event, int tick) {
        auto* copy = new CMidiEvent(event);
        // InsertEvents finds the event to replace by its serial, so the copy must carry the
        // original's.
        copy->SetSerial(event.GetSerial());
        copy->SetTick(tick);
        snapshot.Add(copy);
        return copy;
    };
    CMidiEvent* restored = copyOf(*edited, 480);
    restored->SetB(64);
    // The original lies at 2000 in the track's second part. Its copy belongs at 100 in the first,
    // so the old event has to be looked for in the whole track, not only in the part at the new
    // tick.
    CMidiEvent* back = copyOf(*moved, 100);
    // This note has no track, just an owner id, and that is enough to file it in track 3. The next
    // one names an id that no track has, and it is left out without an error.
    auto* byId = Note(3000);
    byId->SetOwnerId(3);
    snapshot.Add(byId);
    auto* orphan = Note(100);
    orphan->SetOwnerId(77);
    snapshot.Add(orphan);
    snapshot.Add(new CTempoEvent(600000, 960));
    snapshot.Add(new CBeatEvent(3, 4, 2 * kBar));
    auto* markCopy = new CRepeatEvent(*mark);
    markCopy->SetSerial(mark->GetSerial());
    markCopy->SetTick(2 * kBar);
    snapshot.Add(markCopy);

    // The events the copies replace die with the part's reference: edited and moved go.
    std::vector<int> touched = {42};
    m_song->InsertEvents(snapshot, &touched);
    // The 42 is gone: the vector is emptied first, unlike in FitPartsToMeasures. The rest follows
    // the snapshot by tick, from track 1 at 100 to the signature and the mark at 3840, each lane
    // once.
    EXPECT_EQ(touched, (std::vector<int>{1, 0, STI_TEMPO, 3, STI_BEAT, STI_REPEAT}));
    EXPECT_EQ(EventTicks(Track(0)), (Ticks{480, 960}));
    EXPECT_EQ(Track(0).FindEventBySerial(restored->GetSerial()), restored);
    EXPECT_EQ(restored->GetTrack(), &Track(0));
    EXPECT_EQ(EventTicks(second), (Ticks{100}));
    EXPECT_EQ(second.FindEventBySerial(back->GetSerial()), back);
    EXPECT_EQ(EventTicks(Track(3)), (Ticks{3000}));
    EXPECT_EQ(g_tempoMap.GetTempo(960), 600000);
    EXPECT_EQ(BeatStarts(), (Beats{{0, 4}, {2 * kBar, 3}}));
    EXPECT_EQ(MarkTicks(), (Ticks{2 * kBar}));
    EXPECT_EQ(m_song->GetRepeatTrack()->GetMarks().begin()->second, markCopy);

    // Putting the same list back again files nothing twice.
    m_song->InsertEvents(snapshot, nullptr);
    EXPECT_EQ(EventTicks(Track(0)), (Ticks{480, 960}));
    EXPECT_EQ(EventTicks(second), (Ticks{100}));
    EXPECT_EQ(EventTicks(Track(3)), (Ticks{3000}));
    EXPECT_EQ(MarkTicks(), (Ticks{2 * kBar}));
    // One reference belongs to the snapshot and one to the part. A third would mean that the
    // repeated call had filed the event again.
    EXPECT_EQ(restored->GetRefCount(), 2);
}

// The three notes share a tick, so nothing but their place in the list orders them. The copy must
// stand where the middle note stood; removing that one and adding the copy at the end would give
// low, high, copy.
TEST_F(KivSongEditTest, ASnapshotCopyKeepsItsEventsPlaceAmongThoseOfItsTick)
{
    CMidiEvent* low = AddNote(480, 60);
    CMidiEvent* middle = AddNote(480, 64);
    CMidiEvent* high = AddNote(480, 67);
    CEventList snapshot;
    auto* copy = new CMidiEvent(*middle);
    copy->SetSerial(middle->GetSerial());
    copy->SetB(30);
    snapshot.Add(copy);
    m_song->InsertEvents(snapshot, nullptr);
    std::vector<CMusicEvent*> chord;
    for (const auto& [start, part] : Track(0).GetParts())
        for (const auto& [tick, event] : part->GetEvents())
            chord.push_back(event);
    EXPECT_EQ(chord, (std::vector<CMusicEvent*>{low, copy, high}));
}

TEST_F(KivSongEditTest, SnapshotEventsAreTakenOutBySerial)
{
    CMidiEvent* a = AddNote(0);
    CMidiEvent* b = AddNote(480);
    CMidiEvent* c = AddNote(960);
    ASSERT_TRUE(TieNotes(a, b));
    CVolumeEvent* volume = AddVolume(kBar);
    SetSongTempo(1000, 400000);
    CRepeatEvent* mark = AddMark(RMT_SEGNO, kBar);
    AddMark(RMT_CODA, kBar);

    CEventList added;
    // A copy with the same serial is enough to take b out of the track; it need not be the same
    // object.
    auto* copy = new CMidiEvent(*b);
    copy->SetSerial(b->GetSerial());
    added.Add(copy);
    added.Add(Note(960));   // another serial: c stays
    added.Add(Note(5000));  // no part there
    added.Add(volume);
    added.Add(mark);
    added.Add(new CTempoEvent(400000, 1000));  // tempo changes come back with the whole song
    m_song->RemoveEvents(added);
    EXPECT_EQ(EventTicks(Track(0)), (Ticks{0, 960}));
    EXPECT_FALSE(a->IsTied());
    EXPECT_EQ(a->GetTieTo(), -1);
    EXPECT_EQ(Track(0).FindEventBySerial(c->GetSerial()), c);
    EXPECT_EQ(EventTicks(*m_song->GetVolumeTrack()), (Ticks{0}));
    // Both marks lie at 1920. The one listed goes by its serial, and the other stays although the
    // tick is the same.
    EXPECT_EQ(MarkTicks(), (Ticks{kBar}));
    EXPECT_EQ(TempoTicks(), (Ticks{0, 1000}));
}

TEST_F(KivSongEditTest, RefiledEventsMoveToThePartOfTheirNewTick)
{
    AddNote(0);
    CMidiEvent* note = AddNote(480);
    // The note's own tick changes before the call while the part still has it under 480, so
    // RefileEvent can't rely on the new tick to find the old entry.
    note->SetTick(3000);
    EXPECT_TRUE(m_song->RefileEvent(note, &Track(0), 3000));
    EXPECT_EQ(EventTicks(Track(0)), (Ticks{0, 3000}));
    EXPECT_EQ(note->GetRefCount(), 1);
    // The note ends at 3480, so the part, one measure long until now, grows to 3840 and the song's
    // end follows.
    EXPECT_EQ(PartEnd(Track(0)), 2 * kBar);
    EXPECT_EQ(m_song->GetSongEnd(), 2 * kBar);

    // An event on a bar line with length 1 takes that measure in.
    note->SetLength(1);
    EXPECT_TRUE(m_song->RefileEvent(note, &Track(0), 2 * kBar));
    EXPECT_EQ(PartEnd(Track(0)), 3 * kBar);

    // From one part to another of the track.
    CMidiTrack& other = Track(1);
    CPart* first = AddPart(other, 0, kBar);
    CPart* second = AddPart(other, kBar, kBar);
    CMidiEvent* away = Note(2000);
    away->SetTrack(&other, true);
    second->GetEvents().Add(away);
    // The tick is not set beforehand this time: the call itself changes it from 2000 to 100. The
    // part the event leaves stays in the track, empty.
    EXPECT_TRUE(m_song->RefileEvent(away, &other, 100));
    EXPECT_TRUE(second->GetEvents().empty());
    EXPECT_EQ(first->GetEvents().begin()->second, away);
    EXPECT_EQ(away->GetTick(), 100);

    // Not in the track, or no part for the tick: nothing moves.
    std::unique_ptr<CMidiEvent> stranger(Note(10));
    EXPECT_FALSE(m_song->RefileEvent(stranger.get(), &Track(0), 10));
    EXPECT_FALSE(m_song->RefileEvent(note, &Track(0), 999 * kBar));
    EXPECT_EQ(EventTicks(Track(0)), (Ticks{0, 2 * kBar}));
    EXPECT_FALSE(m_song->RefileEvent(note, nullptr, 10));
}

// Selects two tracks before the active track is worked out, so that the tests can compare a look
// at the active track alone with one at the whole selection.
class KivSongTieTest : public KivSongEditTest {
protected:
    void SetUp() override
    {
        KivSongEditTest::SetUp();
        Track(0).SetSelected(true);
        Track(1).SetSelected(true);
        m_song->UpdateActiveTrack();
    }
    CMidiEvent* Selected(int tick, int key, int length = 480, int track = 0)
    {
        CMidiEvent* note = AddNote(tick, key, length, track);
        note->SetSelected(true);
        return note;
    }
};

TEST_F(KivSongTieTest, SameAndOtherPitchFollowers)
{
    Selected(0, 60);
    EXPECT_FALSE(m_song->HasTieableNotes(false));
    EXPECT_FALSE(m_song->HasAdjacentNotePair(false));
    CMidiEvent* other = Selected(480, 62);
    // The follower touches but has another pitch, so the notes form an adjacent pair and not a
    // tie. Both notes have to be selected: clearing one selection is enough to end the pair.
    EXPECT_FALSE(m_song->HasTieableNotes(false));
    EXPECT_TRUE(m_song->HasAdjacentNotePair(false));
    other->SetSelected(false);
    EXPECT_FALSE(m_song->HasAdjacentNotePair(false));

    // A same-pitch follower in another track counts only with its own track.
    Selected(480, 60, 480, 1);
    EXPECT_FALSE(m_song->HasTieableNotes(true));
    Selected(480, 60);
    EXPECT_TRUE(m_song->HasTieableNotes(false));
    EXPECT_TRUE(m_song->HasTieableNotes(true));

    // Only selected tracks count with the flag; the active track without it.
    Selected(1000, 70, 0, 2);
    Selected(1001, 70, 480, 2);
    Track(0).SetSelected(false);
    EXPECT_FALSE(m_song->HasTieableNotes(true));
    Track(2).SetSelected(true);
    EXPECT_TRUE(m_song->HasTieableNotes(true));
    EXPECT_TRUE(m_song->HasTieableNotes(false));
}

// Pairs are judged one by one, so three touching notes of one key give two ties, and b has a link
// on each side. The note in track 1 starts where c ends but is in another track and stays free.
TEST_F(KivSongTieTest, TyingTogglesEachPair)
{
    CMidiEvent* a = Selected(0, 60);
    CMidiEvent* b = Selected(480, 60);
    CMidiEvent* c = Selected(960, 60);
    Selected(960, 64);
    CMidiEvent* elsewhere = Selected(1440, 60, 480, 1);
    CEventList out;
    m_song->TieNotes(out);
    EXPECT_EQ(a->GetTieTo(), b->GetSerial());
    EXPECT_EQ(b->GetTieTo(), c->GetSerial());
    EXPECT_EQ(c->GetTieFrom(), b->GetSerial());
    EXPECT_FALSE(elsewhere->IsTied());
    // Each changed note is listed once, although b is part of two pairs.
    EXPECT_EQ(out.size(), 3u);

    out.RemoveAll();
    c->SetSelected(false);
    // With c no longer selected, a and b are the one pair left. They are already tied, so the same
    // call unties them.
    m_song->TieNotes(out);
    EXPECT_FALSE(a->IsTied());
    EXPECT_EQ(b->GetTieFrom(), -1);
    // The pair that was not looked at stays as it was.
    EXPECT_EQ(b->GetTieTo(), c->GetSerial());
    EXPECT_EQ(out.size(), 2u);
}

TEST_F(KivSongEditTest, ExpressionRamps)
{
    struct Case {
        const char* what;
        int mark;
        std::pair<int, int> ticks, values;
        Ticks expectedTicks;
        std::vector<int> expectedValues;
    };
    // The ramp moves by a whole step each 30 ticks: 0, 8, 16 up to 120 at 450, and the final event
    // is set to exactly 127, a smaller step of 7. The decrescendo goes the same way by 42: 127,
    // 85, 43, then 0.
    Ticks every30;
    std::vector<int> up8;
    for (int i = 0; i < 16; ++i) {
        every30.push_back(i * 30);
        up8.push_back(i * 8);
    }
    every30.push_back(480);
    up8.push_back(127);
    // Values outside 0 to 127 are clamped, so -20 to 300 gives the same ramp as 0 to 127. From 50
    // to 49 over 120 ticks just the two ends are written. The last tick is included, so {0, 29} is
    // 30 ticks long.
    const Case cases[] = {
        {"crescendo 0 to 127 over 480 ticks", 3, {0, 480}, {0, 127}, every30, up8},
        {"clamped values", 3, {0, 480}, {-20, 300}, every30, up8},
        {"an unchanged value makes no event", 4, {100, 220}, {50, 49}, {100, 220}, {50, 49}},
        {"decrescendo", 4, {0, 90}, {127, 0}, {0, 30, 60, 90}, {127, 85, 43, 0}},
        {"the shortest span", 3, {0, 29}, {0, 100}, {0, 29}, {0, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CEventList out;
        ASSERT_TRUE(m_song->CreateExpressionRamp(c.mark, c.ticks, c.values, out, &Track(2)));
        Ticks ticks;
        std::vector<int> values;
        for (const auto& entry : out) {
            auto* cc = static_cast<const CMidiEvent*>(entry.second);
            ticks.push_back(entry.first);
            values.push_back(cc->GetB());
            EXPECT_EQ(cc->GetKind(), MEK_CONTROL_CHANGE);
            EXPECT_EQ(cc->GetA(), 11);
            EXPECT_EQ(cc->GetTrack(), &Track(2));
            EXPECT_EQ(cc->GetChannel(), 2);
            ASSERT_EQ(cc->GetAttributes().GetCount(), 1);
            const CAttribute& attribute = *cc->GetAttributes().begin();
            // The first event carries the mark with its start and its length, 480 - 0 + 1 = 481
            // ticks for {0, 480}. The others carry the type 5 higher, 8 or 9, which ties them to
            // the mark.
            if (entry.second == out.begin()->second) {
                EXPECT_EQ(attribute.GetType(), c.mark);
                EXPECT_EQ(attribute.GetX(), c.ticks.first);
                EXPECT_EQ(attribute.GetY(), c.ticks.second - c.ticks.first + 1);
            } else {
                EXPECT_EQ(attribute.GetType(), c.mark + 5);
            }
        }
        EXPECT_EQ(ticks, c.expectedTicks);
        EXPECT_EQ(values, c.expectedValues);
    }

    CEventList out;
    // These calls fail on one argument each: 29 ticks are too short, 5 is no ramp mark, the start
    // is negative, the ticks are reversed, there is neither a given nor an active track, and the
    // memo lane takes no ramp.
    EXPECT_FALSE(m_song->CreateExpressionRamp(3, {0, 28}, {0, 127}, out, &Track(2)));
    EXPECT_FALSE(m_song->CreateExpressionRamp(5, {0, 480}, {0, 127}, out, &Track(2)));
    EXPECT_FALSE(m_song->CreateExpressionRamp(3, {-30, 480}, {0, 127}, out, &Track(2)));
    EXPECT_FALSE(m_song->CreateExpressionRamp(3, {480, 0}, {0, 127}, out, &Track(2)));
    EXPECT_FALSE(m_song->CreateExpressionRamp(3, {0, 480}, {0, 127}, out, nullptr));
    EXPECT_FALSE(
        m_song->CreateExpressionRamp(3, {0, 480}, {0, 127}, out, m_song->GetMemoTrack()));
    // A list built with this flag is refused as the target for newly made events.
    CEventList borrowed(true);
    EXPECT_FALSE(m_song->CreateExpressionRamp(3, {0, 480}, {0, 127}, borrowed, &Track(2)));
    EXPECT_TRUE(out.empty());
    // With an active track set, the call that failed on a null track above succeeds and uses that
    // track.
    m_song->SetActiveTrack(&Track(4));
    EXPECT_TRUE(m_song->CreateExpressionRamp(3, {0, 480}, {0, 127}, out, nullptr));
    EXPECT_EQ(static_cast<const CMidiEvent*>(out.begin()->second)->GetTrack(), &Track(4));
}

TEST_F(KivSongEditTest, ACopiedRampMarkTakesItsRampAlong)
{
    CEventList ramp;
    ASSERT_TRUE(m_song->CreateExpressionRamp(3, {kBar, kBar + 479}, {0, 127}, ramp, &Track(0)));
    // The track and the ramp list now share the same event objects, so the serials can be compared
    // at the end.
    for (const auto& entry : ramp)
        m_song->InsertTrackEvent(&Track(0), static_cast<CMidiEvent*>(entry.second));
    // Controller 11 outside the span and another controller inside it stay behind.
    Add(Track(0), new CMidiEvent(0, 0, kBar + 480, MEK_CONTROL_CHANGE, 11, 90, 0, 0));
    Add(Track(0), new CMidiEvent(0, 0, kBar + 30, MEK_CONTROL_CHANGE, 7, 90, 0, 0));
    CMidiEvent* note = AddNote(0);

    CEventList copied;
    copied.Add(note);
    // A note alone brings nothing along, so the list is unchanged and the answer is false.
    EXPECT_FALSE(m_song->AddRampEventsOfMarks(copied));
    copied.Add(ramp.begin()->second);
    copied.Add(std::next(ramp.begin())->second);
    EXPECT_TRUE(m_song->AddRampEventsOfMarks(copied));
    // Two of the ramp's events were in the list already and are not added again: the result is the
    // whole ramp and the note, without the two controllers left behind.
    EXPECT_EQ(copied.size(), ramp.size() + 1);
    for (const auto& entry : ramp)
        EXPECT_NE(copied.FindBySerial(entry.second->GetSerial()), copied.end());
}

}  // namespace
