// The settings every editor shares and the document's whole edit operations, as the menus and
// the editors reach them: the grid, the score's input method, the states of the Settings and
// edit-mode commands, the pane toggles of the split views, the folded score, the right-click
// menu, and transposing and quantizing as one undo step each.
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "CCmdUI.h"
#include "CMenu.h"
#include "EEditorKind.h"
#include "KivResourceIds.h"
#include "PrimitiveFixture.h"

namespace {

// A test fixture and its tests drive a document by command ids, as a menu would, and read the
// outcome from the document, a recording view and a fake frame. The view's list of updates and the
// frame's lists of calls grow as commands run, so setup empties them and loops empty them again
// before each step they judge. Menus open through a scripted runner, which lets a test inspect one
// while it is up. Edits go through helpers that count undo steps, then the notes left on each
// track are compared with exact tick, key and length triples.
class ViewCommandsTest : public PrimitiveFixture {
protected:
    void SetUp() override
    {
        PrimitiveFixture::SetUp();
        CModalRunner::Get().SetScripted(true);
        SetTool(EDIT_TOOL_ARROW);
        // Cleared last, so that nothing the base setup or the choice of tool recorded is counted
        // by a test.
        m_frame.calls.clear();
        m_view.updates.clear();
    }
    void TearDown() override
    {
        // Read before the base class tears down: a dialog that no test scripted fails the test
        // that opened it.
        EXPECT_EQ(CModalRunner::Get().UnexpectedCount(), 0);
        PrimitiveFixture::TearDown();
    }

    // (code, high word) of every update so far.
    std::vector<std::pair<int, int>> Hints() const
    {
        std::vector<std::pair<int, int>> out;
        for (const auto& update : m_view.updates)
            out.emplace_back(update.code, update.track);
        return out;
    }
};

// ---- Shared settings ----

TEST_F(ViewCommandsTest, TheGridShownChangesWithAHintAndNoneKeepsTheGridToSnapTo)
{
    // The first step must be a real change to earn its hint, so the test stops here if the grid
    // does not start at 0.
    ASSERT_EQ(m_doc->GetGrid(FALSE), 0);
    struct Step {
        UINT command;
        int shown, snap;
        bool hint;
    };
    // Each step starts from the state the one before left, so the order matters. Thirty-second
    // sets both values to 4; Off then shows 0 and keeps 4 for snapping; a second Off changes
    // nothing and sends no hint.
    const Step steps[] = {
        {ID_GRID_THIRTYSECOND, 4, 4, true},
        {ID_GRID_OFF, 0, 4, true},  // nothing drawn, but the positions still snap
        {ID_GRID_OFF, 0, 4, false},
        {ID_GRID_TRIPLET_EIGHTH, 6, 6, true},
        {ID_GRID_TRIPLET_EIGHTH, 6, 6, false},
        {ID_GRID_QUARTER, 1, 1, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.command);
        m_view.updates.clear();
        Command(s.command);
        EXPECT_EQ(m_doc->GetGrid(FALSE), s.shown);
        EXPECT_EQ(m_doc->GetGrid(TRUE), s.snap);
        using Hinted = std::vector<std::pair<int, int>>;
        // The hint carries the grid shown, not the one snapped to: for the first Off it is 0
        // although positions still snap to 4.
        const Hinted expected = s.hint ? Hinted{{KIVHINT_GRID, s.shown}} : Hinted{};
        EXPECT_EQ(Hints(), expected);
        // The menu checks the grid shown, and every grid is there to choose.
        for (UINT id : {ID_GRID_OFF, ID_GRID_QUARTER, ID_GRID_THIRTYSECOND, ID_GRID_TRIPLET_EIGHTH}) {
            const CCmdUI ui = State(id);
            EXPECT_TRUE(ui.m_bEnabled);
            EXPECT_EQ(ui.m_nCheck, id == s.command ? 1 : 0) << id;
        }
    }
}

TEST_F(ViewCommandsTest, TheInputMethodTellsTheViewsAndThePaletteOnlyWhenItChanges)
{
    // The repeated 1 is the call that must stay silent: three calls give two hints and two palette
    // updates.
    m_doc->SetScoreInputMethod(1);
    m_doc->SetScoreInputMethod(1);
    m_doc->SetScoreInputMethod(0);
    EXPECT_EQ(Hints(), (std::vector<std::pair<int, int>>{{KIVHINT_INPUT_METHOD, 1}, {KIVHINT_INPUT_METHOD, 0}}));
    EXPECT_EQ(m_frame.CountOf("SetPaletteScoreInputMethod"), 2);
    EXPECT_EQ(m_frame.paletteInputMethod, 0);
    EXPECT_EQ(m_doc->GetScoreInputMethod(), 0);
}

// ---- Command states ----

TEST_F(ViewCommandsTest, TheSettingsFollowTheActiveEditorAndAllWaitWhileTheSongIsBusy)
{
    const UINT always[] = {ID_PORT_PER_TRACK, ID_SONG_AUTHOR};
    const UINT scoreOnly[] = {ID_STAFF_SETUP, ID_LYRIC_LINES, ID_TAB_STAFF, ID_SCORE_INPUT_METHOD,
                              ID_DRUM_SET_ASSIGN};
    struct Case {
        int editor;
        int layoutMode;  // 0: no score view
        bool folded;     // the folded score's state: enabled
    };
    // The folded command needs both the score as active editor and a score view. With the score
    // active, mode 2 enables and checks it and mode 0 disables it; the piano roll and the event
    // list leave it disabled even though mode 1 says a score view exists.
    for (const Case& c : {Case{EDITOR_SCORE, 2, true}, Case{EDITOR_SCORE, 0, false}, Case{EDITOR_PIANO_ROLL, 1, false},
                          Case{EDITOR_EVENT_LIST, 1, false}}) {
        SCOPED_TRACE(c.editor);
        m_frame.editorKind = c.editor;
        m_frame.scoreLayoutMode = c.layoutMode;
        for (UINT id : always)
            EXPECT_TRUE(Enabled(id)) << id;
        for (UINT id : scoreOnly)
            EXPECT_EQ(Enabled(id), c.editor == EDITOR_SCORE) << id;
        EXPECT_EQ(Enabled(ID_NOTE_BAR_COLOR), c.editor == EDITOR_PIANO_ROLL);
        EXPECT_EQ(Enabled(ID_FOLDED_DISPLAY), c.folded);
        EXPECT_EQ(State(ID_FOLDED_DISPLAY).m_nCheck, c.layoutMode == 2 ? 1 : 0);
    }

    m_frame.editorKind = EDITOR_SCORE;
    // With the score active and a layout present, the editor gives no reason to disable the
    // score's commands, so the states below show the lock's effect.
    m_frame.scoreLayoutMode = 1;
    m_doc->SetEditLock(1, FALSE);
    for (UINT id : {ID_PORT_PER_TRACK, ID_SONG_AUTHOR, ID_STAFF_SETUP, ID_FOLDED_DISPLAY, ID_EDIT_ARROW,
                    ID_EDIT_PENCIL, ID_GAME_LOOP_SETTING})
        EXPECT_FALSE(Enabled(id)) << id;
    // Released here so that the lock does not outlast the part of the test that needs it.
    m_doc->SetEditLock(0, FALSE);
}

TEST_F(ViewCommandsTest, TheModeCommandsCheckTheToolAndBlankBarsNeedTheBarUnit)
{
    for (EEditTool tool : {EDIT_TOOL_PENCIL, EDIT_TOOL_BAR_UNIT, EDIT_TOOL_TRACK_UNIT}) {
        SCOPED_TRACE(tool);
        SetTool(tool);
        for (int other = EDIT_TOOL_ARROW; other <= EDIT_TOOL_TRACK_UNIT; ++other) {
            // The mode commands are numbered in the order of the tools, so a tool's command is the
            // first id plus the tool's value. A tool inserted into one sequence but not the other
            // breaks this sum.
            const CCmdUI ui = State(kEditModeFirstCommand + UINT(other));
            EXPECT_TRUE(ui.m_bEnabled);
            EXPECT_EQ(ui.m_nCheck, other == tool ? 1 : 0) << other;
        }
        EXPECT_EQ(Enabled(ID_EDIT_INSERT_BARS), tool == EDIT_TOOL_BAR_UNIT);
    }
}

TEST_F(ViewCommandsTest, NoteUnitNeedsAMarkedRangeOnAMidiTrackAndDrumVelocityTheDrumTrack)
{
    SetMarks(0, kBar);
    Song().SetActiveTrack(&Track(0));
    EXPECT_TRUE(Enabled(ID_EDIT_NOTE_UNIT));
    EXPECT_FALSE(Enabled(ID_EDIT_DRUM_VELOCITY));
    // Equal marks make an empty range, which is enough to disable the note unit on the same track.
    SetMarks(kBar, kBar);
    EXPECT_FALSE(Enabled(ID_EDIT_NOTE_UNIT));
    // The marks are still empty here, so the drum velocity command is shown to depend on the
    // active track and not on a marked range.
    Song().SetActiveTrack(static_cast<CMidiTrack*>(Song().FindTrack(CSong::kDrumTrackId)));
    EXPECT_TRUE(Enabled(ID_EDIT_DRUM_VELOCITY));
}

// ---- Commands the editors' windows own ----

TEST_F(ViewCommandsTest, APaneToggleGoesToBothSplitViewsOnlyWhenTheOtherShowsItAlone)
{
    m_frame.editorViewTakesCommands = true;
    using Sent = std::vector<std::pair<int, UINT>>;
    struct Case {
        const char* name;
        int active;
        bool pianoExists;
        int scoreShows, pianoShows;
        Sent sent;
    };
    const UINT pane = ID_VIEW_CHORD_JUDGEMENT;
    // The active editor's entry comes first in the expected list. In the first case the score
    // lacks the pane and the piano roll has it, so both are sent the toggle; in the third the
    // piano roll is active and already shows it, so the score is left alone.
    const Case cases[] = {
        {"only the other shows it: both toggle", EDITOR_SCORE, true, 0, 1,
         {{EDITOR_SCORE, pane}, {EDITOR_PIANO_ROLL, pane}}},
        {"both show it", EDITOR_SCORE, true, 1, 1, {{EDITOR_SCORE, pane}}},
        {"the active one shows it", EDITOR_PIANO_ROLL, true, 0, 1, {{EDITOR_PIANO_ROLL, pane}}},
        {"no piano roll", EDITOR_SCORE, false, 0, 1, {{EDITOR_SCORE, pane}}},
        {"the event list has no panes", EDITOR_EVENT_LIST, true, 0, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_frame.editorKind = c.active;
        m_frame.editorViews[EDITOR_SCORE] = true;
        m_frame.editorViews[EDITOR_PIANO_ROLL] = c.pianoExists;
        m_frame.paneShown[EDITOR_SCORE] = c.scoreShows;
        m_frame.paneShown[EDITOR_PIANO_ROLL] = c.pianoShows;
        // Both lists are emptied together because the loop below reads them with the same index.
        m_frame.editorViewCommands.clear();
        m_frame.calls.clear();
        Command(pane);
        Sent sent;
        for (size_t i = 0; i < m_frame.calls.size(); ++i)
            if (m_frame.calls[i] == "SendToEditorView")
                sent.push_back(m_frame.editorViewCommands[i]);
        EXPECT_EQ(sent, c.sent);
    }

    // The item shows the active editor's pane; without a split view it cannot be chosen.
    m_frame.editorKind = EDITOR_PIANO_ROLL;
    // This rests on the last case above, which left the piano roll existing with its pane shown.
    EXPECT_EQ(State(ID_VIEW_DISPLAY_SETTINGS).m_nCheck, 1);
    EXPECT_TRUE(Enabled(ID_VIEW_DISPLAY_SETTINGS));
    m_frame.editorKind = EDITOR_EVENT_LIST;
    EXPECT_FALSE(Enabled(ID_VIEW_DISPLAY_SETTINGS));
    EXPECT_EQ(State(ID_VIEW_DISPLAY_SETTINGS).m_nCheck, 0);
}

TEST_F(ViewCommandsTest, TheFoldedScoreTakesTheArrowAndTheOtherLayout)
{
    // Starting from the pencil makes the return to the arrow visible.
    SetTool(EDIT_TOOL_PENCIL);
    m_frame.scoreLayoutMode = 1;
    Command(ID_FOLDED_DISPLAY);
    EXPECT_EQ(m_frame.scoreLayoutMode, 2);
    EXPECT_EQ(m_doc->GetEditTool(), EDIT_TOOL_ARROW);
    Command(ID_FOLDED_DISPLAY);
    EXPECT_EQ(m_frame.scoreLayoutMode, 1);
    m_frame.scoreLayoutMode = 0;  // no score view
    Command(ID_FOLDED_DISPLAY);
    // The count stays at the two earlier toggles: without a score view the third command must not
    // set a layout.
    EXPECT_EQ(m_frame.CountOf("SetScoreLayoutMode"), 2);
}

TEST_F(ViewCommandsTest, TheNoteBarColourGoesToThePianoRoll)
{
    Command(ID_NOTE_BAR_COLOR);
    EXPECT_EQ(m_frame.editorViewCommands, (std::vector<std::pair<int, UINT>>{{EDITOR_PIANO_ROLL, ID_NOTE_BAR_COLOR}}));
}

// ---- The right-click menu ----

TEST_F(ViewCommandsTest, ARightClickShowsTheEditCommandsAsTheyStandOrGivesBackTheArrow)
{
    for (EEditTool tool : {EDIT_TOOL_PENCIL, EDIT_TOOL_ERASER}) {
        SetTool(tool);
        m_frame.postedCommands.clear();
        EXPECT_FALSE(m_doc->ShowEditContextMenu(&m_view, 10, 20));
        // The arrow is posted as a command rather than set during the call, and no popup opens.
        EXPECT_EQ(m_frame.postedCommands, (std::vector<UINT>{ID_EDIT_ARROW}));
        EXPECT_TRUE(CModalRunner::Get().PopupsShown().empty());
    }

    SetTool(EDIT_TOOL_ARROW);
    SelectedNote(0, 0);
    std::vector<std::pair<UINT, bool>> items;
    // Queued before the click, because the callback runs while the menu is open, the only time its
    // item states can be read.
    CModalRunner::Get().QueuePopupMenu([&](CMenu& menu) {
        for (UINT id : {ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_DELETE, ID_EDIT_INSERT_BARS})
            items.emplace_back(id, (menu.GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) == 0);
        return 0u;
    });
    EXPECT_TRUE(m_doc->ShowEditContextMenu(&m_view, 10, 20));
    // Undo is grey because nothing has been recorded yet, and inserting bars because the tool is
    // the arrow; the selected note enables the other three.
    EXPECT_EQ(items, (std::vector<std::pair<UINT, bool>>{
                         {ID_EDIT_UNDO, false}, {ID_EDIT_CUT, true}, {ID_EDIT_COPY, true}, {ID_EDIT_DELETE, true},
                         {ID_EDIT_INSERT_BARS, false}}));
    // Stops the test before the first entry is read from an empty list; the count of one also
    // includes the pencil and eraser clicks above, which opened none.
    ASSERT_EQ(CModalRunner::Get().PopupsShown().size(), 1u);
    EXPECT_EQ(CModalRunner::Get().PopupsShown()[0].point, CPoint(10, 20));
}

// ---- Transposing ----

TEST_F(ViewCommandsTest, TransposingMovesTheSelectedNotesAsOneStep)
{
    SelectedNote(0, 0, 60);
    SelectedNote(1, kBar + 100, 64);
    AddNote(0, 480, 61);  // not selected: stays
    EXPECT_TRUE(Recorded(1, [&] { return m_doc->TransposeSelection(-2); }));
    EXPECT_EQ(NotesOf(0), (Events{{0, 58, 480}, {480, 61, 480}}));
    EXPECT_EQ(NotesOf(1), (Events{{kBar + 100, 62, 480}}));
    // The views hear of every track, over the whole bars the selection touches.
    const auto hints = EditHints();
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_EQ(hints[0].track, kAll);
    // The notes at 0 and kBar + 100 lie in the first and second bars, so the range runs to the end
    // of the second.
    EXPECT_EQ(hints[0].range, (STickRange{0, 2 * kBar}));
}

TEST_F(ViewCommandsTest, ATranspositionThatMovesNoKeyRecordsNothing)
{
    // 127 is the highest MIDI key, so one step up leaves the note where it is.
    SelectedNote(0, 0, 127);
    Refused([&] { return m_doc->TransposeSelection(1); });
    EXPECT_EQ(NotesOf(0), (Events{{0, 127, 480}}));
    // Nothing selected: nothing to do, which is no failure.
    SetTool(EDIT_TOOL_PENCIL);
    EXPECT_TRUE(m_doc->TransposeSelection(1));
    EXPECT_EQ(UndoSteps(), 0);
}

TEST_F(ViewCommandsTest, ANoteTransposedOntoAnotherOfItsNewKeyRemovesThatOneInTheSameStep)
{
    SelectedNote(0, 0, 60);
    AddNote(0, 240, 62);
    AddNote(0, 960, 62);  // does not overlap: stays
    // The selected note becomes key 62 over ticks 0 to 480, which covers the start of the note at
    // 240 but ends before the one at 960. Removal and move must share the one step, or a single
    // undo would restore only half.
    EXPECT_TRUE(Recorded(1, [&] {
        const BOOL result = m_doc->TransposeSelection(2);
        // The overlapped note blinks first; the song does not play meanwhile.
        EXPECT_TRUE(m_doc->IsBusy(CKivDoc::BUSY_EDIT_REQUEST));
        return result;
    }));
    EXPECT_EQ(NotesOf(0), (Events{{0, 62, 480}, {960, 62, 480}}));
}

// ---- Quantizing ----

struct QuantizeCase {
    const char* name;
    int editor;
    EEditTool tool;
    int activeTrack;
    bool track0Moves, track1Moves;
};

// GoogleTest finds this by its name and argument type and prints the case's name instead of the
// raw bytes of the struct.
void PrintTo(const QuantizeCase& c, std::ostream* out)
{
    *out << c.name;
}

class Quantize : public ViewCommandsTest, public ::testing::WithParamInterface<QuantizeCase> {};

TEST_P(Quantize, TheToolChoosesTheTracksAndTheWholeChangeIsOneStep)
{
    const QuantizeCase& c = GetParam();
    m_frame.editorKind = c.editor;
    SetTool(c.tool);
    Song().SetActiveTrack(&Track(c.activeTrack));
    // Taken before the notes are added, so both the late note and the expected result are measured
    // from the same tick.
    const int end = Song().GetSongEnd();
    SelectedNote(0, 70);
    // Rounded up to the song's end, past its last part: the parts grow to whole bars before the
    // step is recorded, so that redo gives what quantizing showed.
    SelectedNote(0, end - 20, 72, 10);
    AddNote(1, 70);
    SetMarks(0, end);
    // On a grid of 120, tick 70 is nearer to 120 than to 0, and end - 20 goes up to end; lengths
    // stay as they were. A case that moves nothing must record no step.
    Recorded(c.track0Moves || c.track1Moves ? 1 : 0, [&] {
        m_doc->QuantizeSelection(120);
        return TRUE;
    });
    EXPECT_EQ(NotesOf(0), c.track0Moves ? (Events{{120, 60, 480}, {end, 72, 10}})
                                        : (Events{{70, 60, 480}, {end - 20, 72, 10}}));
    EXPECT_EQ(NotesOf(1), (Events{{c.track1Moves ? 120 : 70, 60, 480}}));
    // The last tick of a part is inclusive, hence the added 1: a part ending at kBar - 1 passes.
    for (const STickRange& part : PartsOf(Track(0)))
        EXPECT_EQ((part.to + 1) % kBar, 0) << "a part ends inside a bar: " << part.to;
}

// Only track 0 has selected notes. With the arrow, the score takes them although track 1 is
// active, while the piano roll looks at its active track alone and finds nothing on track 1. The
// track and bar units ignore the selection. Tests are named by index because GoogleTest allows no
// spaces or apostrophes in a parameter's name.
INSTANTIATE_TEST_SUITE_P(
    ViewCommandsTest, Quantize,
    ::testing::Values(QuantizeCase{"the song's selection in the score", EDITOR_SCORE, EDIT_TOOL_ARROW, 1, true, false},
                      QuantizeCase{"the active track's selection in the piano roll", EDITOR_PIANO_ROLL,
                                   EDIT_TOOL_ARROW, 0, true, false},
                      QuantizeCase{"nothing selected on the active track", EDITOR_PIANO_ROLL, EDIT_TOOL_ARROW, 1,
                                   false, false},
                      QuantizeCase{"the active track", EDITOR_PIANO_ROLL, EDIT_TOOL_TRACK_UNIT, 1, false, true},
                      QuantizeCase{"every track", EDITOR_PIANO_ROLL, EDIT_TOOL_BAR_UNIT, 0, true, true}),
    [](const auto& info) { return std::to_string(info.index); });

}  // namespace
