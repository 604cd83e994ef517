// The program's commands as a user reaches them, with a song open in the real main frame and the
// piano roll: every item of every menu, accelerator and toolbar, a chord copied and pasted at
// another bar, and Exit from the File menu.
#include "ProgramFixture.h"

#include "CArchive.h"
#include "CFile.h"
#include "CKivSong.h"
#include "CMenu.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CPianoForm.h"
#include "CPianoView.h"
#include "CCmdUI.h"
#include "CDialog.h"
#include "Desktop.h"
#include "EEditTool.h"
#include "EEditorKind.h"
#include "KivResourceIds.h"
#include "TestPaths.h"
#include "UiResources.h"
#include "WindowTestSupport.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <set>
#include <tuple>

namespace kiv::test {
namespace {

class ProgramCommands : public ProgramFixture {
protected:
    void SetUp() override
    {
        // The piano roll, as the program's start installs it.
        CKivApp::SetEditorViewFactory(EDITOR_PIANO_ROLL, [] { return new CPianoSplitForm; });
        kiv::SetOpenWithDesktopHook([](const CString&, const std::function<void(BOOL)>& answered) { answered(TRUE); });
        ProgramFixture::SetUp();
    }
    void TearDown() override
    {
        ProgramFixture::TearDown();
        kiv::SetOpenWithDesktopHook(nullptr);
        CKivApp::SetEditorViewFactory(EDITOR_PIANO_ROLL, nullptr);
    }
    // The last editor used was the piano roll, with the score open beside it.
    void PrepareProfile() override
    {
        CKivDocSettings record;
        record.scoreEditorOpen = 1;
        record.pianoRollEditorOpen = 1;
        record.activeEditorKind = EDITOR_PIANO_ROLL;
        WriteSettingsRecord(record);
    }
    CPianoView* Roll() const { return static_cast<CPianoView*>(Frame()->FindEditorTimeView(EDITOR_PIANO_ROLL)); }
    std::vector<BYTE> SongBytes() const
    {
        CMemFile file;
        CArchive ar(&file, CArchive::store);
        Doc()->Serialize(ar);
        ar.Close();
        return file.Detach();
    }
    // The client point of the roll at the tick, in the middle of the key's row.
    QPoint RollPoint(int tick, int key) const
    {
        const CRect r = Roll()->LayoutRectToClient(Roll()->GetNoteRect(tick, 1, key));
        return QPoint(r.left + 1, r.CenterPoint().y);
    }
    // (tick, key) of every note of the roll's track.
    std::set<std::pair<int, int>> RollNotes() const
    {
        std::set<std::pair<int, int>> notes;
        for (const auto& [start, part] : Roll()->GetTrack()->GetParts())
            for (const auto& [tick, event] : part->GetEvents())
                if (auto* note = dynamic_cast<CMidiEvent*>(event); note && note->GetKind() == MEK_NOTE)
                    notes.emplace(tick, note->GetA());
        return notes;
    }
};

// The table is made from the resources, so a command added to a menu later is tried as well.
std::vector<UINT> EveryCommand()
{
    std::vector<UINT> ids;
    auto add = [&](UINT id) {
        if (id != 0 && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    };
    for (UINT menu : {UINT(IDR_MAINFRAME), UINT(IDR_EDIT_CONTEXT_MENU), UINT(IDR_EVENT_EDITOR_MENU)}) {
        const std::span<const SMenuItem> items = kiv::FindMenu(menu);
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].text && (i + 1 == items.size() || items[i + 1].depth <= items[i].depth))
                add(items[i].id);
    }
    for (const ACCEL& accel : kiv::FindAccelerators(IDR_MAINFRAME))
        add(accel.cmd);
    for (UINT bar : {UINT(IDR_FILE_TOOLBAR), UINT(IDR_EDITOR_TOOLBAR), UINT(IDR_MODE_TOOLBAR), UINT(IDR_PLAYER_TOOLBAR)})
        if (const SToolBarResource* toolbar = kiv::FindToolBar(bar))
            for (UINT id : toolbar->commands)
                add(id);
    return ids;
}

// Every command returns (printing once sent itself round without end); one its update greys
// leaves the song as it was. Exit goes last: it ends the program.
TEST_F(ProgramCommands, EveryCommandReturnsAndAGreyedOneLeavesTheSongAlone)
{
    ASSERT_NE(m_app->OpenDocumentFile(kiv::test::TestDataPath("/midi/songs/MIDI_sample-480.mid").c_str()), nullptr);
    ASSERT_NE(Roll(), nullptr);
    std::vector<UINT> commands = EveryCommand();
    ASSERT_GT(commands.size(), 60u);
    std::stable_partition(commands.begin(), commands.end(), [](UINT id) { return id != ID_APP_EXIT; });
    ASSERT_EQ(commands.back(), UINT(ID_APP_EXIT));
    int greyed = 0;
    for (UINT id : commands) {
        SCOPED_TRACE(id);
        ASSERT_NE(Frame(), nullptr);
        CCmdUI state;
        state.m_nID = id;
        state.DoUpdate(Frame(), TRUE);
        CKivDoc* doc = Doc();
        const std::vector<BYTE> before = doc ? SongBytes() : std::vector<BYTE>();
        Frame()->SendMessage(WM_COMMAND, id);
        QCoreApplication::processEvents();
        if (!state.m_bEnabled) {
            ++greyed;
            ASSERT_EQ(Doc(), doc);
            if (doc) {
                EXPECT_TRUE(SongBytes() == before);
            }
        }
    }
    EXPECT_GT(greyed, 0);
    // The dialogs and the save offer the commands opened were answered "cancel".
    CModalRunner::Get().Reset();
}

// The paste aims at the key the roll's caret is on: the key row the band started on, then the
// row clicked at the other bar.
TEST_F(ProgramCommands, AChordCopiedInThePianoRollIsPastedOnItsKeysAtAnotherBar)
{
    CPianoView* roll = Roll();
    ASSERT_NE(roll, nullptr);
    ASSERT_EQ(Frame()->GetEditorKind(), EDITOR_PIANO_ROLL);
    Click(roll, RollPoint(0, 40));  // the first click activates the roll
    Doc()->SetEditTool(ID_EDIT_PENCIL);
    for (int key : {61, 63, 65}) {
        SendMouse(roll, QEvent::MouseMove, Qt::NoButton, RollPoint(480, key));  // the ghost note
        Click(roll, RollPoint(480, key));
    }
    ASSERT_EQ(RollNotes(), (std::set<std::pair<int, int>>{{480, 61}, {480, 63}, {480, 65}}));
    // A band from the top note's row over the chord selects it; it is copied.
    Doc()->SetEditTool(ID_EDIT_ARROW);
    SendMouse(roll, QEvent::MouseButtonPress, Qt::LeftButton, RollPoint(120, 65));
    SendMouse(roll, QEvent::MouseMove, Qt::LeftButton, RollPoint(900, 61) + QPoint(0, 3));
    SendMouse(roll, QEvent::MouseButtonRelease, Qt::LeftButton, RollPoint(900, 61) + QPoint(0, 3));
    EXPECT_EQ(Frame()->GetPianoCaretKey(), 65);
    Frame()->SendMessage(WM_COMMAND, ID_EDIT_COPY);
    // A click in the next bar on that row, and the paste.
    Click(roll, RollPoint(1920 + 480, 65));
    EXPECT_EQ(Frame()->GetPianoCaretKey(), roll->GetCurrentKey());
    EXPECT_EQ(Doc()->GetSong()->GetPosition(CSong::POS_CURRENT), 1920 + 480);
    Frame()->SendMessage(WM_COMMAND, ID_EDIT_PASTE);
    // The copy keeps the chord's place after the band's start; in the second bar, on its keys.
    std::set<int> pastedKeys, pastedTicks;
    for (const auto& [tick, key] : RollNotes())
        if (tick >= 1920) {
            pastedKeys.insert(key);
            pastedTicks.insert(tick);
        }
    EXPECT_EQ(pastedKeys, (std::set<int>{61, 63, 65}));
    ASSERT_EQ(pastedTicks.size(), 1u);
    EXPECT_LT(*pastedTicks.begin(), 2 * 1920);
    EXPECT_EQ(RollNotes().size(), 6u);
    // The roll gone, the frame knows no caret key.
    Frame()->SendMessage(WM_COMMAND, ID_VIEW_PIANO);
    EXPECT_EQ(Frame()->FindEditorTimeView(EDITOR_PIANO_ROLL), nullptr);
    EXPECT_EQ(Frame()->GetPianoCaretKey(), -1);
}

// What the song hands the piano roll through the main frame reaches the roll: its colour command
// opens the roll's dialog, a located position moves its caret, and the editors open are told
// to the settings when the song closes.
TEST_F(ProgramCommands, TheSongsRequestsReachThePianoRollThroughTheMainFrame)
{
    CPianoView* roll = Roll();
    ASSERT_NE(roll, nullptr);
    Click(roll, RollPoint(0, 40));  // the roll is the active view
    bool colours = false;
    CModalRunner::Get().QueueDialog([&](CDialog& dialog) {
        colours = dialog.GetWindowText() == CString("音符栏颜色设置");
        return INT_PTR(IDCANCEL);
    });
    Frame()->SendMessage(WM_COMMAND, ID_NOTE_BAR_COLOR);
    EXPECT_TRUE(colours);
    Doc()->LocateTo(3 * 1920);
    EXPECT_EQ(roll->GetCaretTick(), 3 * 1920);
    EXPECT_TRUE(Frame()->HasEditorView(EDITOR_PIANO_ROLL));
    Doc()->SaveSettings();
    EXPECT_EQ(g_kivDocSettings.pianoRollEditorOpen, 1);
    EXPECT_EQ(g_kivDocSettings.scoreEditorOpen, 1);
    EXPECT_EQ(g_kivDocSettings.eventListEditorOpen, 0);
}

// File → 退出 chosen in the menu ends the program as the window's close button does: a changed
// song is offered for saving first, and Cancel keeps everything.
TEST_F(ProgramCommands, ExitFromTheFileMenuClosesTheProgramAfterTheSaveOffer)
{
    Doc()->SetModifiedFlag(TRUE);
    QAction* exit = nullptr;
    QMenu* file = nullptr;
    for (QAction* action : Frame()->GetMainWindow()->menuBar()->actions())
        if (action->menu())
            for (QAction* item : action->menu()->actions())
                if (item->data().toUInt() == ID_APP_EXIT) {
                    exit = item;
                    file = action->menu();
                }
    ASSERT_NE(exit, nullptr);
    Frame()->UpdateMenu(*CMenu::Wrap(file));  // as the menu does when it opens
    ASSERT_TRUE(exit->isEnabled());

    CModalRunner::Get().QueueMessageBoxAnswer(IDCANCEL);
    exit->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(CModalRunner::Get().MessageBoxesShown().size(), 1u);
    EXPECT_EQ(CModalRunner::Get().MessageBoxesShown()[0].text, CString("还有未被保存的数据。要保存吗?"));
    ASSERT_NE(Frame(), nullptr);

    CModalRunner::Get().QueueMessageBoxAnswer(IDNO);
    exit->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_app->m_pMainWnd, nullptr);
    EXPECT_EQ(CModalRunner::Get().MessageBoxesShown().size(), 2u);
}

}  // namespace
}  // namespace kiv::test
