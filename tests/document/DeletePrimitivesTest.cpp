// The document's delete primitives and its two track operations: what an erase records and
// hints, deletion track by track, the recording commit into a track, and clipboard material
// moved onto the active track.
#include "CBeatEvent.h"
#include "CBeatMap.h"
#include "CBeatTrack.h"
#include "CKeySigEvent.h"
#include "CRepeatEvent.h"
#include "CRepeatTrack.h"
#include "CStUndoRegister.h"
#include "CTempoEvent.h"
#include "CTempoTrack.h"
#include "PrimitiveFixture.h"

namespace {

// The helpers file material in the song and return a filed event, since the deletes are given the
// song's own events. They run before the measured call, so what they leave is the state an undo
// has to bring back.
class DeletePrimitivesTest : public PrimitiveFixture {
protected:
    CRepeatEvent* AddMark(int type, int tick)
    {
        auto* mark = new CRepeatEvent(type);
        mark->SetTick(tick);
        // UpdateMeasure is handed nothing but the mark, so the tick has to be set on it first.
        CRepeatTrack::UpdateMeasure(*mark);
        Song().GetRepeatTrack()->AddEvent(mark);
        Song().UpdateEnd(false);
        return mark;
    }
    CBeatEvent* AddSignature(int numerator, int tick)
    {
        EXPECT_TRUE(Song().AddTimeSignature(tick, CBeatEvent(numerator, 4, tick)));
        Song().UpdateEnd(false);
        // The event passed in above is a temporary; the one to erase has to be looked up again at
        // its tick.
        return CBeatTrack::GetBeatEventAt(tick);
    }
    // The expression ramp of a crescendo on the track, filed in it; returns its marked event.
    CMusicEvent* AddRamp(int index, int from, int to)
    {
        CEventList ramp;
        EXPECT_TRUE(Song().CreateExpressionRamp(3, {from, to}, {40, 100}, ramp, &Track(index)));
        // The mark is the first entry of the ramp. Callers list it alone, leaving the rest of the
        // ramp for the erase to find.
        CMusicEvent* mark = ramp.begin()->second;
        for (const auto& entry : ramp)
            Put(Track(index), static_cast<CMidiEvent*>(entry.second));
        return mark;
    }
};

// EraseEvents with withUndo: whatever the scope, one undo step gives back exactly what went.
TEST_F(DeletePrimitivesTest, AnEraseWithUndoRecordsAStepThatRestoresWhatWent)
{
    struct Case {
        const char* name;
        // Puts the events into the song and the ones to erase into the list; returns the track
        // to erase from (null: none).
        std::function<CTrack*(CEventList&)> fill;
        // Goes in as both the fourth and the last argument of EraseEvents, so the two are on or
        // off together.
        BOOL closeGaps;
    };
    const Case cases[] = {
        {"notes of one track, the track given",
         [this](CEventList& list) {
             list.Add(AddNote(0, 0));
             list.Add(AddNote(0, 960, 64));
             return &Track(0);
         },
         FALSE},
        {"notes of one track, no track given",
         [this](CEventList& list) -> CTrack* {
             list.Add(AddNote(1, 0));
             return nullptr;
         },
         FALSE},
        {"notes of two tracks, no track given",
         [this](CEventList& list) -> CTrack* {
             list.Add(AddNote(1, 0));
             list.Add(AddNote(2, 480));
             return nullptr;
         },
         FALSE},
        {"closing the gap moves the later notes back",
         [this](CEventList& list) {
             list.Add(AddNote(0, 0));
             // Left out of the list on purpose: this is the later note that stays and moves back
             // when the gap left by the first one closes.
             AddNote(0, 480, 64);
             return &Track(0);
         },
         TRUE},
        {"a crescendo mark takes its ramp along",
         [this](CEventList& list) {
             list.Add(AddRamp(0, 0, 960));
             return &Track(0);
         },
         FALSE},
        {"a tempo change",
         [this](CEventList& list) {
             // The change stands at 960 because the tempo at tick 0 cannot be erased, as a later
             // test shows.
             SetSongTempo(960, 400000);
             list.Add(FindSongTempoEvent(960));
             return m_doc->GetTrack(STI_TEMPO);
         },
         FALSE},
        {"a time signature moves every bar line",
         [this](CEventList& list) -> CTrack* {
             // The note runs from 1000 to 3000, so it lies across the signature's tick, 1920, when
             // the bar lines move.
             AddNote(0, 1000, 60, 2000);
             list.Add(AddSignature(3, 1920));
             return nullptr;
         },
         FALSE},
        {"a repeat mark",
         [this](CEventList& list) -> CTrack* {
             list.Add(AddMark(2, 1919));
             return nullptr;
         },
         FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewSong();
        CEventList list;
        CTrack* track = c.fill(list);
        // Taken after the fill, so the comparison below is with the song that still holds the
        // listed events.
        const std::vector<BYTE> full = SongBytes();
        EXPECT_TRUE(Recorded(1, [&] {
            return m_doc->EraseEvents(list, track, TRUE, c.closeGaps, FALSE, TRUE, c.closeGaps);
        }));
        // An erase that removed nothing would also match its own undo, so the bytes must differ
        // here. This relies on Recorded leaving the song as erased, not as undone.
        EXPECT_NE(SongBytes(), full);
    }
}

TEST_F(DeletePrimitivesTest, AnEraseHintsItsTrackOrEveryTrack)
{
    struct Case {
        const char* name;
        // As above: the events to erase into the list, the track to erase from returned.
        std::function<CTrack*(CEventList&)> fill;
        int code;
        // Expected in the hint's single track field, next to the list of tracks below; for an
        // ordinary or conductor track both name the same one.
        int high;
        std::vector<int> tracks;
    };
    const Case cases[] = {
        {"an ordinary track's notes",
         [this](CEventList& list) {
             list.Add(AddNote(3, 480));
             return &Track(3);
         },
         KIVHINT_EVENTS, 3, {3}},
        {"a conductor track",
         [this](CEventList& list) {
             SetSongTempo(960, 400000);
             list.Add(FindSongTempoEvent(960));
             return m_doc->GetTrack(STI_TEMPO);
         },
         KIVHINT_BARS, STI_TEMPO, {STI_TEMPO}},
        {"the repeat marks",
         [this](CEventList& list) {
             list.Add(AddMark(2, 1919));
             return m_doc->GetTrack(STI_REPEAT);
         },
         KIVHINT_BARS, kAll, {kAll}},
        {"no track",
         [this](CEventList& list) -> CTrack* {
             // The same note as in the first case. The missing track alone turns the hint into one
             // about bars on every track, although the list touches only track 3.
             list.Add(AddNote(3, 480));
             return nullptr;
         },
         KIVHINT_BARS, kAll, {kAll}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewSong();
        // Drops the updates of NewSong and of the case before, as exactly one edit hint is
        // expected below.
        m_view.updates.clear();
        CEventList list;
        CTrack* track = c.fill(list);
        EXPECT_TRUE(Recorded(1, [&] {
            return m_doc->EraseEvents(list, track, TRUE, FALSE, FALSE, TRUE, FALSE);
        }));
        const auto hints = EditHints();
        // Has to be an ASSERT: with no hint, the hints[0] lines would read past the end of the
        // vector.
        ASSERT_EQ(hints.size(), 1u);
        EXPECT_EQ(hints[0].code, c.code);
        EXPECT_EQ(hints[0].track, c.high);
        EXPECT_EQ(hints[0].tracks, c.tracks);
        // The hint spans the whole song, however small the erase: a single note at 480 still gives
        // 0 to the song's end, taken after the erase.
        EXPECT_EQ(hints[0].range, (STickRange{0, Song().GetSongEnd()}));
    }
}

TEST_F(DeletePrimitivesTest, AnEraseThatFailsRecordsNothing)
{
    // Gives the song something to lose. The cases share this one song, since a refused erase must
    // leave it as it was.
    AddNote(0, 0);
    struct Case {
        const char* name;
        std::function<void(CEventList&)> fill;
    };
    const Case cases[] = {
        {"an empty list", [](CEventList&) {}},
        {"key signatures have no strategy",
         [](CEventList& list) {
             // This event is never filed in the song; the erase has to fail on its kind alone.
             auto* key = new CKeySigEvent();
             key->SetOwnerId(STI_KEYSIG);
             list.Add(key);
         }},
        {"the first tempo cannot go", [](CEventList& list) { list.Add(FindSongTempoEvent(0)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEventList list;
        c.fill(list);
        Refused([&] { return m_doc->EraseEvents(list, nullptr, TRUE, FALSE, FALSE, TRUE, FALSE); });
        // The count first flushes pending removals, so a snapshot begun and then given up is not
        // counted. The directory belongs to this test, so zero means that none is left from the
        // cases so far.
        EXPECT_EQ(SnapshotFileCount(), 0);
        EXPECT_TRUE(EditHints().empty());
    }
}

TEST_F(DeletePrimitivesTest, DeleteTrackByTrackHintsTheListsTracksOrEveryTrack)
{
    struct Case {
        const char* name;
        std::function<void(CEventList&)> fill;
        int code;
        std::vector<int> tracks;
    };
    const Case cases[] = {
        {"notes of two tracks",
         [this](CEventList& list) {
             list.Add(AddNote(0, 0));
             list.Add(AddNote(2, 480));
         },
         KIVHINT_EVENTS_DELETED, {0, 2}},
        {"with a repeat mark",
         [this](CEventList& list) {
             // One repeat mark is enough to widen the hint: kAll takes the place of track 0
             // instead of standing beside it.
             list.Add(AddNote(0, 0));
             list.Add(AddMark(2, 1919));
         },
         KIVHINT_EVENTS_DELETED, {kAll}},
        {"with a time signature",
         [this](CEventList& list) {
             // A signature changes the hint's code to bars, but the tracks are still named one by
             // one, the beat track ahead of track 0.
             list.Add(AddNote(0, 0));
             list.Add(AddSignature(3, 1920));
         },
         KIVHINT_BARS, {STI_BEAT, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewSong();
        m_view.updates.clear();
        CEventList list;
        c.fill(list);
        EXPECT_TRUE(Recorded(1, [&] {
            // Unlike EraseEvents above, DeleteEvents is called under a register held by the
            // caller. It lives until the lambda returns, so it covers the whole delete.
            const auto reg = MakeSongRegister(*m_doc);
            return m_doc->DeleteEvents(list, TRUE, FALSE, TRUE);
        }));
        // Fits all the cases, as each lists a note on track 0.
        EXPECT_TRUE(NotesOf(0).empty());
        const auto hints = EditHints();
        ASSERT_EQ(hints.size(), 1u);
        EXPECT_EQ(hints[0].code, c.code);
        EXPECT_EQ(hints[0].track, kAll);
        EXPECT_EQ(hints[0].tracks, c.tracks);
        EXPECT_EQ(hints[0].range, (STickRange{0, Song().GetSongEnd()}));
    }
}

TEST_F(DeletePrimitivesTest, EraseInRangeHintsTheSpanAndAlwaysSucceeds)
{
    CEventList empty;
    // Nothing to erase still counts as success, where EraseEvents refuses an empty list.
    EXPECT_TRUE(m_doc->EraseEventsInRange(empty, TRUE, FALSE));
    CEventList list;
    list.Add(AddNote(2, 480));
    // Sets the end of the expected range: 960 + 240 = 1200, while the note at 480 sets its start.
    list.Add(AddNote(4, 960, 64, 240));
    EXPECT_TRUE(m_doc->EraseEventsInRange(list, FALSE, FALSE));
    EXPECT_EQ(NotesOf(2).size(), 1u) << "nothing is erased without perform";
    EXPECT_TRUE(EditHints().empty());

    EXPECT_TRUE(Recorded(1, [&] {
        const auto reg = MakeSongRegister(*m_doc);
        return m_doc->EraseEventsInRange(list, TRUE, TRUE);
    }));
    EXPECT_TRUE(NotesOf(2).empty());
    EXPECT_TRUE(NotesOf(4).empty());
    const auto hints = EditHints();
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_EQ(hints[0].code, KIVHINT_EVENTS);
    EXPECT_EQ(hints[0].track, kAll);
    EXPECT_EQ(hints[0].tracks, (std::vector<int>{2, 4}));
    // The span of the erased notes, from the first start to the last end, in contrast to the whole
    // song that EraseEvents hints.
    EXPECT_EQ(hints[0].range, (STickRange{480, 1200}));
}

TEST_F(DeletePrimitivesTest, EraseInRangeOfRepeatMarksHintsEveryTrackOfTheSong)
{
    CEventList list;
    list.Add(AddMark(2, 1919));
    Recorded(1, [&] {
        const auto reg = MakeSongRegister(*m_doc);
        return m_doc->EraseEventsInRange(list, TRUE, TRUE);
    });
    std::vector<int> all;
    // The hint is expected to list the song's track ids one by one, not the single kAll that
    // EraseEvents gives for repeat marks.
    Song().GetTrackIds(all, false);
    const auto hints = EditHints();
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_EQ(hints[0].tracks, all);
    // With a repeat mark the range is the whole song too, not the mark's own tick 1919.
    EXPECT_EQ(hints[0].range, (STickRange{0, Song().GetSongEnd()}));
}

TEST_F(DeletePrimitivesTest, CommitToTrackReplacesTheNotesOfTheRange)
{
    struct Case {
        const char* name;
        std::vector<int> recorded;  // ticks of the recorded notes (key 67)
        // Makes a difference for an empty take: the last case passes false, and the notes at 0 and
        // 480 still give way to the recorded one.
        bool clearFirst;
        Events expected;
    };
    const Case cases[] = {
        {"an empty take with clearFirst still clears the range", {}, true, {{1200, 60, 480}}},
        {"an empty take without clearFirst changes nothing", {}, false,
         {{0, 60, 480}, {480, 64, 480}, {1200, 60, 480}}},
        {"a take replaces the range", {240}, false, {{240, 67, 480}, {1200, 60, 480}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewSong();
        AddNote(0, 0);
        AddNote(0, 480, 64);
        AddNote(0, 1200);
        CEventList take;
        for (int tick : c.recorded)
            take.Add(NewNote(Track(0), tick, 67));
        // Takes in the notes at 0 and 480 but not the one at 1200, which every case expects to
        // keep.
        const STickRange range{0, 959};
        Recorded(1, [&] {
            const auto reg = MakeTrackRegister(*m_doc, Track(0));
            // The result is dropped and TRUE returned instead, because CommitToTrack answers
            // whether the song grew, not whether it worked.
            m_doc->CommitToTrack(&Track(0), take, &range, c.clearFirst);
            return TRUE;
        });
        EXPECT_EQ(NotesOf(0), c.expected);
    }
}

TEST_F(DeletePrimitivesTest, CommitToTrackTellsWhetherTheSongGrewAndTakesOnlyMidiTracks)
{
    CEventList take;
    take.Add(NewNote(Track(0), 3000));
    const STickRange range{2880, 3839};
    // The refused call must leave the take usable: the same list is committed to track 0 next, and
    // its note has to arrive there.
    EXPECT_FALSE(m_doc->CommitToTrack(m_doc->GetTrack(STI_TEMPO), take, &range, TRUE));
    EXPECT_TRUE(m_doc->CommitToTrack(&Track(0), take, &range, TRUE));
    EXPECT_EQ(NotesOf(0), (Events{{3000, 60, 480}}));
}

TEST_F(DeletePrimitivesTest, RetargetMovesTheClipboardsTracksOntoTheActiveTrack)
{
    struct Case {
        const char* name;
        int active;  // -1: no active track
        // One shift applies to both notes: onto track 5 it is 5 - 2 = 3, so 2 and 3 become 5 and
        // 6. Onto 15 the second would need track 16 and is dropped.
        std::vector<int> expected;  // the owner of each note of tracks 2, 3 (none: dropped)
    };
    const Case cases[] = {
        {"onto track 5", 5, {5, 6}},
        {"past the last track the rest is dropped", 15, {15}},
        {"onto the same tracks", 2, {2, 3}},
        {"no active track", -1, {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No new song is needed per case, as the notes are never filed: retargeting changes the
        // list and its events.
        Song().SetActiveTrack(c.active < 0 ? nullptr : &Track(c.active));
        CEventList list;
        list.Add(NewNote(Track(2), 0));
        list.Add(NewNote(Track(3), 480));
        auto* tempo = new CTempoEvent(400000, 960);
        tempo->SetOwnerId(STI_TEMPO);
        list.Add(tempo);

        m_doc->RetargetToActiveTrack(list);
        std::vector<int> owners;
        for (const auto& entry : list) {
            // Compared by pointer, so the tempo event has to stay in the list as the same object.
            if (entry.second == tempo)
                continue;
            auto* note = static_cast<CMidiEvent*>(entry.second);
            owners.push_back(note->GetOwnerId());
            // The owner id and the track pointer are separate on a note, and retargeting must
            // change both together.
            EXPECT_EQ(note->GetTrack(), &Track(note->GetOwnerId()));
        }
        EXPECT_EQ(owners, c.expected);
        EXPECT_EQ(tempo->GetOwnerId(), STI_TEMPO) << "a conductor event stays on its lane";
        // The kept notes plus the tempo event: onto track 15 that is 1 + 1 = 2, so a dropped note
        // must leave the list itself.
        EXPECT_EQ(list.GetCount(), int(c.expected.size()) + 1);
    }
}

}  // namespace
