// The document's insert-like primitives (insert at a tick, paste, add, move, shifting insert):
// the hint each sends, the undo step each leaves, song-wide edits track by track, and edits
// that collide handed to a request that puts the material where the edit meant it to go.
#include <optional>

#include "CBeatEvent.h"
#include "CBeatMap.h"
#include "CStUndoRegister.h"
#include "EEditorKind.h"
#include "PrimitiveFixture.h"

namespace {

// Every edit under test receives its notes in a list whose ticks count from the place the edit is
// aimed at, so the expected ticks are a sum of the two. The table-driven hint cases and the single
// tests share this fixture, and both check what is left in the song, what the views were told and
// what undo holds.
class InsertPrimitivesTest : public PrimitiveFixture {
public:
    // Forwards `Track` for the lambdas of the hint table: they are not members of the fixture, so
    // they can use only what is public here.
    CMidiTrack& TrackAt(int index) { return Track(index); }
    // A list of new notes on the tracks: {track index, tick, key}.
    void Notes(CEventList& list, std::initializer_list<std::tuple<int, int, int>> notes)
    {
        // No length is given to `NewNote`; the expected results count on 480 ticks, so a note
        // placed at 960 has 1439 as its last tick.
        for (auto [index, tick, key] : notes)
            list.Add(NewNote(Track(index), tick, key));
    }
};

// One row of the hint table: an edit and the one hint it has to send.
struct HintCase {
    const char* name;
    // The edit on the fixture's song (a new song: sixteen tracks of one bar, its end at 1920).
    std::function<BOOL(InsertPrimitivesTest&, CKivDoc&)> edit;
    int code;
    // Compared with the hint's `track`: one track's index, or `kAll` once the edit reaches the
    // whole song, as when the song end moves.
    int high;
    // Compared with the hint's own track list. It can be empty although `high` names a track, as
    // for the insert at a tick.
    std::vector<int> tracks;
    // Left empty where the row makes no demand on the ticks; the test then skips both range
    // checks.
    std::optional<STickRange> range;
};

// GoogleTest finds this overload by argument lookup and prints the row's name in its messages
// instead of the bytes of the struct.
void PrintTo(const HintCase& c, std::ostream* out)
{
    *out << c.name;
}

class InsertHintTest : public InsertPrimitivesTest, public ::testing::WithParamInterface<HintCase> {};

TEST_P(InsertHintTest, OneUndoStepAndTheHintOfWhatChanged)
{
    const HintCase& c = GetParam();
    EXPECT_TRUE(Recorded(1, [&] { return c.edit(*this, *m_doc); }));
    const auto hints = EditHints();
    // Asserted, not just expected, because the checks below index `hints[0]`.
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_EQ(hints[0].code, c.code);
    EXPECT_EQ(hints[0].track, c.high);
    EXPECT_EQ(hints[0].tracks, c.tracks);
    if (c.range) {
        EXPECT_EQ(hints[0].range.from, c.range->from);
        EXPECT_EQ(hints[0].range.to, c.range->to);
    }
    EXPECT_TRUE(m_doc->IsModified());
}

// The song-wide edits bracket themselves in a register of the song, as their commands do.
BOOL SongWide(CKivDoc& doc, const std::function<BOOL()>& edit)
{
    // The register has to outlive the edit: it is a local, so it is destroyed only after `edit()`
    // has returned.
    const auto reg = MakeSongRegister(doc);
    return edit();
}

INSTANTIATE_TEST_SUITE_P(
    Primitives, InsertHintTest,
    ::testing::Values(
        HintCase{"AddInsideTheSong",
                 [](InsertPrimitivesTest& t, CKivDoc& doc) {
                     CEventList list;
                     t.Notes(list, {{2, 0, 60}});
                     // The note lands at 480 and ends at 959, which is where the expected range
                     // stops; the range starts at 0, ahead of the note.
                     return doc.AddEvents(list, &t.TrackAt(2), 480, TRUE, TRUE, FALSE);
                 },
                 KIVHINT_EVENTS, 2, {2}, STickRange{0, 959}},
        HintCase{"AddPastTheSongEndHintsEveryTrackOverBothEnds",
                 [](InsertPrimitivesTest& t, CKivDoc& doc) {
                     CEventList list;
                     t.Notes(list, {{2, 0, 60}});
                     // The note fills 3840 to 4319, so the song grows from 1920 to 5760, the end
                     // of the bar that holds it. The hint then has to name every track.
                     return doc.AddEvents(list, &t.TrackAt(2), 3840, TRUE, TRUE, FALSE);
                 },
                 KIVHINT_EVENTS, kAll, {kAll}, STickRange{0, 5760}},
        HintCase{"ATimeSignatureAfterTheEndChangesTheBarsAndTheEnd",
                 [](InsertPrimitivesTest&, CKivDoc& doc) {
                     CEventList list;
                     auto* beat = new CBeatEvent(3, 4, 0);
                     beat->SetOwnerId(STI_BEAT);
                     list.Add(beat);
                     return doc.AddEvents(list, doc.GetTrack(STI_BEAT), 1920, TRUE, TRUE, TRUE);
                 },
                 KIVHINT_BARS, kAll, {kAll}, std::nullopt},
        HintCase{"InsertAtATickHintsTheTrack",
                 [](InsertPrimitivesTest& t, CKivDoc& doc) {
                     CEventList list;
                     t.Notes(list, {{4, 0, 62}});
                     return doc.InsertEventsAtTick(list, &t.TrackAt(4), 960, TRUE, TRUE);
                 },
                 KIVHINT_EVENTS, 4, {}, STickRange{960, 1439}},
        HintCase{"OneTrackPasteInsideTheSong",
                 [](InsertPrimitivesTest& t, CKivDoc& doc) {
                     CEventList list;
                     t.Notes(list, {{3, 0, 60}});
                     const CRect area(480, 0, 960, 0);
                     // The rectangle carries ticks in its left and right sides. The hint covers
                     // this whole area, 480 to 960, and not just the note's last tick, 959.
                     return doc.PasteEventsAt(list, &t.TrackAt(3), &area, TRUE, TRUE);
                 },
                 KIVHINT_EVENTS, 3, {3}, STickRange{480, 960}},
        HintCase{"OneTrackPastePastTheSongEnd",
                 [](InsertPrimitivesTest& t, CKivDoc& doc) {
                     CEventList list;
                     t.Notes(list, {{3, 0, 60}});
                     const CRect area(3840, 0, 4320, 0);
                     // Here the range runs from the old song end, 1920, to the new one, 5760, so
                     // it takes in more than the pasted area.
                     return doc.PasteEventsAt(list, &t.TrackAt(3), &area, TRUE, TRUE);
                 },
                 KIVHINT_EVENTS, kAll, {kAll}, STickRange{1920, 5760}},
        HintCase{"SongWidePasteHintsEveryTrackToTheSongEndThoughTheEndStays",
                 [](InsertPrimitivesTest& t, CKivDoc& doc) {
                     CEventList list;
                     t.Notes(list, {{1, 0, 60}, {2, 240, 64}});
                     const CRect area(480, 0, 960, 0);
                     // The notes land at 480 and 720 and the later one ends at 1199, well inside
                     // the song; the hint still runs on to the song end at 1920.
                     return SongWide(doc,
                                     [&] { return doc.PasteEventsAt(list, nullptr, &area, TRUE, FALSE); });
                 },
                 KIVHINT_EVENTS, kAll, {kAll}, STickRange{480, 1920}},
        HintCase{"MoveToATrack",
                 [](InsertPrimitivesTest& t, CKivDoc& doc) {
                     CEventList list;
                     t.Notes(list, {{5, 0, 60}});
                     return doc.MoveEventsToTrack(list, &t.TrackAt(5), 960, TRUE);
                 },
                 KIVHINT_EVENTS, 5, {5}, STickRange{960, 1439}},
        HintCase{"ShiftingInsertAtTheSongEnd",
                 [](InsertPrimitivesTest& t, CKivDoc& doc) {
                     CEventList list;
                     t.Notes(list, {{6, 0, 60}});
                     return doc.InsertEventsShifting(list, &t.TrackAt(6), 1920, 2399, TRUE);
                 },
                 KIVHINT_EVENTS, kAll, {kAll}, std::nullopt}),
    [](const ::testing::TestParamInfo<HintCase>& info) { return std::string(info.param.name); });

TEST_F(InsertPrimitivesTest, RefusedEditsChangeNothingAndRecordNothing)
{
    const int bar999 = CBeatMap::GetGlobal()->MeasureToTick(999, 0, 0);
    struct Case {
        const char* name;
        std::function<BOOL(CEventList&)> edit;
        // Whether the refusal has to show the bar limit message. It is compared both ways, so the
        // empty list must be refused without that message.
        bool barLimit;
    };
    const Case cases[] = {
        {"insert an empty list", [&](CEventList&) {
             // The list handed in holds a note, so this case makes an empty one of its own.
             CEventList empty;
             return m_doc->InsertEventsAtTick(empty, &Track(0), 0, TRUE, TRUE);
         }, false},
        {"shifting insert at bar 999", [&](CEventList& list) {
             return m_doc->InsertEventsShifting(list, &Track(0), bar999, bar999 + 479, TRUE);
         }, true},
        {"add at bar 999", [&](CEventList& list) {
             return m_doc->AddEvents(list, &Track(0), bar999, TRUE, TRUE, FALSE);
         }, true},
        {"move to bar 999", [&](CEventList& list) {
             return m_doc->MoveEventsToTrack(list, &Track(0), bar999, TRUE);
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Message boxes and view updates left by the previous case would otherwise count for this
        // one.
        CModalRunner::Get().Reset();
        m_view.updates.clear();
        CEventList list;
        Notes(list, {{0, 0, 60}});
        Refused([&] { return c.edit(list); });
        EXPECT_EQ(BarLimitShown(MB_ICONHAND), c.barLimit);
        EXPECT_TRUE(EditHints().empty());
    }
}

// A move onto a note pushes it back behind the moved one: the other views hear of where it
// stood and where it went.
TEST_F(InsertPrimitivesTest, AMoveOntoANoteHintsWhereThePushedNoteStoodAndWent)
{
    // The moved note takes 720 to 1199 and so runs into this one at 960, though their keys differ.
    // This one is pushed to 1200 and ends at 1679, hence a hint from 720 to 1679.
    AddNote(5, 960);
    CEventList list;
    Notes(list, {{5, 0, 64}});
    Recorded(1, [&] { return m_doc->MoveEventsToTrack(list, &Track(5), 720, TRUE); });
    EXPECT_EQ(NotesOf(5), (Events{{720, 64, 480}, {1200, 60, 480}}));
    const auto hints = EditHints();
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_EQ(hints[0].track, 5);
    EXPECT_EQ(hints[0].range.from, 720);
    EXPECT_EQ(hints[0].range.to, 1679);
}

// The first event, at 2000, lies in the bar that starts at 1920, and that bar start is what moves
// to 3840. Every note therefore shifts by 1920: 2000 becomes 3920 and 2400 becomes 4320.
TEST_F(InsertPrimitivesTest, SongWideMoveKeepsEachTracksOffsetFromTheBarOfTheFirstEvent)
{
    CEventList list;
    Notes(list, {{1, 2000, 60}, {2, 2400, 64}});
    Recorded(1, [&] {
        return SongWide(*m_doc, [&] { return m_doc->MoveEventsToTrack(list, nullptr, 3840, TRUE); });
    });
    EXPECT_EQ(NotesOf(1), (Events{{3920, 60, 480}}));
    EXPECT_EQ(NotesOf(2), (Events{{4320, 64, 480}}));
    const auto hints = EditHints();
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_EQ(hints[0].track, kAll) << "the song end moved";
}

// Tick 2500 lies in the bar from 1920 to 3839, so the notes at 2000 and 3000 go and the one at 100
// stays. With the bar tool an empty list is a real edit, unlike the empty insert into one track
// that is refused above.
TEST_F(InsertPrimitivesTest, BarUnitInsertOfNothingEmptiesTheBarInEveryTrack)
{
    AddNote(0, 100);
    AddNote(0, 2000);
    AddNote(3, 3000, 64);
    // The added notes lie past the new song's end at 1920, so the end is brought up to date before
    // the edit.
    Song().UpdateEnd(false);
    SetTool(EDIT_TOOL_BAR_UNIT);
    CEventList empty;
    Recorded(1, [&] {
        return SongWide(*m_doc, [&] { return m_doc->InsertEventsAtTick(empty, nullptr, 2500, TRUE, TRUE); });
    });
    EXPECT_EQ(NotesOf(0), (Events{{100, 60, 480}}));
    EXPECT_TRUE(NotesOf(3).empty());
}

// Song-wide, the tracks without collisions are edited at once and leave the list; the others
// wait for the request, which puts them where the edit meant them to go (song-wide: not aimed at
// the piano roll's key, though one track is left) and records everything in the register the
// caller handed in.
TEST_F(InsertPrimitivesTest, SongWideAddFinishesTheFreeTracksAndHandsTheRestToTheRequest)
{
    m_frame.editorKind = EDITOR_PIANO_ROLL;
    // Differs from the waiting note's key, 64, so a request aimed at the caret would show in the
    // notes expected on track 2.
    m_frame.pianoCaretKey = 12;
    // The list's note for track 2 goes to 480 + 1000 = 1480, exactly onto this one with the same
    // key; track 1 has nothing in the way.
    AddNote(2, 1480, 64);
    CEventList list;
    Notes(list, {{1, 0, 60}, {2, 480, 64}});
    // Taken after the colliding note is in place, so the undo below has to bring that note back
    // too.
    const std::vector<BYTE> before = SongBytes();
    auto reg = MakeSongRegister(*m_doc);
    std::unique_ptr<CStUndoRegister> held(std::move(reg));

    EXPECT_TRUE(m_doc->AddEvents(list, nullptr, 1000, TRUE, FALSE, FALSE, &held));
    EXPECT_EQ(held, nullptr) << "the request took the register";
    EXPECT_EQ(NotesOf(1), (Events{{1000, 60, 480}})) << "a free track is added at once";
    EXPECT_EQ(list.GetCount(), 1) << "only what waits stays in the list";
    const auto early = EditHints();
    ASSERT_EQ(early.size(), 1u);
    EXPECT_EQ(early[0].tracks, (std::vector<int>{1}));

    // The fake frame has no clock: the request waits until its steps are fired here, and the last
    // one makes the document apply it.
    m_frame.RunCallbackTimer();
    EXPECT_EQ(NotesOf(2), (Events{{1480, 64, 480}}));
    // The track added at once and the one that waited share a single step, so one undo has to
    // restore both.
    EXPECT_EQ(UndoSteps(), 1);
    m_doc->OnEditUndo();
    EXPECT_EQ(SongBytes(), before);
}

TEST_F(InsertPrimitivesTest, SongWidePasteThatCollidesPastesTheRestIntoTheSameArea)
{
    // The list's note at 240 lands at 480 + 240 = 720, on top of this one; track 1 is free and is
    // pasted before the request runs.
    AddNote(2, 720, 64);
    CEventList list;
    Notes(list, {{1, 0, 60}, {2, 240, 64}});
    const CRect area(480, 0, 960, 0);
    std::unique_ptr<CStUndoRegister> reg = MakeSongRegister(*m_doc);
    const std::vector<BYTE> before = SongBytes();
    EXPECT_TRUE(m_doc->PasteEventsAt(list, nullptr, &area, TRUE, FALSE, &reg));
    EXPECT_EQ(reg, nullptr);
    EXPECT_EQ(EditHints().size(), 1u) << "the tracks already pasted are hinted at once";
    m_frame.RunCallbackTimer();
    EXPECT_EQ(NotesOf(1), (Events{{480, 60, 480}}));
    EXPECT_EQ(NotesOf(2), (Events{{720, 64, 480}}));
    ASSERT_EQ(UndoSteps(), 1);
    m_doc->OnEditUndo();
    EXPECT_EQ(SongBytes(), before);
}

// The room is 480 to 959, so the note at 960 moves on by 480 to 1440, and the new note lands at
// 480 + 120 = 600. There it meets the long note of the same key, which gives way. Losing the room
// while the request waits would leave key 64 at 960.
TEST_F(InsertPrimitivesTest, AShiftingInsertThatCollidesKeepsItsRoomAndLandsWhereItWasMeantTo)
{
    AddNote(0, 0, 60, 1920);
    AddNote(0, 960, 64);
    CEventList list;
    Notes(list, {{0, 120, 60}});
    EXPECT_TRUE(Recorded(1, [&] { return m_doc->InsertEventsShifting(list, &Track(0), 480, 959, TRUE); }));
    EXPECT_EQ(NotesOf(0), (Events{{600, 60, 480}, {1440, 64, 480}}));
}

// The list's ticks 0 and 960 land at 480 and 1440, each on a note of the same key. Two notes must
// remain; keeping the old ones as well would give four.
TEST_F(InsertPrimitivesTest, AOneTrackPasteThatCollidesReplacesTheNotesItRunsInto)
{
    AddNote(3, 480);
    AddNote(3, 1440);
    CEventList list;
    Notes(list, {{3, 0, 60}, {3, 960, 60}});
    const CRect area(480, 0, 1920, 0);
    EXPECT_TRUE(Recorded(1, [&] { return m_doc->PasteEventsAt(list, &Track(3), &area, TRUE, TRUE); }));
    EXPECT_EQ(NotesOf(3), (Events{{480, 60, 480}, {1440, 60, 480}}));
}

}  // namespace
