// Editing in the event list: values typed into cells, moves, Enter, the eraser, the dialogs a
// double-click opens, and the conductor tracks' edits; each change one undo step that undo and
// redo take back and bring again byte for byte.
#include "CBeatMap.h"
#include "CBeatTrack.h"
#include "CDlgNoteProperty.h"
#include "CStUndoRegister.h"
#include "CTempoEvent.h"
#include "CTempoTrack.h"
#include "CVolumeEvent.h"
#include "CVolumeTrack.h"
#include "EventListFixture.h"
#include "KivResourceIds.h"
#include "MusicUtils.h"

#include <gtest/gtest.h>

namespace kiv::test {
namespace {

// Ticks in a 4/4 bar of four 480-tick quarters. Bar n starts at (n - 1) * kBar only while no other
// time signature stands before it: bar 3 is tick 2 * 1920 = 3840.
constexpr int kBar = 1920;

// Opens the list over track 0 with nothing in it. The grid counts its header as row 0 while
// GetRowEvent counts events from 0, so grid row 4 shows GetRowEvent(3); the tests mix both
// numberings.
class EventListEdit : public EventListFixture {
protected:
    void SetUp() override
    {
        // The base goes first because it makes the document and song that Track and EmptyTrack
        // work on.
        EventListFixture::SetUp();
        m_track = Track(0);
        EmptyTrack(m_track);
        OpenList();
    }
    // Rows 1 to 4: a volume, a bend and a bend range at the start, a note in bar 3.
    void Layout()
    {
        // Emptying first lets a test call this once per case and get the same four rows every
        // time.
        EmptyTrack(m_track);
        Add(m_track, 0, MEK_CONTROL_CHANGE, 7, 100);
        Add(m_track, 0, MEK_PITCH_BEND, 0);
        {
            // Add can only build an event from a kind and two values, so the ready-made bend range
            // event is inserted directly under its own lock. The inner block releases that lock
            // before the next Add takes one.
            CSongLock lock = Song().Lock();
            Song().InsertTrackEvent(m_track, NewBendRangeEvent(0, 2));
        }
        Add(m_track, 2 * kBar, MEK_NOTE, 60, 100, 480);
        Refresh();
        // Filling the track must not count as history: tests after this compare the undo cursor
        // with 0.
        m_doc->GetUndoStack()->Clear();
    }
    // Points at the track inside the song; the fixture does not own it.
    CMidiTrack* m_track = nullptr;
};

TEST_F(EventListEdit, TypedValuesAreLimitedToWhatTheEventCanHold)
{
    // Row 4 is the note, with its key in column 3, gate in column 4 and velocity in column 5.
    // Column 5 of rows 1 to 3 holds the volume, bend and bend range values. Too large a number
    // ends at the upper limit (bend 9000 becomes 8191), and text that is no number ends where 0
    // does, at velocity 1.
    struct Case {
        int row;
        int col;
        const char* typed;
        const char* shown;  // the cell afterwards
    } cases[] = {
        {4, 3, "200", "127(G10)"}, {4, 3, "-3", "  0(C0)"}, {4, 4, "0", "1"},      {4, 4, "5000", "1920"},
        {4, 5, "0", "1"},          {4, 5, "soft", "1"},     {4, 5, "64", "64"},    {2, 5, "-9000", "-8192"},
        {2, 5, "9000", "8191"},    {3, 5, "30", "24"},      {1, 5, "300", "127"},
    };
    for (const Case& c : cases) {
        // Each case needs the starting values back. Without this, "soft" after "0" would turn
        // velocity 1 into 1, record no step and fail ExpectOneStep.
        Layout();
        const std::string what = std::string(c.typed) + " into " + std::to_string(c.row) + "," + std::to_string(c.col);
        ExpectOneStep([&] { TypeInto(c.row, c.col, c.typed); }, what);
        EXPECT_EQ(Text(c.row, c.col), c.shown) << what;
    }
}

TEST_F(EventListEdit, AKeyTypedForgetsTheNotesSpellingAndTheEditorShowsTheBareNumber)
{
    Layout();
    auto* note = static_cast<CMidiEvent*>(m_view->GetRowEvent(3));
    note->SetEnh(1);
    // TypeInto is spelled out here because the editor's text has to be read before it is replaced.
    // The first click gives the cell the focus, the second one on its text opens the editor.
    ClickCell(4, 3);
    const QPoint p = TextPoint(4, 3);
    Press(p);
    Release(p);
    CInPlaceEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetWindowText(), "60");
    editor->SetWindowText("61");
    KeyOn(editor, {Qt::Key_Return, Qt::NoModifier, "\r"});
    QApplication::processEvents();
    // Read from the row again, so the checks hold even if the edit put another object in the
    // note's place.
    note = static_cast<CMidiEvent*>(m_view->GetRowEvent(3));
    EXPECT_EQ(note->GetA(), 61);
    EXPECT_EQ(note->GetEnh(), 0);
    EXPECT_EQ(Text(4, 3), " 61(C#5)");
}

TEST_F(EventListEdit, TheSameValueAgainChangesNothingAndRecordsNothing)
{
    Layout();
    const std::vector<BYTE> before = SongBytes();
    // Both values are what Layout made: velocity 100, and measure 3 for tick 3840.
    TypeInto(4, 5, "100");
    TypeInto(4, 0, "3");
    EXPECT_EQ(m_doc->GetUndoStack()->GetCursor(), 0);
    EXPECT_EQ(SongBytes(), before);
}

TEST_F(EventListEdit, AMeasureTypedMovesTheEventIntoThePartThatHoldsItAndRepaintsWholeBars)
{
    Layout();
    // Layout's Refresh reaches the watcher too, so its updates are dropped here. What is collected
    // afterwards comes from the edit and from the undo and redo that ExpectOneStep runs.
    m_watcher.updates.clear();
    ExpectOneStep([&] { TypeInto(4, 0, "5"); }, "measure 3 to 5");
    // ExpectOneStep ends with the change redone, so the row is looked up only now and shows the
    // redone event.
    const CMusicEvent* moved = m_view->GetRowEvent(3);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetTick(), 4 * kBar);
    EXPECT_EQ(Text(4, 0), " 5");
    CPart* part = m_track->GetPartAt(4 * kBar);
    ASSERT_NE(part, nullptr);
    // Looked up by serial in the part at the new tick: a changed tick alone would not prove that
    // the event is filed where it belongs.
    EXPECT_NE(part->GetEvents().FindBySerial(moved->GetSerial()), part->GetEvents().end());
    // The other views hear of the bars from the old place to the new one, whole.
    bool whole = false;
    // One update must span bars 3 to 5, from tick 3840 to at least 5 * 1920 - 1 = 9599. The
    // comparison accepts an end given as the last tick as well as one given as the next bar's
    // first tick.
    for (const RecordingView::Update& u : m_watcher.updates)
        whole = whole || (u.code == KIVHINT_EVENTS && u.track == 0 && u.range.from == 2 * kBar && u.range.to >= 5 * kBar - 1);
    EXPECT_TRUE(whole);
}

TEST_F(EventListEdit, BeatAndTickTakeTheLimitsOfTheTimeSignatureAtTheEvent)
{
    {
        // 3/8 from bar 3 on makes a beat 240 ticks long, so at the note the beat runs from 1 to 3
        // and the tick from 0 to 239.
        CSongLock lock = Song().Lock();
        Song().AddTimeSignature(2 * kBar, CBeatEvent(3, 8, 2 * kBar));
    }
    Layout();
    int minimum = 0, maximum = 0;
    m_view->GetEditRange(1, minimum, maximum, m_view->GetRowEvent(3));
    EXPECT_EQ(std::make_pair(minimum, maximum), std::make_pair(1, 3));
    m_view->GetEditRange(2, minimum, maximum, m_view->GetRowEvent(3));
    EXPECT_EQ(std::make_pair(minimum, maximum), std::make_pair(0, 239));
    TypeInto(4, 1, "7");
    // Beat 7 is held to 3, two beats of 240 after the bar line: 3840 + 480 = 4320. The tick typed
    // next, 1000, is held to 239 and gives 4559.
    EXPECT_EQ(m_view->GetRowEvent(3)->GetTick(), 2 * kBar + 2 * 240);
    TypeInto(4, 2, "1000");
    EXPECT_EQ(m_view->GetRowEvent(3)->GetTick(), 2 * kBar + 2 * 240 + 239);
}

TEST_F(EventListEdit, AMoveThatWouldEndInBar1000IsDroppedWithoutAStep)
{
    EmptyTrack(m_track);
    // MeasureToTick counts measures from 0, so 996 is bar 997.
    const int bar997 = CBeatMap::GetGlobal()->MeasureToTick(996, 0, 0);
    // Two bars long, the note fills bars 997 and 998. Moved to bar 999 it would sound through bar
    // 1000, so its end decides here and not the typed measure, which alone would fit.
    ASSERT_NE(Add(m_track, bar997, MEK_NOTE, 60, 100, 2 * kBar), nullptr);
    Refresh();
    m_doc->GetUndoStack()->Clear();
    const std::vector<BYTE> before = SongBytes();
    TypeInto(1, 0, "999");
    EXPECT_EQ(m_view->GetRowEvent(0)->GetTick(), bar997);
    EXPECT_EQ(m_doc->GetUndoStack()->GetCursor(), 0);
    EXPECT_EQ(SongBytes(), before);
    // The move is dropped silently, unlike a time signature that would push the song past bar 999,
    // which brings up a message box.
    EXPECT_TRUE(CModalRunner::Get().MessageBoxesShown().empty());
}

TEST_F(EventListEdit, AfterATimeEditTheFocusGoesOneRowDown)
{
    Layout();
    // A fifth event row, so that the focus has an event below the edited one to move to.
    Add(m_track, 3 * kBar, MEK_NOTE, 62, 100, 480);
    Refresh();
    TypeInto(4, 2, "10");
    EXPECT_EQ(Grid()->GetFocusCell(), SCellId(5, 2));
}

TEST_F(EventListEdit, EnterAddsANoteAfterTheFocusedEvent)
{
    // On the program change Enter makes a note of key 60, velocity 100 and length 480 at the same
    // tick. On a note it copies key, velocity and length to where that note ends: 960 + 240 =
    // 1200.
    struct Case {
        int row;
        int tick, key, velocity, length;
    } cases[] = {{1, 0, 60, 100, 480}, {2, 1200, 64, 90, 240}};
    for (const Case& c : cases) {
        EmptyTrack(m_track);
        Add(m_track, 0, MEK_PROGRAM_CHANGE, 4);
        Add(m_track, 960, MEK_NOTE, 64, 90, 240);
        Refresh();
        m_doc->GetUndoStack()->Clear();
        Focus(c.row, 3);
        const CMidiEvent* made = nullptr;
        // The new note is checked inside the change because ExpectOneStep clears the selection
        // straight afterwards, which the search relies on, and then undoes and redoes the step.
        ExpectOneStep(
            [&] {
                Key(Qt::Key_Return, Qt::NoModifier, "\r");
                EXPECT_EQ(Editor(), nullptr) << "Enter inserts instead of editing";
                for (int i = 0; i < m_view->GetEventRowCount(); ++i) {
                    const auto* e = static_cast<const CMidiEvent*>(m_view->GetRowEvent(i));
                    if (e->GetKind() == MEK_NOTE && e->GetTick() == c.tick && e->IsSelected())
                        made = e;
                }
                ASSERT_NE(made, nullptr) << "row " << c.row;
                EXPECT_EQ(made->GetA(), c.key);
                EXPECT_EQ(made->GetB(), c.velocity);
                EXPECT_EQ(made->GetLength(), c.length);
                EXPECT_EQ(Song().GetPosition(CSong::POS_CURRENT), c.tick);
            },
            "Enter on row " + std::to_string(c.row));
    }
}

// Enter's step holds what its note touched: the notes it pushes back, where they stood and
// where they went, and the part when it grows; undo and redo give the song's bytes back wherever
// the note lands.
TEST_F(EventListEdit, EntersStepTakesBackWhatItsNoteTouched)
{
    struct Note {
        int tick, length;
    };
    // All notes have key 60, so they get in each other's way. In the chain case the focused note
    // ends at 480 and its copy lands there; the notes at 480 and 960 move to 960 and 1440, and the
    // last one ends exactly at 1920, the part's end. In the last case the copy itself starts at
    // 1680 + 240 = 1920, just past the part.
    struct Case {
        const char* what;
        std::vector<Note> notes;
        int row;
        int partEnd;  // on a bar line: a restore fits the parts to whole bars
    } cases[] = {
        {"on the program change at the track's first tick", {{0, 240}, {240, 240}}, 1, kBar},
        {"a chain of notes pushed to the part's end", {{0, 480}, {480, 480}, {960, 480}}, 2, kBar},
        {"a note sounding since before the copy's tick", {{0, 240}, {120, 480}}, 2, kBar},
        {"the pushed note leaves the part, which grows", {{0, kBar}, {kBar, kBar}}, 2, 2 * kBar},
        {"the copy past the part's last tick", {{960, 240}, {1680, 240}}, 3, kBar},
    };
    for (const Case& c : cases) {
        EmptyTrack(m_track);
        Add(m_track, 0, MEK_PROGRAM_CHANGE, 4);
        for (const Note& n : c.notes)
            ASSERT_NE(Add(m_track, n.tick, MEK_NOTE, 60, 100, n.length), nullptr) << c.what;
        {
            // The part an earlier case grew is set back.
            CSongLock lock = Song().Lock();
            m_track->GetPartAt(0)->SetLength(c.partEnd);
            Song().UpdateEnd(true);
        }
        Refresh();
        m_doc->GetUndoStack()->Clear();
        Focus(c.row, 3);
        ExpectOneStep([&] { Key(Qt::Key_Return, Qt::NoModifier, "\r"); }, c.what);
    }
}

// Enter on a note in a long list whose copy pushes back a chain of overlapping notes, too many
// to place row by row, and the undo and redo of that step: the rows before the ticks the change
// touched are kept as they are, not made again, and every row reads as a rebuild of the whole
// list reads it (the bank and program in force carried across the chain, the rows after it in
// place); undo and redo give the song's bytes back.
TEST_F(EventListEdit, EnterPushingALongChainAndItsUndoRemakeOnlyTheRowsOfTheTicksTheyTouch)
{
    constexpr int kLeading = 200;
    // The leading notes stand 480 ticks apart, so the chain begins at 200 * 480 = 96000, right
    // where their spacing ends.
    constexpr int kChainStart = kLeading * 480;
    EmptyTrack(m_track);
    Add(m_track, 0, MEK_PROGRAM_CHANGE, 4);
    for (int i = 0; i < kLeading; ++i)
        Add(m_track, i * 480, MEK_NOTE, 60 + i % 12, 100, 240);
    // Notes 30 ticks long every 10 ticks: each overlaps the next by 20, and the chain's starts run
    // from 0 to 990 after kChainStart.
    for (int i = 0; i < 100; ++i)
        Add(m_track, kChainStart + i * 10, MEK_NOTE, 48 + i % 24, 90, 30);
    // Bank and program change in the middle of the chain, so rows remade after this tick read
    // right only if the tone in force is carried into them.
    Add(m_track, kChainStart + 500, MEK_CONTROL_CHANGE, 0, 1);
    Add(m_track, kChainStart + 500, MEK_CONTROL_CHANGE, 32, 2);
    Add(m_track, kChainStart + 500, MEK_PROGRAM_CHANGE, 17);
    for (int i = 0; i < 100; ++i)
        Add(m_track, kChainStart + 4000 + i * 480, MEK_NOTE, 72, 80, 240);
    Add(m_track, kChainStart + 4000 + 50 * 480, MEK_PROGRAM_CHANGE, 30);
    Refresh();
    m_doc->GetUndoStack()->Clear();
    // The grid's last row is no event row and is left out.
    const auto allRows = [this] { return RowsTexts(LastRow() - 1); };
    // Shared with the view, which may make rows after the test's end.
    const auto made = std::make_shared<std::size_t>(0);
    m_view->WatchRowsMade([made](std::size_t count) { *made += count; });
    // The count has to be checked before Refresh, which makes rows itself. With 1 + 200 + 100 + 3
    // + 100 + 1 = 405 events, 406 after Enter, at most 206 rows may be made. The texts are taken
    // before and after the rebuild, and the selection is cleared so that the caller's byte
    // comparison does not depend on it.
    const auto expectRemade = [&](const std::function<void()>& change, const char* what) {
        *made = 0;
        change();
        EXPECT_LE(*made, std::size_t(m_view->GetEventRowCount() - kLeading)) << what << ": the leading rows are kept";
        const auto shown = allRows();
        Refresh();
        EXPECT_EQ(shown, allRows()) << what << ": the rows as a rebuild makes them";
        m_doc->ClearSelection(FALSE);
    };
    // The focus on the chain's second note: its copy overlaps the rest of the chain.
    const int focused = 1 + 1 + kLeading + 1;
    ASSERT_EQ(Text(focused, 3).substr(0, 3), " 49") << "the chain's second note";
    Focus(focused, 3);
    m_doc->ClearSelection(FALSE);
    const std::vector<BYTE> before = SongBytes();
    expectRemade([&] { Key(Qt::Key_Return, Qt::NoModifier, "\r"); }, "Enter");
    ASSERT_EQ(m_doc->GetUndoStack()->GetCursor(), 1);
    const std::vector<BYTE> after = SongBytes();
    ASSERT_NE(after, before);
    expectRemade([&] { m_doc->OnEditUndo(); }, "undo");
    EXPECT_EQ(SongBytes(), before) << "undone";
    expectRemade([&] { m_doc->OnEditRedo(); }, "redo");
    EXPECT_EQ(SongBytes(), after) << "redone";
}

// A gate typed long enough to cover the next note of its key hands the change to a request that
// blinks that note before it goes. A value typed on the next row while it blinks, as a quick
// typist does, must not leave the song unrestorable: undoing every step gives back the song as
// it was before the gate.
TEST_F(EventListEdit, AValueTypedWhileAnOverlappedNoteBlinksLeavesEveryStepUndoable)
{
    // Every case is typed on row 3, the note of key 64 in bar 4, which the long gate does not
    // touch.
    struct Case {
        const char* what;
        int col;
        const char* typed;
    } cases[] = {
        {"a key", 3, "65"},
        {"a measure", 0, "6"},
        {"a velocity", 5, "50"},
        {"a gate", 4, "240"},
    };
    for (const Case& c : cases) {
        EmptyTrack(m_track);
        Add(m_track, 2 * kBar, MEK_NOTE, 60, 100, 480);
        Add(m_track, 2 * kBar + 960, MEK_NOTE, 60, 90, 240);
        Add(m_track, 3 * kBar, MEK_NOTE, 64, 80, 480);
        Refresh();
        m_doc->GetUndoStack()->Clear();
        const std::vector<BYTE> before = SongBytes();
        // The gate grows from 480 to 1920, so the note now reaches from 3840 to 5760 and covers
        // the note of the same key at 4800.
        TypeInto(1, 4, "1920");
        ASSERT_TRUE(m_doc->IsBusy(CKivDoc::BUSY_EDIT_REQUEST)) << c.what << ": the covered note blinks";
        ClickCell(3, c.col);
        const QPoint p = TextPoint(3, c.col);
        Press(p);
        Release(p);
        // TypeInto would assert that an editor opens. The test accepts either answer while the
        // document is busy: the edit is taken, or no editor appears.
        if (CInPlaceEdit* editor = Editor()) {
            editor->SetWindowText(c.typed);
            KeyOn(editor, {Qt::Key_Return, Qt::NoModifier, "\r"});
            QApplication::processEvents();
        }
        // Runs the frame's timer callback by hand, so the blinking ends at a known point, after
        // the second value was typed.
        m_frame.RunCallbackTimer();
        ASSERT_FALSE(m_doc->IsBusy(CKivDoc::BUSY_EDIT_REQUEST)) << c.what;
        EXPECT_EQ(m_view->GetEventRowCount(), 2) << c.what << ": the covered note went";
        // Undoes until the cursor is at 0 rather than a fixed number of times, as the count
        // depends on whether the second value was taken as a step.
        while (m_doc->GetUndoStack()->GetCursor() > 0)
            m_doc->OnEditUndo();
        m_doc->ClearSelection(FALSE);
        EXPECT_EQ(SongBytes(), before) << c.what << " typed while the note blinked, everything undone";
    }
}

TEST_F(EventListEdit, TheEraserTakesTheClickedRowsEventAsOneStep)
{
    Layout();
    m_doc->SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ERASER);
    ExpectOneStep([&] { ClickCell(4, 2); }, "the eraser on the note");
    EXPECT_EQ(m_view->GetEventRowCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(static_cast<CMidiEvent*>(m_view->GetRowEvent(i))->GetKind(), MEK_NOTE);
}

TEST_F(EventListEdit, UndoAndRedoDropTheRowsBeforeTheyReplaceTheEvents)
{
    Layout();
    TypeInto(4, 5, "50");
    // The hint is sent by hand to look at the list between it and the undo. The rows must be gone
    // by then, because they refer to events that the undo replaces.
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_BEFORE_UNDO, KIVHINT_ALL_TRACKS), nullptr);
    EXPECT_EQ(m_view->GetEventRowCount(), 0);
    EXPECT_EQ(Text(4, 5), "");
    m_doc->DoUndo();
    EXPECT_EQ(m_view->GetEventRowCount(), 4);
    EXPECT_EQ(Text(4, 5), "100");
}

TEST_F(EventListEdit, ADoubleClickOnAProgramChangeOpensTheToneDialogWithTheBankInForce)
{
    EmptyTrack(m_track);
    Add(m_track, 0, MEK_CONTROL_CHANGE, 0, 3);
    Add(m_track, 0, MEK_CONTROL_CHANGE, 32, 1);
    Add(m_track, 0, MEK_PROGRAM_CHANGE, 5);
    Add(m_track, kBar, MEK_PROGRAM_CHANGE, 7);
    Refresh();
    // The bank in force is 3/1, from controllers 0 and 32. Keeping it leaves four rows with only
    // the program changed; MSB 2 with the same LSB adds a single row.
    struct Case {
        int msb, lsb, program;
        int rows;  // afterwards: bank selects were added only for another bank
    } cases[] = {{3, 1, 9, 4}, {2, 1, 9, 5}};
    for (const Case& c : cases) {
        int shownMsb = -1, shownLsb = -1, shownProgram = -1;
        // Queued before the double-click, as the script runs while the dialog is open. It writes
        // to locals by reference, which is sound because DoubleClickCell returns only after the
        // dialog has been answered.
        CModalRunner::Get().QueueDialog([&](CDialog& d) {
            auto* tone = dynamic_cast<CDlgTone*>(&d);
            // EXPECT with a return by hand, since ASSERT returns no value and cannot be used in a
            // lambda that must return one.
            EXPECT_NE(tone, nullptr);
            if (!tone)
                return INT_PTR(IDCANCEL);
            shownMsb = tone->m_nBankMsb;
            shownLsb = tone->m_nBankLsb;
            shownProgram = tone->m_nProgram;
            tone->m_nBankMsb = c.msb;
            tone->m_nBankLsb = c.lsb;
            tone->m_nProgram = c.program;
            return INT_PTR(IDOK);
        });
        const int row = RowOf(m_view->GetRowEvent(3));
        DoubleClickCell(row, 6);
        EXPECT_EQ(shownMsb, 3);
        EXPECT_EQ(shownLsb, 1);
        EXPECT_EQ(m_view->GetEventRowCount(), c.rows);
        // The program change comes after any bank select added for it, so it is the last row in
        // both cases.
        const auto* program = static_cast<const CMidiEvent*>(m_view->GetRowEvent(c.rows - 1));
        EXPECT_EQ(program->GetKind(), MEK_PROGRAM_CHANGE);
        EXPECT_EQ(program->GetA(), c.program);
        EXPECT_EQ(static_cast<const CMidiEvent*>(m_view->GetRowEvent(0))->GetB(), 3) << "the earlier tone keeps its bank";
        // Gives the second case the same bank and the same four rows to start from.
        m_doc->OnEditUndo();
    }
    EXPECT_EQ(CModalRunner::Get().UnexpectedCount(), 0);
}

TEST_F(EventListEdit, ADoubleClickOnANotesOtherCellsOpensItsPropertiesWhichTheListThenShows)
{
    Layout();
    int shownKey = -1, shownVelocity = -1;
    CModalRunner::Get().QueueDialog([&](CDialog& d) {
        auto* properties = dynamic_cast<CDlgNoteProperty*>(&d);
        EXPECT_NE(properties, nullptr);
        if (!properties)
            return INT_PTR(IDCANCEL);
        shownKey = properties->m_nKey;
        shownVelocity = properties->m_nVelocity;
        d.SetDlgItemText(CDlgNoteProperty::IDC_VELOCITY_EDIT, "40");
        // OnOK is called directly, as the OK button would, so that the dialog takes over the typed
        // text before its modal result is returned.
        properties->OnOK();
        return INT_PTR(d.GetModalResult());
    });
    ExpectOneStep([&] { DoubleClickCell(4, 5); }, "the note's velocity through its properties");
    EXPECT_EQ(shownKey, 60);
    EXPECT_EQ(shownVelocity, 100);
    EXPECT_EQ(Text(4, 5), "40") << "the cell's editor did not write its old value back";
    EXPECT_EQ(CModalRunner::Get().UnexpectedCount(), 0);
}

TEST_F(EventListEdit, ADoubleClickOnATimeCellOpensItsEditor)
{
    Layout();
    DoubleClickCell(4, 2);
    CInPlaceEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetRow(), 4);
    EXPECT_EQ(editor->GetColumn(), 2);
}

TEST_F(EventListEdit, TheTrackListShowsAnyTrackItCanNameTheSpecialOnesToo)
{
    Layout();
    // The hint's object pointer carries a number, not an object: the track id in the low 16 bits.
    // The cast to uint16_t keeps a negative id from spilling into the high word.
    const LPARAM tempo = (LPARAM(1) << 16) | LPARAM(std::uint16_t(STI_TEMPO));
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_TRACK_SELECTED), reinterpret_cast<CObject*>(tempo));
    EXPECT_EQ(m_view->GetShownTrack(), Song().FindTrack(STI_TEMPO));
    const LPARAM lyrics = LPARAM(std::uint16_t(STI_LYRICS));
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_TRACK_SELECTED), reinterpret_cast<CObject*>(lyrics));
    EXPECT_EQ(m_view->GetShownTrack(), Song().FindTrack(STI_TEMPO)) << "the list never shows lyrics";
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_TRACK_SELECTED), reinterpret_cast<CObject*>(LPARAM(3)));
    EXPECT_EQ(m_view->GetShownTrack(), Track(3));
    EXPECT_EQ(Song().GetActiveTrack(), Track(3));
}

// ---- The conductor tracks ----

class ConductorListEdit : public EventListEdit {
protected:
    // The list is already open when the conductor events go in, hence the Refresh. Tempos are
    // microseconds per quarter: 500000 is 120 beats a minute and 400000 is 150. The song has 4/4
    // up to bar 5 and 3/4 from there.
    void SetUp() override
    {
        EventListEdit::SetUp();
        Add(m_track, 8 * kBar, MEK_NOTE, 60, 100, 480);
        {
            CSongLock lock = Song().Lock();
            SetSongTempo(0, 500000);
            ReplaceSongTempo(kBar, 400000);
            Song().AddTimeSignature(4 * kBar, CBeatEvent(3, 4, 4 * kBar));
            Song().UpdateEnd(false);
        }
        Refresh();
        m_doc->GetUndoStack()->Clear();
    }
};

TEST_F(ConductorListEdit, ATempoTypedIsLimitedTo20To300BeatsAMinute)
{
    Show(STI_TEMPO);
    // 60000000 divided by the beats a minute: 400 is held to 300 and gives 200000, 10 is held to
    // 20 and gives 3000000, and 90 gives 666666 with the fraction cut off.
    struct Case {
        const char* typed;
        int tempo;
    } cases[] = {{"400", 200000}, {"10", 3000000}, {"90", 666666}};
    for (const Case& c : cases) {
        m_watcher.updates.clear();
        ExpectOneStep([&] { TypeInto(2, 4, c.typed); }, c.typed);
        EXPECT_EQ(static_cast<CTempoEvent*>(m_view->GetRowEvent(1))->GetTempo(), c.tempo) << c.typed;
        bool told = false;
        for (const RecordingView::Update& u : m_watcher.updates)
            told = told || (u.code == KIVHINT_EVENTS && u.hasTickRange);
        EXPECT_TRUE(told) << c.typed;
    }
    const std::vector<BYTE> before = SongBytes();
    const int steps = m_doc->GetUndoStack()->GetCursor();
    // 666666 is not exactly 90 beats a minute, yet it is shown as 90. Typing the shown value must
    // not count as a change.
    TypeInto(2, 4, "90");
    EXPECT_EQ(m_doc->GetUndoStack()->GetCursor(), steps) << "the value shown again";
    EXPECT_EQ(SongBytes(), before);
}

TEST_F(ConductorListEdit, TempoChangesMoveButTheFirstStays)
{
    Show(STI_TEMPO);
    ExpectOneStep([&] { TypeInto(2, 0, "3"); }, "the second tempo to bar 3");
    EXPECT_EQ(m_view->GetRowEvent(1)->GetTick(), 2 * kBar);
    EXPECT_EQ(static_cast<CTempoEvent*>(m_view->GetRowEvent(1))->GetTempo(), 400000);
    const std::vector<BYTE> before = SongBytes();
    TypeInto(1, 0, "2");
    EXPECT_EQ(m_view->GetRowEvent(0)->GetTick(), 0);
    EXPECT_EQ(SongBytes(), before);
}

TEST_F(ConductorListEdit, ASignatureMovesByItsMeasureAsOneStepOfTheSong)
{
    Show(STI_BEAT);
    ASSERT_EQ(m_view->GetEventRowCount(), 2);
    ExpectOneStep([&] { TypeInto(2, 0, "7"); }, "3/4 from bar 5 to bar 7");
    const auto* moved = static_cast<const CBeatEvent*>(m_view->GetRowEvent(1));
    // Up to its new place all bars are 4/4 again, so bar 7 starts at 6 * 1920 = 11520.
    EXPECT_EQ(moved->GetTick(), 6 * kBar);
    EXPECT_EQ(moved->GetNumerator(), 3);
    // The first signature stays at the song's start.
    const std::vector<BYTE> before = SongBytes();
    TypeInto(1, 0, "3");
    EXPECT_EQ(SongBytes(), before);
}

TEST_F(ConductorListEdit, EnterAddsTheFocusedSignatureOrTempoInTheNextBar)
{
    // Each new event repeats the focused one a bar later: 3/4 from bar 5 to bar 6, and 150 from
    // bar 2 to bar 3. The two tracks are separate, so the first case can stay in the song.
    struct Case {
        int track;
        std::vector<std::string> added;  // the third row afterwards
    } cases[] = {
        {STI_BEAT, {" 6", " 1", "  0", "Beat", "3/4"}},
        {STI_TEMPO, {" 3", " 1", "  0", "Tempo", "150"}},
    };
    for (const Case& c : cases) {
        Show(c.track);
        Focus(2, 3);
        ExpectOneStep(
            [&] {
                Key(Qt::Key_Return, Qt::NoModifier, "\r");
                ASSERT_EQ(m_view->GetEventRowCount(), 3);
                EXPECT_TRUE(m_view->GetRowEvent(2)->IsSelected()) << c.track;
            },
            "Enter on the second row of track " + std::to_string(c.track));
        EXPECT_EQ(RowTexts(3), c.added);
    }
}

TEST_F(ConductorListEdit, ASignatureThatWouldPassBar999IsRefusedWithoutAStep)
{
    // 3/4 in bar 6 as well.
    Show(STI_BEAT);
    Focus(2, 3);
    Key(Qt::Key_Return, Qt::NoModifier, "\r");
    // 4/4 from bar 7 and a note near bar 999: 3/4 bars from bar 7 on would push it past.
    {
        CSongLock lock = Song().Lock();
        // Asked of the beat map because bars 5 and 6 are 3/4: bar 7 starts at 4 * 1920 + 2 * 1440
        // = 10560, not at 6 * kBar.
        const int bar7 = CBeatMap::GetGlobal()->MeasureToTick(6, 0, 0);
        Song().AddTimeSignature(bar7, CBeatEvent(4, 4, bar7));
    }
    Add(m_track, CBeatMap::GetGlobal()->MeasureToTick(997, 0, 0), MEK_NOTE, 60, 100, 480);
    Refresh();
    ASSERT_EQ(m_view->GetEventRowCount(), 4);
    // Row 3 is the 3/4 in bar 6, so Enter would put 3/4 over the 4/4 in bar 7. The note lies 991
    // bars of 1920 ticks after that point, which makes about 1321 bars of 1440.
    Focus(3, 3);
    const std::vector<BYTE> before = SongBytes();
    const int steps = m_doc->GetUndoStack()->GetCursor();
    // The answer must be waiting before the key is sent, because the message box opens while the
    // key is handled.
    CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
    Key(Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(m_doc->GetUndoStack()->GetCursor(), steps);
    EXPECT_EQ(SongBytes(), before);
    ASSERT_FALSE(CModalRunner::Get().MessageBoxesShown().empty());
    EXPECT_EQ(CModalRunner::Get().MessageBoxesShown().back().text, "小节数超过了 999。无法进行此项操作。");
}

TEST_F(ConductorListEdit, ADoubleClickOnTheBeatCellOpensTheTimeSignatureDialog)
{
    Show(STI_BEAT);
    int shownNumerator = 0, shownDenominator = 0;
    CModalRunner::Get().QueueDialog([&](CDialog& d) {
        auto* signature = dynamic_cast<CDlgTimeSignature*>(&d);
        EXPECT_NE(signature, nullptr);
        if (!signature)
            return INT_PTR(IDCANCEL);
        shownNumerator = signature->m_nNumerator;
        shownDenominator = signature->m_nDenominator;
        signature->m_nNumerator = 6;
        signature->m_nDenominator = 8;
        return INT_PTR(IDOK);
    });
    ExpectOneStep([&] { DoubleClickCell(2, 4); }, "3/4 to 6/8");
    EXPECT_EQ(shownNumerator, 3);
    EXPECT_EQ(shownDenominator, 4);
    EXPECT_EQ(Text(2, 4), "6/8");
}

TEST_F(ConductorListEdit, MasterVolumesTakeTheirValueAndMoveButTheFirst)
{
    Show(STI_VOLUME);
    // Undo selects the track it restores: it is selected from the start.
    Song().SetTrackSelected(STI_VOLUME, true);
    ExpectOneStep([&] { TypeInto(1, 4, "200"); }, "the first volume");
    EXPECT_EQ(Text(1, 4), "127");
    Focus(1, 3);
    ExpectOneStep([&] { Key(Qt::Key_Return, Qt::NoModifier, "\r"); }, "Enter on the volume");
    ASSERT_EQ(m_view->GetEventRowCount(), 2);
    EXPECT_EQ(m_view->GetRowEvent(1)->GetTick(), kBar);
    ExpectOneStep([&] { TypeInto(2, 0, "4"); }, "the second volume to bar 4");
    EXPECT_EQ(m_view->GetRowEvent(1)->GetTick(), 3 * kBar);
    const std::vector<BYTE> before = SongBytes();
    TypeInto(1, 0, "3");
    EXPECT_EQ(SongBytes(), before) << "the first volume stays at the start";
}

TEST_F(ConductorListEdit, SteppingPassesOverTracksTheListCannotShow)
{
    std::vector<int> visited{m_view->GetShownTrack()->GetId()};
    // The bound of 40 ends the loop even if the command never becomes disabled.
    for (int step = 0; step < 40 && State(ID_TRACK_STEP_FORWARD).m_bEnabled; ++step) {
        Command(ID_TRACK_STEP_FORWARD);
        visited.push_back(m_view->GetShownTrack()->GetId());
    }
    for (int id : visited) {
        const int kind = Song().FindTrack(id)->GetKind();
        EXPECT_TRUE(CEventListView::ModeOfKind(kind) >= 0) << id;
    }
    // The expected path, built independently of the command: the display order without the tracks
    // that have no list mode. A starting track not found in it gives an empty path, so the
    // comparison fails instead of reading past the end.
    std::vector<int> showable;
    for (int id : Song().GetDisplayOrder())
        if (CEventListView::ModeOfKind(Song().FindTrack(id)->GetKind()) >= 0)
            showable.push_back(id);
    const auto from = std::find(showable.begin(), showable.end(), visited.front());
    EXPECT_EQ(visited, std::vector<int>(from, showable.end()));
    // Sent although its state is disabled by now: the list must stay on the last track and not
    // wrap round.
    Command(ID_TRACK_STEP_FORWARD);
    EXPECT_EQ(m_view->GetShownTrack()->GetId(), showable.back()) << "the last track is where it stops";
    while (State(ID_TRACK_STEP_BACK).m_bEnabled)
        Command(ID_TRACK_STEP_BACK);
    EXPECT_EQ(m_view->GetShownTrack()->GetId(), showable.front());
}

}  // namespace
}  // namespace kiv::test
