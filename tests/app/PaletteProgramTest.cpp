// The input palette in the whole program: the pencil opens it, the editors switch its mode, the
// player's notices disable and enable it, closing it leaves the arrow tool, and the piano roll's
// pencil writes the value chosen there; in the score the chord page's Save moves on the score's
// grid and a crescendo goes to the track of the score's current row; in the event list the event
// page inserts into the list's track.
#include "ProgramFixture.h"

#include "CAbstractScoreItem.h"
#include "CButton.h"
#include "CCmdUI.h"
#include "CEventListView.h"
#include "CKivCmdStack.h"
#include "CKivMultiTrView.h"
#include "CKivSong.h"
#include "CLocatorToolBar.h"
#include "CModalRunner.h"
#include "CNotationView.h"
#include "CScoreTrackSet.h"
#include "CMainFramePalette.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CNotifyTarget.h"
#include "CPaletteSheet.h"
#include "CPart.h"
#include "CPianoDrawer.h"
#include "CPianoForm.h"
#include "CPianoView.h"
#include "CRecordablePlayer.h"
#include "CScoreForm.h"
#include "CStaffInsertTracker.h"
#include "CStaveNotationTrack.h"
#include "CTabCtrlEx.h"
#include "EEditTool.h"
#include "EEditorKind.h"
#include "KivResourceIds.h"
#include "MidiMessages.h"
#include "TestPaths.h"
#include "ToolWindows.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QMouseEvent>

#include <algorithm>
#include <tuple>

namespace kiv::test {
namespace {

// Drives the main frame as a user would: commands go to the frame, mouse events to the editor's
// client widget and clicks to the palette's buttons. PrepareProfile installs the editor factories
// and registers the palette, so a command can open a real editor and the palette beside it. The
// tests then read the result from the document's tool, song and undo stack, or from the palette
// itself. FreshProfileSong builds on the same helpers but starts with a song on the command line.
// Positions are in ticks, 480 to a quarter note and 1920 to a bar of four quarters.
class PaletteProgram : public ProgramFixture {
protected:
    void PrepareProfile() override
    {
        m_arguments.push_back("/nologo");  // no splash window to take the first click
        CKivApp::SetEditorViewFactory(EDITOR_PIANO_ROLL, [] { return new CPianoSplitForm; });
        CKivApp::SetEditorViewFactory(EDITOR_SCORE, [] { return new CScoreSplitForm; });
        CKivApp::SetEditorViewFactory(EDITOR_EVENT_LIST, [] { return new CEventListView; });
        CMainFramePalette::Register();
    }
    // The factories are set through static functions and so outlive the fixture's program; each
    // one set in PrepareProfile is cleared here, after the base class has done its own teardown,
    // so that no later test inherits them.
    void TearDown() override
    {
        ProgramFixture::TearDown();
        CKivApp::SetEditorViewFactory(EDITOR_PIANO_ROLL, nullptr);
        CKivApp::SetEditorViewFactory(EDITOR_SCORE, nullptr);
        CKivApp::SetEditorViewFactory(EDITOR_EVENT_LIST, nullptr);
    }
    CPaletteSheet& Palette() { return *CPaletteSheet::GetPalette(); }
    // The command, then what it posted and laid out.
    void Command(UINT id)
    {
        Frame()->SendMessage(WM_COMMAND, id);
        QCoreApplication::processEvents();
    }
    // Searches the document's views on every call instead of keeping a pointer, so the result
    // follows an editor that is closed or replaced. It is null while no piano roll is open, and
    // Mouse, RollPoint and Notes use it unchecked: call OpenPianoRoll first.
    CPianoView* Roll()
    {
        for (CView* view : Doc()->GetViews())
            if (auto* roll = dynamic_cast<CPianoView*>(view))
                return roll;
        return nullptr;
    }
    void OpenPianoRoll()
    {
        Command(ID_VIEW_PIANO);
        QCoreApplication::processEvents();
        ASSERT_NE(Roll(), nullptr);
        ASSERT_EQ(Frame()->GetEditorKind(), EDITOR_PIANO_ROLL);
    }
    // Sends one left-button event to the roll at a client point. Qt wants the button that caused
    // the event and the buttons held after it: a press has left in both, a release has left only
    // as the cause, and a move has neither, so moves made here are hovering and not dragging.
    void Mouse(QEvent::Type type, CPoint p)
    {
        QWidget* client = Roll()->GetClientWidget();
        const QPoint at(p.x, p.y);
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent e(type, QPointF(at), QPointF(client->mapToGlobal(at)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      down && type != QEvent::MouseMove ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(), Qt::NoModifier);
        QApplication::sendEvent(client, &e);
    }
    // Takes x from the tick and y from the middle of the key's row, both in layout coordinates,
    // then converts to client coordinates, which is what Mouse expects. The result holds only for
    // the current layout and scroll position, so work it out after the window has settled.
    CPoint RollPoint(int tick, int key)
    {
        CRect row;
        Roll()->GetDrawer()->GetRowRect(key, row);
        return Roll()->LayoutToClient(CPoint(Roll()->TickToX(tick), (row.top + row.bottom) / 2));
    }
    // The notes of the piano roll's track as (tick, key, length).
    std::vector<std::tuple<int, int, int>> Notes()
    {
        std::vector<std::tuple<int, int, int>> notes;
        for (const auto& [start, part] : Roll()->GetTrack()->GetParts())
            for (const auto& [tick, event] : part->GetEvents())
                if (auto* note = dynamic_cast<CMidiEvent*>(event); note && note->GetKind() == MEK_NOTE)
                    notes.emplace_back(note->GetTick(), note->GetA(), note->GetLength());
        return notes;
    }
    // Clicks the middle of the button in the button's own coordinates. The id must belong to a
    // control on the given page, because the lookup result is used unchecked.
    void ClickButton(CDialog& page, UINT id)
    {
        CWnd* button = page.GetDlgItem(int(id));
        CRect r;
        button->GetClientRect(&r);
        Click(button, QPoint(r.Width() / 2, r.Height() / 2));
    }
};

// A first start (an empty profile) with a song from the command line: the toolbar shows the
// document's first tool, the pencil, and the first clicks on empty places of a maximised editor
// write with it, in the piano roll and in the score alike, before the palette was ever opened:
// the value its note page starts from, which it shows once opened.
class FreshProfileSong : public PaletteProgram {
protected:
    // The base class goes first, as its factories and palette are needed here too; the song's path
    // then follows its switch in the argument list.
    void PrepareProfile() override
    {
        PaletteProgram::PrepareProfile();
        m_arguments.push_back(kiv::test::TestDataPath("/midi/songs/Dixie04.mid").c_str());
    }
    // Asks the frame through the command update mechanism whether the tool's command is checked,
    // the same question a toolbar button asks, so no button has to be found or inspected.
    bool ToolShown(UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(Frame(), TRUE);
        return ui.m_nCheck == 1;
    }
    // The view lies somewhere inside a child frame, so the frame is found by widget ancestry.
    // Events are processed afterwards so that the new size is laid out before a test computes
    // click points from it.
    void Maximise(CWnd* view)
    {
        for (CChildFrame* frame : EditorFrames())
            if (frame->GetWidget()->isAncestorOf(view->GetWidget()))
                frame->GetSubWindow()->showMaximized();
        QCoreApplication::processEvents();
    }
    // Counts note events over all parts of the track, leaving other event kinds out. The id must
    // be that of an existing MIDI track, since the cast is not checked.
    int NotesOfTrack(int id)
    {
        int notes = 0;
        for (const auto& [start, part] : static_cast<CMidiTrack*>(Doc()->GetSong()->FindTrack(id))->GetParts())
            for (const auto& [tick, event] : part->GetEvents())
                if (auto* note = dynamic_cast<CMidiEvent*>(event); note && note->GetKind() == MEK_NOTE)
                    ++notes;
        return notes;
    }
};

TEST_F(FreshProfileSong, ThePencilShownWritesFromTheFirstClickInThePianoRoll)
{
    OpenPianoRoll();
    Maximise(Roll());
    ASSERT_TRUE(ToolShown(ID_EDIT_PENCIL));
    ASSERT_FALSE(ToolShown(ID_EDIT_ARROW));
    // The song already has notes of its own, so the test compares against this count: two clicks
    // must add exactly two.
    const std::size_t before = Notes().size();
    // Bar 1 of the first track is empty; two places in it, one after the other.
    for (auto [tick, key] : {std::pair{480, 40}, std::pair{960, 45}}) {
        SCOPED_TRACE(tick);
        // A little past the beat's line: the note starts on that beat.
        const CPoint at = RollPoint(tick, key) + CPoint(2, 0);
        // The hover move comes before the press, as with a real mouse, so the pencil has seen the
        // position before it is asked to write there.
        Mouse(QEvent::MouseMove, at);
        Mouse(QEvent::MouseButtonPress, at);
        Mouse(QEvent::MouseButtonRelease, at);
    }
    const auto notes = Notes();
    ASSERT_EQ(notes.size(), before + 2);
    for (auto [tick, key] : {std::pair{480, 40}, std::pair{960, 45}})
        EXPECT_NE(std::find(notes.begin(), notes.end(), std::tuple{tick, key, 480}), notes.end()) << tick;
    EXPECT_TRUE(ToolShown(ID_EDIT_PENCIL));
    Command(ID_VIEW_PALETTE);
    ASSERT_TRUE(Palette().IsShown());
    // The value buttons have consecutive ids from the whole note: +0 whole, +1 half, +2 quarter.
    // The quarter is 1920 / 4 = 480 ticks, the length both written notes had before this page was
    // opened.
    EXPECT_EQ(Palette().GetNotePage().GetCheckedValue(), UINT(CPaletteNotePage::IDC_WHOLE + 2));
    EXPECT_EQ(Palette().GetNotePage().GetLength(), 480);
}

TEST_F(FreshProfileSong, ThePencilShownWritesFromTheFirstClickInTheScore)
{
    auto* score = dynamic_cast<CNotationView*>(Frame()->FindEditorTimeView(EDITOR_SCORE));
    ASSERT_NE(score, nullptr) << "a first start opens the score";
    Maximise(score);
    ASSERT_TRUE(ToolShown(ID_EDIT_PENCIL));
    auto* staff = dynamic_cast<CStaveNotationTrack*>(score->GetRowSet()->GetNotationRows().front());
    ASSERT_NE(staff, nullptr);
    // The id is kept so that the notes can be counted in the track behind the clicked staff,
    // whichever track the first row shows.
    const int id = staff->GetMidiTrack()->GetId();
    const int before = NotesOfTrack(id);
    // The second beat of the first track's empty bar 1, on the staff's middle line.
    const CPoint at = CPoint(staff->TickToRowX(nullptr, 480), staff->GetStaffOrigin(0).y + 2 * staff->GetStaffLineHeight())
        - score->GetScrollPosition();
    QWidget* client = score->GetClientWidget();
    const QPoint point(at.x, at.y);
    // Two hover moves precede the click. Only the press reports the left button as held; on the
    // release it is already up, so it appears as the cause alone.
    for (QEvent::Type type : {QEvent::MouseMove, QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent e(type, QPointF(point), QPointF(client->mapToGlobal(point)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(client, &e);
    }
    EXPECT_EQ(NotesOfTrack(id), before + 1);
}

TEST_F(PaletteProgram, ThePencilOpensThePaletteAndWritesTheValueChosenThere)
{
    OpenPianoRoll();
    // A new document starts with the pencil, so the arrow is chosen first; the pencil command
    // below is then a real change of tool, and the palette is known to be hidden before it.
    Command(ID_EDIT_ARROW);
    ASSERT_FALSE(Palette().IsShown());
    Command(ID_EDIT_PENCIL);
    ASSERT_TRUE(Palette().IsShown()) << "the pencil opens the palette";
    EXPECT_EQ(Doc()->GetEditTool(), EDIT_TOOL_PENCIL);
    EXPECT_EQ(Palette().GetMode(), EDITOR_PIANO_ROLL);
    EXPECT_EQ(Palette().GetActiveIndex(), 0);
    // In the piano roll's mode only the note page, index 0, can be used; the chord page (1) and
    // the event page (2) have their tabs disabled.
    EXPECT_FALSE(Palette().GetTabs()->IsTabEnabled(1));
    EXPECT_FALSE(Palette().GetTabs()->IsTabEnabled(2));
    EXPECT_TRUE(Frame()->IsPaletteCreated());

    // Third after the whole note: 1920 / 8 = 240 ticks. It differs from the quarter the page
    // starts with, so the length found below can only come from this choice.
    ClickButton(Palette().GetNotePage(), CPaletteNotePage::IDC_WHOLE + 3);  // the eighth
    const std::size_t before = Notes().size();
    const CPoint at = RollPoint(960, 72);
    Mouse(QEvent::MouseMove, at);
    Mouse(QEvent::MouseButtonPress, at);
    Mouse(QEvent::MouseButtonRelease, at);
    const auto notes = Notes();
    ASSERT_EQ(notes.size(), before + 1);
    bool found = false;
    // The count alone would accept a note of the wrong value or place, so tick, key and length
    // must all match in one and the same note.
    for (const auto& [tick, key, length] : notes)
        found = found || (tick == 960 && key == 72 && length == 240);
    EXPECT_TRUE(found) << "an eighth note at 960, key 72";

    // The chord and event pages give the pencil nothing: the palette's event page is on show in
    // the event list's mode.
    Palette().SetMode(EDITOR_EVENT_LIST);
    EXPECT_EQ(Palette().GetInputItem(), nullptr);
}

// A song opened over the one shown keeps the tool and the palette the user had.
TEST_F(PaletteProgram, ASongOpenedWhileThePencilAndItsPaletteAreShownKeepsThem)
{
    OpenPianoRoll();
    Command(ID_EDIT_PENCIL);
    ASSERT_TRUE(Palette().IsShown());
    // The song is opened through the application while the palette is up. The tool is read from
    // Doc() again afterwards, so the check applies to the document as it stands once the new song
    // is in.
    ASSERT_NE(m_app->OpenDocumentFile(kiv::test::TestDataPath("/midi/songs/Dixie04.mid").c_str()), nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Palette().IsShown());
    EXPECT_EQ(Doc()->GetEditTool(), EDIT_TOOL_PENCIL);
}

TEST_F(PaletteProgram, ThePlayersNoticesDisableAndEnableThePalette)
{
    OpenPianoRoll();
    Command(ID_VIEW_PALETTE);
    ASSERT_TRUE(Palette().IsShown());
    // Notice 6 disables the note page and notice 2 enables it again. The order matters: the check
    // after 2 means something only because 6 has just been seen to disable the page.
    Frame()->SendMessage(WM_KIV_PLAYER_NOTIFY, 6, 0);
    EXPECT_FALSE(Palette().GetNotePage().IsWindowEnabled());
    Frame()->SendMessage(WM_KIV_PLAYER_NOTIFY, 2, 0);
    EXPECT_TRUE(Palette().GetNotePage().IsWindowEnabled());
}

TEST_F(PaletteProgram, ClosingThePaletteLeavesTheArrowTool)
{
    OpenPianoRoll();
    Command(ID_EDIT_PENCIL);
    ASSERT_TRUE(Palette().IsShown());
    // The view command toggles: with the palette shown it closes it, which is why the test first
    // asserts that it is shown. The palette object is still asked for its state after closing, so
    // GetPalette must go on returning one.
    Command(ID_VIEW_PALETTE);
    EXPECT_FALSE(Palette().IsShown());
    EXPECT_FALSE(Frame()->IsPaletteCreated());
    EXPECT_EQ(Doc()->GetEditTool(), EDIT_TOOL_ARROW);

    // The close box does the same.
    Command(ID_EDIT_PENCIL);
    ASSERT_TRUE(Palette().IsShown());
    Palette().SendMessage(WM_CLOSE);
    EXPECT_FALSE(Palette().IsShown());
    EXPECT_EQ(Doc()->GetEditTool(), EDIT_TOOL_ARROW);
}

TEST_F(PaletteProgram, AnotherEditorSwitchesThePalettesMode)
{
    OpenPianoRoll();
    Command(ID_VIEW_PALETTE);
    // The kind is set on the frame directly and no event list is opened, so this tests only the
    // link from the frame's editor kind to the palette's mode. The event page, index 2, comes
    // forward and the note tab is disabled; going back to the piano roll must undo both.
    Frame()->SetEditorKind(EDITOR_EVENT_LIST);
    EXPECT_EQ(Palette().GetActiveIndex(), 2);
    EXPECT_FALSE(Palette().GetTabs()->IsTabEnabled(0));
    Frame()->SetEditorKind(EDITOR_PIANO_ROLL);
    EXPECT_EQ(Palette().GetActiveIndex(), 0);
    EXPECT_TRUE(Palette().GetTabs()->IsTabEnabled(0));
}

TEST_F(PaletteProgram, AFunctionKeyInThePianoRollChoosesTheValue)
{
    OpenPianoRoll();
    Command(ID_EDIT_PENCIL);
    ASSERT_TRUE(Palette().IsShown());
    // The key goes to the roll and not to the palette, so the roll has to pass it on. F5 picks the
    // half note, one after the whole: 1920 / 2 = 960 ticks.
    PressKey(Roll(), {Qt::Key_F5});
    EXPECT_EQ(Palette().GetNotePage().GetCheckedValue(), UINT(CPaletteNotePage::IDC_WHOLE + 1));
    EXPECT_EQ(Palette().GetNotePage().GetLength(), 960);
}

TEST_F(PaletteProgram, InTheScoreTheChordPageSavesAndMovesOnTheScoresGrid)
{
    Command(ID_VIEW_SCORE);
    ASSERT_EQ(Frame()->GetEditorKind(), EDITOR_SCORE);
    Command(ID_VIEW_PALETTE);
    ASSERT_TRUE(Palette().IsShown());
    EXPECT_EQ(Palette().GetMode(), EDITOR_SCORE);
    // Page 1 is the chord page. Bringing it forward must also put the document on the arrow tool,
    // as the next check shows.
    Palette().SetActivePage(1);
    EXPECT_EQ(Doc()->GetEditTool(), EDIT_TOOL_ARROW) << "the chord page takes no pointer input";

    CKivSong* song = Doc()->GetSong();
    auto* track = dynamic_cast<CMidiTrack*>(song->FindTrack(0));
    ASSERT_NE(track, nullptr);
    song->SetActiveTrack(track);
    Doc()->OnGrid(ID_GRID_QUARTER);
    // The start of 100 lies off the quarter grid on purpose, so the rounding shows: 100 + 1920 =
    // 2020, and the next multiple of 480 is 2400. A start on the grid would give the same result
    // with or without rounding.
    song->SetPosition(0, 100);
    const int steps = Doc()->GetUndoStack()->GetCount();
    ClickButton(Palette().GetChordPage(), CPaletteChordInputPage::IDC_SAVE);
    EXPECT_EQ(song->GetPosition(0), 2400) << "a whole note from 100, raised to the next quarter";
    // However many notes the chord has, saving it must be a single undo step.
    EXPECT_EQ(Doc()->GetUndoStack()->GetCount(), steps + 1);
}

// The pencil's floating note in the score shows the tick it would take in the main frame's
// locator; once it goes, the locator shows the song's position again.
TEST_F(PaletteProgram, InTheScoreTheLocatorShowsTheFloatingNotesTick)
{
    Command(ID_VIEW_SCORE);
    Command(ID_EDIT_PENCIL);
    auto* score = dynamic_cast<CNotationView*>(Frame()->FindEditorTimeView(EDITOR_SCORE));
    ASSERT_NE(score, nullptr);
    auto* staff = dynamic_cast<CStaveNotationTrack*>(score->GetRowSet()->GetNotationRows().front());
    ASSERT_NE(staff, nullptr);
    // Tick 4840 lies in bar 3, which starts at 3840, and falls between quarter lines, so the
    // tracker has to choose a tick of its own. The test therefore reads back the chosen tick
    // instead of expecting 4840.
    const int pointed = 2 * 1920 + 1000;
    const CPoint at = CPoint(staff->TickToRowX(nullptr, pointed), staff->GetStaffOrigin(0).y + staff->GetStaffLineHeight() / 2)
        - score->GetScrollPosition();
    QWidget* client = score->GetClientWidget();
    for (int i = 0; i < 2; ++i) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at.x, at.y), QPointF(client->mapToGlobal(QPoint(at.x, at.y))),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(client, &move);
    }
    const CStaffInsertTracker& tracker = staff->GetTracker();
    // The symbol is read through the tracker on the next line, so the test must stop here if no
    // floating note is up.
    ASSERT_TRUE(tracker.IsShown());
    const int placed = tracker.GetSymbol()->GetTick();
    EXPECT_GE(placed, 2 * 1920) << "in bar 3";
    EXPECT_EQ(Frame()->m_pLocatorBar->GetPosition(), placed);
    score->SendMessage(WM_MOUSELEAVE);
    EXPECT_EQ(Frame()->m_pLocatorBar->GetPosition(), Doc()->GetSong()->GetPosition(CSong::POS_CURRENT));
    // Without this the previous check could pass by chance: had the song's position equalled the
    // floating note's tick, a locator that never changed back would look right.
    EXPECT_NE(Frame()->m_pLocatorBar->GetPosition(), placed);
}

TEST_F(PaletteProgram, InTheScoreACrescendoGoesToTheTrackOfTheCurrentRow)
{
    Command(ID_VIEW_SCORE);
    Command(ID_VIEW_PALETTE);
    ASSERT_TRUE(Palette().IsShown());
    auto* score = dynamic_cast<CKivMultiTrView*>(Frame()->FindEditorTimeView(EDITOR_SCORE));
    ASSERT_NE(score, nullptr);
    CKivSong* song = Doc()->GetSong();
    auto* track = dynamic_cast<CMidiTrack*>(song->FindTrack(2));
    ASSERT_NE(track, nullptr);
    // Track 2 is made current because it is not the first row's default; a crescendo written to a
    // fixed first track would leave the count below at zero.
    score->GetRowSet()->SetCurrentRowOfTrack(track);
    // The two positions mark out the whole second bar, from 1920 to 3839, its last tick. Both are
    // set before the palette is told, so it sees the finished span.
    song->SetPosition(1, 1920);
    song->SetPosition(2, 3839);
    Palette().OnSelectionChanged(song);
    // The answer is queued before the click, since the crescendo button opens a modal dialog and
    // the click does not return until that is closed. OK accepts the dialog's values as they
    // stand.
    CModalRunner::Get().QueueDialog([](CDialog& d) {
        d.SendMessage(WM_COMMAND, IDOK);
        return INT_PTR(IDOK);
    });
    ClickButton(Palette().GetNotePage(), CPaletteNotePage::IDC_CRESCENDO);
    int marked = 0;
    // Counts control changes that carry attributes, which sets the crescendo's events apart from
    // plain controllers in the track. A ramp needs more than one of them.
    for (const auto& [start, part] : track->GetParts())
        for (const auto& [tick, event] : part->GetEvents())
            if (auto* e = dynamic_cast<CMidiEvent*>(event); e && e->GetKind() == MEK_CONTROL_CHANGE && !e->GetAttributes().IsEmpty())
                ++marked;
    EXPECT_GT(marked, 1) << "the ramp in the row's track";
}

TEST_F(PaletteProgram, InTheEventListTheEventPageInsertsIntoTheListsTrack)
{
    using E = CPaletteEventInputPage;
    Command(ID_VIEW_EVENT_LIST);
    ASSERT_EQ(Frame()->GetEditorKind(), EDITOR_EVENT_LIST);
    CEventListView* list = nullptr;
    for (CView* view : Doc()->GetViews())
        if (auto* events = dynamic_cast<CEventListView*>(view))
            list = events;
    ASSERT_NE(list, nullptr);
    Command(ID_VIEW_PALETTE);
    ASSERT_TRUE(Palette().IsShown());
    ASSERT_EQ(Palette().GetActiveIndex(), 2);
    // Another track than the first is shown, so the insertion proves that the page follows the
    // list's track.
    list->ShowTrack(2);
    QCoreApplication::processEvents();  // the list tells the main window its track
    ASSERT_EQ(list->GetShownTrack()->GetId(), 2);
    CPaletteEventInputPage& page = Palette().GetEventPage();
    EXPECT_TRUE(page.GetDlgItem(E::IDC_INSERT)->IsWindowEnabled()) << "a MIDI track takes notes";
    // Only the measure is filled in; key 60 and length 480 checked below are what the page starts
    // with. Measures count from 1, so measure 3 begins after two bars, at 2 * 1920 = 3840.
    page.SetDlgItemText(E::IDC_MEASURE, "3");
    const int steps = Doc()->GetUndoStack()->GetCount();
    ClickButton(page, E::IDC_INSERT);
    EXPECT_EQ(Doc()->GetUndoStack()->GetCount(), steps + 1);
    bool found = false;
    // The track is taken from the list itself, already asserted to have id 2. The tick picks out
    // notes at the start of measure 3, and one of them must have both the expected key and length.
    for (const auto& [start, part] : static_cast<CMidiTrack*>(list->GetShownTrack())->GetParts())
        for (const auto& [tick, event] : part->GetEvents())
            if (auto* note = dynamic_cast<CMidiEvent*>(event); note && note->GetKind() == MEK_NOTE && note->GetTick() == 3840)
                found = found || (note->GetA() == 60 && note->GetLength() == 480);
    EXPECT_TRUE(found) << "a quarter note, key 60, at measure 3";
}

}  // namespace
}  // namespace kiv::test
