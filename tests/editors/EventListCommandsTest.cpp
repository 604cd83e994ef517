// The event list's commands and its life beside the rest of the program: cut, copy, paste,
// repeat, insert and delete at a position chosen in the position dialog, the range a drag over
// rows sets, the note a click sounds, the player's notices, the red line under the focus row, the
// blink of an animated edit, and the commands' states.
#include "CRecordablePlayer.h"
#include "EPlayerNotify.h"
#include "EventListFixture.h"
#include "MidiMessages.h"
#include "KivResourceIds.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace kiv::test {
namespace {

// One 4/4 measure in ticks, four quarters of 480. Measures shown in the list count from 1, so
// measure n starts at (n - 1) * kBar: measure 3 at 3840.
constexpr int kBar = 1920;

// Each test starts with the list open on track 0, the four notes of Layout as its rows, and
// nothing on the clipboard. The row numbers and ticks the tests expect all come from that layout,
// so changing a note there changes the expectations below.
class EventListCommands : public EventListFixture {
protected:
    void SetUp() override
    {
        EventListFixture::SetUp();
        m_track = Track(0);
        Layout();
        OpenList();
        // The clipboard is shared by the whole process: events copied by an earlier test would
        // leave insert enabled where the copy test expects it disabled.
        kiv::EmptyClipboard();
    }
    // Rows 1 to 4: notes 60, 62 and 64 a quarter apart from the start, 65 in bar 2.
    void Layout()
    {
        EmptyTrack(m_track);
        Add(m_track, 0, MEK_NOTE, 60, 100, 480);
        Add(m_track, 480, MEK_NOTE, 62, 100, 480);
        Add(m_track, 960, MEK_NOTE, 64, 100, 480);
        Add(m_track, kBar, MEK_NOTE, 65, 100, 480);
        Refresh();
        // Leaves the undo history empty, so that an undo in a test reaches only the test's own
        // commands.
        m_doc->GetUndoStack()->Clear();
    }
    // The notes of the track as tick:key, in the order of the rows.
    std::vector<std::string> Notes()
    {
        std::vector<std::string> notes;
        for (int i = 0; i < m_view->GetEventRowCount(); ++i) {
            // GetRowEvent counts events from 0 while the grid counts rows from 1 below its header,
            // so grid row 3 is event 2 here. The cast is unchecked: this helper holds only while
            // every listed row is a MIDI event.
            const auto* e = static_cast<const CMidiEvent*>(m_view->GetRowEvent(i));
            notes.push_back(std::to_string(e->GetTick()) + ":" + std::to_string(e->GetA()));
        }
        return notes;
    }
    // The note messages the capture port received since the last call.
    static Messages NoteMessages()
    {
        Messages notes;
        // Keeps three-byte messages with status 0x8n or 0x9n on any channel. Other messages taken
        // from the port in the same call are dropped, so they can't be looked at afterwards.
        for (Bytes& m : Captured())
            if (m.size() == 3 && ((m[0] & 0xF0) == 0x90 || (m[0] & 0xF0) == 0x80))
                notes.push_back(std::move(m));
        return notes;
    }
    CMidiTrack* m_track = nullptr;
};

TEST_F(EventListCommands, ThreeRowsSetTheLoopRangeOverTheirEvents)
{
    DragRows(1, 3);
    EXPECT_EQ(Grid()->GetSelectionBounds(), SCellRange(1, 0, 3, 6));
    EXPECT_EQ(Song().GetPosition(CSong::POS_CURRENT), 0);
    EXPECT_EQ(Song().GetPosition(CSong::POS_RANGE_START), 0);
    // The range's end is inclusive: the note at 960 lasts 480 ticks, so its last tick is 1439, not
    // 1440.
    EXPECT_EQ(Song().GetPosition(CSong::POS_RANGE_END), 960 + 479);
    // The range selects its events in the song; a single click selects none.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(m_view->GetRowEvent(i)->IsSelected()) << i;
    EXPECT_FALSE(m_view->GetRowEvent(3)->IsSelected());
    ClickCell(4, 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(m_view->GetRowEvent(i)->IsSelected()) << i;
    EXPECT_EQ(Song().GetPosition(CSong::POS_CURRENT), kBar) << "a click locates";
}

TEST_F(EventListCommands, ThePaletteHearsTheRangeTheRowsSet)
{
    m_frame.paletteCreated = true;
    // Forgets what opening the list may have recorded, so that the last entry can only come from
    // the drag.
    m_frame.paletteSelections.clear();
    DragRows(2, 3);
    ASSERT_FALSE(m_frame.paletteSelections.empty());
    EXPECT_EQ(m_frame.paletteSelections.back(), &Song());
    m_frame.paletteCreated = false;
    m_frame.paletteSelections.clear();
    DragRows(1, 2);
    EXPECT_TRUE(m_frame.paletteSelections.empty()) << "no palette, no notice";
}

TEST_F(EventListCommands, CopyAndPasteAtThePositionChosenFromTheEndRow)
{
    DragRows(1, 2);
    EXPECT_FALSE(State(ID_EDIT_INSERT).m_bEnabled) << "nothing to insert yet";
    Command(ID_EDIT_COPY);
    EXPECT_TRUE(State(ID_EDIT_INSERT).m_bEnabled);
    EXPECT_TRUE(State(ID_EDIT_REPEAT).m_bEnabled);
    ClickCell(LastRow(), 0);
    PositionShown shown;
    // The answer must be queued before the command, because the dialog runs inside it. The fields
    // are accept, measure, beat and tick: measure 3, beat 1 is tick 3840, so the notes copied from
    // 0 and 480 land on 3840 and 4320.
    QueuePosition({true, 3, 1, 0}, &shown);
    ExpectOneStep([&] { Command(ID_EDIT_PASTE); }, "paste in bar 3");
    EXPECT_EQ(shown.mode, CDlgEventPaste::MODE_PASTE);
    EXPECT_FALSE(shown.measureOnly);
    // The end row has no event of its own, and the dialog offers the song's start instead of the
    // end row's time.
    EXPECT_EQ(std::make_tuple(shown.measure, shown.beat, shown.tick), std::make_tuple(1, 1, 0));
    EXPECT_TRUE(shown.keysOff) << "no transport keys behind the dialog";
    EXPECT_EQ(Notes(), (std::vector<std::string>{"0:60", "480:62", "960:64", "1920:65", "3840:60", "4320:62"}));
    // Cancelled: nothing happens.
    const std::vector<BYTE> before = SongBytes();
    QueuePosition({false});
    Command(ID_EDIT_PASTE);
    EXPECT_EQ(SongBytes(), before);
}

TEST_F(EventListCommands, TheFocusRowGivesThePositionOffered)
{
    DragRows(2, 3);
    Command(ID_EDIT_COPY);
    ClickCell(4, 1);
    PositionShown shown;
    // Measure 4, beat 2 is 3 * 1920 + 480 = 6240. The first copied note, from 480, goes there, and
    // the one from 960 keeps its distance of 480 and lands on 6720.
    QueuePosition({true, 4, 2, 0}, &shown);
    ExpectOneStep([&] { Command(ID_EDIT_REPEAT); }, "repeat");
    EXPECT_EQ(shown.mode, CDlgEventPaste::MODE_REPEAT);
    EXPECT_EQ(std::make_tuple(shown.measure, shown.beat, shown.tick), std::make_tuple(2, 1, 0));
    EXPECT_EQ(Notes(), (std::vector<std::string>{"0:60", "480:62", "960:64", "1920:65", "6240:62", "6720:64"}));
}

TEST_F(EventListCommands, InsertReplacesWhatLiesUnderExactlyTheSpanItCovers)
{
    // In bar 3: a note under the span and one just after it.
    Add(m_track, 2 * kBar + 100, MEK_NOTE, 67, 100, 120);
    // The copied range 0 to 959 inserted at 3840 covers 3840 to 4799. The note at 3940 lies inside
    // and is replaced; this one starts at 4800, the first tick after the span, and must survive.
    Add(m_track, 2 * kBar + 960, MEK_NOTE, 67, 100, 120);
    Refresh();
    m_doc->GetUndoStack()->Clear();
    DragRows(1, 2);  // 0 to 959
    Command(ID_EDIT_COPY);
    ClickCell(LastRow(), 0);
    PositionShown shown;
    QueuePosition({true, 3, 1, 0}, &shown);
    ExpectOneStep([&] { Command(ID_EDIT_INSERT); }, "insert in bar 3");
    EXPECT_EQ(shown.mode, CDlgEventPaste::MODE_INSERT);
    EXPECT_EQ(Notes(), (std::vector<std::string>{"0:60", "480:62", "960:64", "1920:65", "3840:60", "4320:62", "4800:67"}));
}

TEST_F(EventListCommands, DeleteAndCutTakeTheSelectedRowsAsOneStep)
{
    DragRows(2, 3);
    ExpectOneStep([&] { Command(ID_EDIT_DELETE); }, "delete");
    EXPECT_EQ(Notes(), (std::vector<std::string>{"0:60", "1920:65"}));
    // Brings back all four rows, so the cut starts from the same layout as the delete did.
    m_doc->OnEditUndo();
    DragRows(1, 2);
    ExpectOneStep([&] { Command(ID_EDIT_CUT); }, "cut");
    EXPECT_EQ(Notes(), (std::vector<std::string>{"960:64", "1920:65"}));
    EXPECT_TRUE(m_doc->CanPaste()) << "the cut rows are on the clipboard";
}

TEST_F(EventListCommands, DuringAnInPlaceEditTheClipboardCommandsWorkOnTheEditorsText)
{
    // The first click gives the cell the focus; the second one, on its text, opens the editor.
    ClickCell(2, 5);
    const QPoint p = TextPoint(2, 5);
    Press(p);
    Release(p);
    CInPlaceEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    // Selects the whole text, since copy and cut in an editor take only what is selected.
    editor->SetSel(0, -1);
    const std::vector<BYTE> before = SongBytes();
    Command(ID_EDIT_COPY);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "100");
    Command(ID_EDIT_CUT);
    EXPECT_EQ(editor->GetWindowText(), "");
    Command(ID_EDIT_PASTE);
    EXPECT_EQ(editor->GetWindowText(), "100");
    // No answer is queued for a position dialog, so if insert or repeat opened one it would be
    // counted as unexpected below.
    Command(ID_EDIT_INSERT);
    Command(ID_EDIT_REPEAT);
    EXPECT_EQ(SongBytes(), before) << "nothing of the song changes meanwhile";
    EXPECT_EQ(CModalRunner::Get().UnexpectedCount(), 0) << "no position dialog";
}

TEST_F(EventListCommands, AClickSoundsItsNoteUntilTheButtonGoesUpWhereverThatIs)
{
    // Takes away the messages left from the setup, so the next call returns only what the press
    // sent.
    NoteMessages();
    Press(CellPoint(2, 1));
    EXPECT_EQ(NoteMessages(), (Messages{{0x90, 62, 100}}));
    // The button goes up over another row than the one pressed, yet the note ended must be 62. Its
    // end is a note on with velocity 0.
    Release(CellPoint(LastRow(), 1));
    EXPECT_EQ(NoteMessages(), (Messages{{0x90, 62, 0}}));
    // The view's end silences a note still sounding.
    Press(CellPoint(3, 1));
    EXPECT_EQ(NoteMessages(), (Messages{{0x90, 64, 100}}));
    EXPECT_TRUE(m_view->IsAuditioning());
    m_window->DestroyWindow();
    m_window = nullptr;
    EXPECT_EQ(NoteMessages(), (Messages{{0x90, 64, 0}}));
}

TEST_F(EventListCommands, PlayerNoticesDisableTheListAndItFollowsThePosition)
{
    ClickCell(1, 1);
    m_view->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_STARTED, 0);
    EXPECT_FALSE(Grid()->IsWindowEnabled());
    EXPECT_FALSE(Grid()->IsEditable());
    // Tick 1000 falls between the events at 960 and 1920, so the focus belongs on row 3.
    m_view->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_POSITION, 1000);
    EXPECT_EQ(Grid()->GetFocusCell().row, 3) << "the last event at or before the position";
    m_view->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_POSITION, kBar);
    EXPECT_EQ(Grid()->GetFocusCell().row, 4);
    EXPECT_EQ(Grid()->GetSelectionBounds().minRow, 4);
    m_view->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_POSITION, Song().GetSongEnd() + 10);
    EXPECT_EQ(Grid()->GetFocusCell().row, 4) << "past the end: the last event row";
    // The focus is still on row 4 and the notice below carries 0, which would mean row 1. Only the
    // song's own position, 480, leads to row 2.
    Song().SetPosition(CSong::POS_CURRENT, 480);
    m_view->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_STOPPED, 0);
    EXPECT_TRUE(Grid()->IsWindowEnabled());
    EXPECT_TRUE(Grid()->IsEditable());
    EXPECT_EQ(Grid()->GetFocusCell().row, 2) << "the stop follows the song's position";
    m_view->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_RECORD_STARTED, 0);
    EXPECT_FALSE(Grid()->IsWindowEnabled());
    m_view->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_RECORD_ENDED, 0);
    EXPECT_TRUE(Grid()->IsWindowEnabled());
    // A locate notice is followed only while it names the song's position.
    m_view->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_LOCATED_PLAY, 0);
    // The notice named 0 while the song stands at 480, so the focus stays where it was instead of
    // going to row 1.
    EXPECT_EQ(Grid()->GetFocusCell().row, 2);
}

TEST_F(EventListCommands, TheFocusRowIsUnderlinedInRed)
{
    auto lineColour = [&](int row) {
        CRect r;
        EXPECT_TRUE(Grid()->GetCellRect(row, 3, &r));
        Grid()->UpdateWindow();
        // A rectangle's bottom lies just outside it, so this reads the grid line below the cell,
        // not the cell itself. Pending painting is done first, or the pixel would be an old one.
        return ClientPixel(Grid(), (r.left + r.right) / 2, r.bottom);
    };
    ClickCell(2, 1);
    EXPECT_EQ(lineColour(2), ToRgb(RGB(255, 0, 0)));
    EXPECT_EQ(lineColour(1), ToRgb(Grid()->GetGridLineColour()));
    ClickCell(3, 1);
    EXPECT_EQ(lineColour(3), ToRgb(RGB(255, 0, 0)));
    EXPECT_EQ(lineColour(2), ToRgb(Grid()->GetGridLineColour()));
    // Only horizontal lines show the focus.
    Grid()->SetGridLines(2);
    EXPECT_NE(lineColour(3), ToRgb(RGB(255, 0, 0)));
}

TEST_F(EventListCommands, ABlinkInvertsTheRowsOfItsEvents)
{
    // Keeps the focus and the selection on row 1, away from row 3 whose colour is compared.
    ClickCell(1, 1);
    CRect r;
    ASSERT_TRUE(Grid()->GetCellRect(3, 4, &r));
    const QPoint inside((r.left + r.right) / 2, r.top + 3);
    Grid()->UpdateWindow();
    const QRgb plain = ClientPixel(Grid(), inside.x(), inside.y());
    CEventList blinking(true);
    // Event 2 is grid row 3, the row sampled above.
    blinking.Add(m_view->GetRowEvent(2));
    CUpdateHintEventList hint(&blinking);
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_BLINK), &hint);
    // Each notice inverts the row once more, so the second one restores it. The mask drops the
    // alpha bits that the complement touches: 0xFFFFFF becomes 0x000000.
    EXPECT_EQ(ClientPixel(Grid(), inside.x(), inside.y()), QRgb(~plain & 0xFFFFFF));
    m_doc->UpdateViews(nullptr, MakeHint(KIVHINT_BLINK), &hint);
    EXPECT_EQ(ClientPixel(Grid(), inside.x(), inside.y()), plain);
}

TEST_F(EventListCommands, TheEditCommandsFollowTheSelectionTheToolAndThePlayer)
{
    EXPECT_TRUE(State(ID_EDIT_COPY).m_bEnabled) << "the list opens with its first row selected";
    Grid()->ClearSelection();
    EXPECT_FALSE(State(ID_EDIT_COPY).m_bEnabled);
    EXPECT_FALSE(State(ID_EDIT_DELETE).m_bEnabled);
    DragRows(1, 2);
    EXPECT_TRUE(State(ID_EDIT_COPY).m_bEnabled);
    EXPECT_TRUE(State(ID_EDIT_CUT).m_bEnabled);
    EXPECT_TRUE(State(ID_EDIT_DELETE).m_bEnabled);
    // The list has no bar or track unit to select by, so these stay disabled even with rows
    // selected.
    EXPECT_FALSE(State(ID_EDIT_BAR_UNIT).m_bEnabled);
    EXPECT_FALSE(State(ID_EDIT_TRACK_UNIT).m_bEnabled);
    EXPECT_TRUE(State(ID_EDIT_ARROW).m_bEnabled);
    ASSERT_TRUE(StartPlaying());
    ASSERT_TRUE(m_doc->IsPlayerBusy());
    // The rows dragged above are still selected, so it is the busy player that disables the
    // command.
    EXPECT_FALSE(State(ID_EDIT_COPY).m_bEnabled);
    EXPECT_FALSE(State(ID_EDIT_ARROW).m_bEnabled);
    m_doc->GetPlayer()->Stop();
}

}  // namespace
}  // namespace kiv::test
