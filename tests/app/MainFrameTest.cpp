// The main frame on a document of its own: its bars, the editor kind, the blink timer of edit
// requests, the locator following the player, the grid bar, and the commit of a recorded take.
#include "CChildFrame.h"
#include "CCmdUI.h"
#include "CDocTemplate.h"
#include "CDlgGuitar.h"
#include "CDlgKeyboard.h"
#include "CDlgMidiPort.h"
#include "CDlgMixer.h"
#include "CDlgNoteProperty.h"
#include "CEditRequest.h"
#include "CKivDoc.h"
#include "CKivDocDialogs.h"
#include "CKivDocSettings.h"
#include "CKivCmdStack.h"
#include "CKivSong.h"
#include "CKivView.h"
#include "CMainFrame.h"
#include "CEdit.h"
#include "CTrackTreeCtrl.h"
#include "CMenu.h"
#include "CMidiDeviceDX.h"
#include "CPortEntry.h"
#include "CRecordablePlayer.h"
#include "CMemArchive.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CModalRunner.h"
#include "CPart.h"
#include "CStUndoRegister.h"
#include "CStringTable.h"
#include "CView.h"
#include "CWinApp.h"
#include "CArchive.h"
#include "CFile.h"
#include "EEditTool.h"
#include "EEditorKind.h"
#include "EKivHint.h"
#include "EPlayerNotify.h"
#include "EventUtils.h"
#include "KivResourceIds.h"
#include "MidiMessages.h"
#include "PortTableFixture.h"
#include "SongGlobals.h"
#include "ToolWindows.h"
#include "UiSeams.h"
#include "UiTestApp.h"
#include "WindowTestSupport.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QToolBar>
#include <QDockWidget>
#include <QApplication>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace kiv::test {
namespace {

// An editor's view that remembers being told to clear its selection.
class ProbeEditorView : public CView {
public:
    // The handler is registered on the instance, so the frame's message reaches OnClear in
    // whichever editor frame holds the view.
    ProbeEditorView() { HandleMessage(WM_KIV_CLEAR_SELECTION, &ProbeEditorView::OnClear); }
    void OnDraw(CDC*) override {}
    LRESULT OnClear(WPARAM, LPARAM)
    {
        ++m_cleared;
        return 0;
    }
    // A count rather than a flag: a frame that sent the message twice for one change of editor
    // would fail the checks for exactly 0 or 1.
    int m_cleared = 0;
};

// A time-axis view in the score editor's place, as the score view will be one.
class ScoreTimeView : public CKivView {
public:
    // Counts the call and then lets the base class do its work, since the same test also reads the
    // state of the horizontal scroll bar afterwards.
    void UpdateBars() override
    {
        ++m_barUpdates;
        CKivView::UpdateBars();
    }
    int m_barUpdates = 0;
};

// The grid commands the grid bar sends to the main window.
class GridFrame : public CMainFrame {
public:
    // Both ranges end in one handler that only notes the id. An id outside them would not reach
    // the vector, and the grid bar's test would miss it.
    GridFrame()
    {
        HandleCommandRange(ID_GRID_SHOW, ID_GRID_OFF, &GridFrame::OnGrid);
        HandleCommandRange(ID_GRID_TRIPLET_QUARTER, ID_GRID_TRIPLET_SIXTEENTH, &GridFrame::OnGrid);
    }
    void OnGrid(UINT id) { gridCommands.push_back(id); }
    // Kept in the order of arrival, because the grid bar's test compares the whole sequence, off
    // before sixteenth.
    std::vector<UINT> gridCommands;
};

// The part of a note event that the tests compare. Velocity and channel are left out, so a
// difference in those shows only in the comparison of the song's bytes.
struct Note {
    int tick;
    int key;
    int length;
    bool tied;
    bool operator==(const Note&) const = default;
};
// GoogleTest finds this through the namespace of Note and prints a failed comparison as {480, 60,
// 480}; without it the failure would show raw bytes.
std::ostream& operator<<(std::ostream& out, const Note& n)
{
    return out << "{" << n.tick << ", " << n.key << ", " << n.length << (n.tied ? ", tied}" : "}");
}

// Builds an application, a main frame and one document for each test. The document is not opened
// through a template: the fixture owns it, and editor frames exist only once a test calls
// CreateEditorFrame.
class MainFrame : public PortTableFixture {
protected:
    void SetUp() override
    {
        UiApp();
        PortTableFixture::SetUp();
        // The song globals, the event serial counter and the document settings are shared by the
        // whole process, so they are put back here to keep a test's result independent of the
        // tests that ran before it.
        RestoreSongGlobals();
        CMusicEvent::s_nNextSerial = 1;
        g_kivDocSettings = {};
        // Drops what an earlier test queued or showed; tests compare the number of message boxes
        // shown with fixed values, counted from here.
        CModalRunner::Get().Reset();
        // mkdtemp writes the folder's final name over the six X, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/kiv-mainframe-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        CMemArchive::SetTempRoot(m_dir.c_str());
        m_app = std::make_unique<CWinApp>("KivMainFrameTest");
        m_app->SetRegistryKey("Vantomar");
        // Cleared before the frame and the document are made, so that bar positions and settings
        // saved by an earlier run cannot change what the tests see.
        for (const char* section : {"KivDoc", "KIVSUITE_TOOLBAR-Summary", "Frame:Score", "Frame:Piano"})
            m_app->DeleteProfileSection(section);
        // The view function runs when an editor frame is created, not here, so a test can still
        // set m_bScoreTimeView after SetUp, as long as it does so before CreateEditorFrame.
        m_app->AddDocTemplate(new CMultiDocTemplate(IDR_SCORE_TEMPLATE, nullptr, [] { return new CChildFrameScore; },
                                                    [this]() -> CView* {
                                                        if (m_bScoreTimeView)
                                                            return new ScoreTimeView;
                                                        return new ProbeEditorView;
                                                    }));
        m_app->AddDocTemplate(new CMultiDocTemplate(IDR_PIANO_TEMPLATE, nullptr, [] { return new CChildFramePiano; },
                                                    [] { return new ProbeEditorView; }));
        m_frame = new GridFrame;
        ASSERT_TRUE(m_frame->LoadFrame(IDR_MAINFRAME));
        // TearDown looks at this pointer to decide whether there is still a main window to
        // destroy.
        m_app->m_pMainWnd = m_frame;
        m_frame->MoveWindow(0, 0, 1200, 700);
        m_frame->ShowWindow(SW_SHOW);
        m_doc = std::make_unique<CKivDoc>(*m_frame);
        // A document that deletes itself when its last view closes would leave m_doc pointing at
        // freed memory: TearDown closes the views first and resets the pointer after them.
        m_doc->m_bAutoDelete = FALSE;
        ASSERT_TRUE(m_doc->OnNewDocument());
        QCoreApplication::processEvents();
    }
    // Takes things down from the inside out: editor frames, document, input device, main frame,
    // application. The views use the document and the document holds a reference to the frame, so
    // neither may go before what depends on it.
    void TearDown() override
    {
        // Walks a copy of the list, because destroying a frame takes its view out of the
        // document's own list during the loop.
        for (CView* view : std::vector<CView*>(m_doc->GetViews()))
            if (CFrameWnd* frame = view->GetParentFrame())
                frame->DestroyWindow();
        m_doc.reset();
        // The player's thread let the input device go with the player.
        if (m_pInput) {
            // The port entry was given a plain pointer and outlives the device, so it is cleared
            // before the device is freed.
            GetPortEntry(2)->SetDevice(nullptr);
            m_pInput.reset();
        }
        if (m_app->m_pMainWnd)
            m_frame->DestroyWindow();
        QCoreApplication::processEvents();
        m_app.reset();
        // Comes before the folder is deleted and the root reset, so that removals still waiting
        // work on files that are there.
        FlushSnapshotRemovals();
        CMemArchive::SetTempRoot(nullptr);
        std::filesystem::remove_all(m_dir);
        RestoreSongGlobals();
        g_kivDocSettings = {};
        PortTableFixture::TearDown();
        // Every test is held to this: it has to queue an answer or a callback for each box, dialog
        // or menu it brings up.
        EXPECT_EQ(CModalRunner::Get().UnexpectedCount(), 0);
    }

    CKivSong& Song() { return *m_doc->GetSong(); }
    // The id must belong to a MIDI track, since the result of the cast is used unchecked. Ids
    // count from 0, so id 0 is the track the list shows as "Tr 1".
    CMidiTrack& Track(int id) { return *dynamic_cast<CMidiTrack*>(Song().FindTrack(id)); }
    // SendMessage returns after the frame has handled the notice, so a test can check the result
    // on the next line without running the event loop.
    void Notice(WPARAM code, int tick = 0) { m_frame->SendMessage(WM_KIV_PLAYER_NOTIFY, code, LPARAM(tick)); }
    // The velocity is 100 for every note made here. The caller gives the new note to a track, by
    // InsertTrackEvent or AppendRecorded.
    static CMidiEvent* NoteAt(int tick, int key, int length)
    {
        return new CMidiEvent(0, 0, tick, MEK_NOTE, key, 100, 0, length);
    }
    // Goes through all parts of the track and keeps the note events only. Sorting by tick and then
    // key gives chords a fixed order whatever the order of storage; length and tie take no part in
    // it.
    std::vector<Note> Notes(int id)
    {
        std::vector<Note> notes;
        for (const auto& [start, part] : Track(id).GetParts())
            for (const auto& [tick, event] : part->GetEvents())
                if (auto* e = dynamic_cast<CMidiEvent*>(event); e && e->GetKind() == MEK_NOTE)
                    notes.push_back({tick, e->GetA(), e->GetLength(), e->IsTied()});
        std::sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) { return std::tie(a.tick, a.key) < std::tie(b.tick, b.key); });
        return notes;
    }
    // The document as it would be stored, used to show that undo and redo restore everything
    // serialized and not just the notes. The archive is closed before the bytes are taken, as it
    // may still hold some in its buffer.
    std::vector<BYTE> SongBytes()
    {
        CMemFile file;
        CArchive ar(&file, CArchive::store);
        m_doc->Serialize(ar);
        ar.Close();
        return file.Detach();
    }

    std::unique_ptr<CWinApp> m_app;
    // Made with new and ended by DestroyWindow, as frame windows are; nothing here deletes it.
    GridFrame* m_frame = nullptr;
    std::unique_ptr<CKivDoc> m_doc;
    std::unique_ptr<CMidiDeviceDX> m_pInput;  // the input port's device, when a test records
    std::string m_dir;
    bool m_bScoreTimeView = false;  // the score editor shows a time-axis view (as the score view is)
};

TEST_F(MainFrame, MakesItsBarsInOneRowAtTheTopTheTrackListAtTheLeftAndTheStatusBar)
{
    QMainWindow* window = m_frame->GetMainWindow();
    const std::vector<std::pair<CToolBar*, UINT>> bars = {
        {&m_frame->m_wndFileBar, IDS_FILE_TOOLBAR},       {&m_frame->m_wndEditorBar, IDS_EDITOR_TOOLBAR},
        {&m_frame->m_wndModeBar, IDS_MODE_TOOLBAR},       {&m_frame->m_wndPlayerBar, IDS_PLAYER_TOOLBAR},
        {m_frame->m_pLocatorBar.get(), IDS_LOCATOR_TOOLBAR}, {&m_frame->m_wndGridBar, IDS_GRID_TOOLBAR},
    };
    // Starts below 0 so that a first bar at the very left edge passes. After that each bar must
    // begin further right than the one before, which checks the order in the table as well as the
    // single row.
    int x = -1;
    for (const auto& [bar, caption] : bars) {
        QToolBar* widget = bar->GetToolBarWidget();
        SCOPED_TRACE(widget->windowTitle().toStdString());
        EXPECT_EQ(window->toolBarArea(widget), Qt::TopToolBarArea);
        EXPECT_EQ(widget->y(), m_frame->m_wndFileBar.GetToolBarWidget()->y());
        EXPECT_GT(widget->x(), x);
        x = widget->x();
        EXPECT_EQ(widget->windowTitle(), QString::fromUtf8(kiv::LoadResString(caption).c_str()));
        EXPECT_TRUE(bar->GetBarStyle() & CBRS_TOOLTIPS);
    }
    EXPECT_EQ(window->dockWidgetArea(m_frame->m_wndTrackList.GetDockWidget()), Qt::LeftDockWidgetArea);
    EXPECT_EQ(m_frame->m_wndTrackList.GetDockWidget()->windowTitle(), QString("音轨列表"));
    CStatusBar& status = m_frame->m_wndStatusBar;
    ASSERT_EQ(status.GetCount(), 5);
    EXPECT_EQ(status.GetItemID(2), UINT(ID_INDICATOR_CAPS));
    // The mode bar's tools are one choice; the event-list button has its drop-down.
    CToolBar& mode = m_frame->m_wndModeBar;
    // The check-group style is made of more than one bit, so the masked value is compared with the
    // whole style; a test for nonzero would also accept a plain check button.
    EXPECT_EQ(mode.GetButtonStyle(mode.CommandToIndex(ID_EDIT_TRACK_UNIT)) & TBBS_CHECKGROUP, UINT(TBBS_CHECKGROUP));
    CToolBar& editor = m_frame->m_wndEditorBar;
    EXPECT_TRUE(editor.GetButtonStyle(editor.CommandToIndex(ID_EVENT_LIST_BUTTON)) & TBBS_DROPDOWN);
    // The locator shows the song's start.
    EXPECT_EQ(m_frame->m_pLocatorBar->GetLocator().Fields().Text(0) + ":" +
                  m_frame->m_pLocatorBar->GetLocator().Fields().Text(1) + ":" + m_frame->m_pLocatorBar->GetLocator().Fields().Text(2),
              CString("001:01:000"));
}

TEST_F(MainFrame, TheTrackListShowsTheActiveSongAtItsSizeAndTheViewMenuHidesAndShowsIt)
{
    CTrackListBar& bar = m_frame->m_wndTrackList;
    QDockWidget* dock = bar.GetDockWidget();
    CTrackTreeCtrl& tree = bar.GetTree();
    EXPECT_EQ(bar.GetDocument(), m_doc.get());
    EXPECT_EQ(tree.GetItemCount(), 23) << "sixteen tracks and seven lanes";
    EXPECT_EQ(tree.GetDlgCtrlID(), int(CTrackListBar::kTreeId));
    EXPECT_EQ(dock->width(), 180);
    // The least size; no narrower than the title bar's buttons need, though.
    EXPECT_EQ(dock->minimumSize().height(), 32);
    EXPECT_LE(dock->minimumSize().width(), 60) << "33, or what the title bar's caption and buttons need";

    CCmdUI ui;
    ui.m_nID = ID_VIEW_TRACK_LIST;
    // The command toggles. The list starts out visible, so the first round hides it and the second
    // shows it, and the menu's check mark must agree each time.
    for (bool shown : {false, true}) {
        m_frame->SendMessage(WM_COMMAND, ID_VIEW_TRACK_LIST);
        EXPECT_EQ(bar.IsWindowVisible() != FALSE, shown);
        ui.DoUpdate(m_frame, TRUE);
        EXPECT_EQ(ui.m_nCheck, shown ? 1 : 0);
    }

    // The editor kind decides which ticks can be clicked.
    const int first = tree.FindTrackRow(0);
    m_frame->SetEditorKind(EDITOR_PIANO_ROLL);
    EXPECT_GT(tree.GetRow(first).image, CTrackTreeCtrl::IMAGE_TAB);
    m_frame->SetEditorKind(EDITOR_SCORE);
    EXPECT_LE(tree.GetRow(first).image, CTrackTreeCtrl::IMAGE_TAB);

    // The piano roll's track is selected again when the roll becomes the active editor.
    m_frame->SetEditorKind(EDITOR_PIANO_ROLL);
    // The piano roll's track becomes 3. Selecting row 5 while the score is active must not replace
    // it, so going back to the roll selects 3 again.
    m_frame->SendMessage(WM_KIV_CURRENT_TRACK, 3);
    EXPECT_EQ(tree.GetRowTrack(tree.GetFirstSelected())->GetId(), 3);
    m_frame->SetEditorKind(EDITOR_SCORE);
    tree.SelectTrackRow(5);
    m_frame->SetEditorKind(EDITOR_PIANO_ROLL);
    EXPECT_EQ(tree.GetRowTrack(tree.GetFirstSelected())->GetId(), 3);
    m_frame->SetEditorKind(EDITOR_SCORE);

    // A rename in the list: Enter is the edit's, not an accelerator's, and the list's own update
    // does not come back to it.
    CRect label;
    // The double click has to land on the label to open the edit control, so the point is taken
    // from the label's rectangle, 10 pixels in and at half its height.
    tree.GetItemRect(first, &label, LVIR_LABEL);
    const QPoint p(label.left + 10, label.CenterPoint().y);
    SendMouse(&tree, QEvent::MouseButtonDblClick, Qt::LeftButton, p);
    SendMouse(&tree, QEvent::MouseButtonRelease, Qt::LeftButton, p);
    ASSERT_NE(tree.GetEditControl(), nullptr);
    tree.GetEditControl()->SetWindowText("钢琴");
    PressKey(tree.GetEditControl(), {Qt::Key_Return});
    EXPECT_EQ(Song().FindTrack(0)->GetName(), "钢琴");
    EXPECT_EQ(tree.GetItemText(first, 0), "Tr 1: 钢琴");
    m_doc->OnEditUndo();
    EXPECT_NE(tree.GetItemText(first, 0), "Tr 1: 钢琴") << "the undo's update reaches the row";
}

// The mixer window the frame made, found among the top-level windows; null when none.
CDlgMixer* FindMixer()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* mixer = dynamic_cast<CDlgMixer*>(CWnd::FromWidget(widget)))
            return mixer;
    return nullptr;
}

TEST_F(MainFrame, TheMixerCommandShowsAndHidesTheMixerOfTheActiveDocument)
{
    CCmdUI ui;
    ui.m_nID = ID_VIEW_MIXER;
    ui.DoUpdate(m_frame, TRUE);
    EXPECT_FALSE(ui.m_bEnabled) << "without the mixer's factory";
    // Until this call the frame has no way to make a mixer, which is why the command is disabled
    // just above and enabled just below.
    RegisterToolWindows();
    ui.DoUpdate(m_frame, TRUE);
    EXPECT_TRUE(ui.m_bEnabled);
    EXPECT_EQ(ui.m_nCheck, 0);

    m_frame->SendMessage(WM_COMMAND, ID_VIEW_MIXER);
    CDlgMixer* mixer = FindMixer();
    ASSERT_NE(mixer, nullptr);
    EXPECT_TRUE(mixer->IsWindowVisible());
    EXPECT_EQ(mixer->GetDocument(), m_doc.get());
    ASSERT_EQ(mixer->GetStrips().size(), 16u);
    ui.DoUpdate(m_frame, TRUE);
    EXPECT_EQ(ui.m_nCheck, 1);

    // The frame's re-ordering of the tracks reaches the strips.
    std::vector<int>& order = Song().GetDisplayOrder();
    // The order is returned by reference, so the swap changes the song itself: ids 0 and 1 trade
    // places, and after the relayout the first strip must show track 1.
    std::iter_swap(std::find(order.begin(), order.end(), 0), std::find(order.begin(), order.end(), 1));
    m_frame->RelayoutMixer(false);
    EXPECT_EQ(mixer->GetStrips()[0]->GetTrack()->GetId(), 1);

    // The close box hides it, and the command shows it again.
    mixer->SendMessage(WM_CLOSE);
    // The same pointer is used on after the close, so WM_CLOSE must hide the mixer and not destroy
    // it.
    EXPECT_FALSE(mixer->IsWindowVisible());
    ui.DoUpdate(m_frame, TRUE);
    EXPECT_EQ(ui.m_nCheck, 0);
    m_frame->SendMessage(WM_COMMAND, ID_VIEW_MIXER);
    EXPECT_TRUE(mixer->IsWindowVisible());
    m_frame->SendMessage(WM_COMMAND, ID_VIEW_MIXER);
    EXPECT_FALSE(mixer->IsWindowVisible());
    m_frame->SetActiveDocument(nullptr);  // as the document's close does: the mixer lets its player go
    EXPECT_TRUE(mixer->GetStrips().empty());
    // The factory is shared by the process. Left in place, it would make the command enabled at
    // the start of a later test that expects it disabled.
    CToolWindows::Mixer() = {};
}

TEST_F(MainFrame, AnotherEditorKindClearsTheSelectionOfTheEditorsLeft)
{
    ASSERT_TRUE(m_doc->CreateEditorFrame(IDR_SCORE_TEMPLATE, TRUE));
    ASSERT_TRUE(m_doc->CreateEditorFrame(IDR_PIANO_TEMPLATE, TRUE));
    // These casts are unchecked and hold only while m_bScoreTimeView is false, as the score
    // template would otherwise make a ScoreTimeView.
    auto* score = static_cast<ProbeEditorView*>(m_doc->FindEditorView(EDITOR_SCORE));
    auto* piano = static_cast<ProbeEditorView*>(m_doc->FindEditorView(EDITOR_PIANO_ROLL));
    ASSERT_NE(score, nullptr);
    ASSERT_NE(piano, nullptr);
    struct Step {
        int kind;
        int scoreCleared;
        int pianoCleared;
    };
    // Each row is the kind to switch to and the messages each editor should then have received.
    // The editor switched to keeps its selection and the other one loses it; the event list is
    // neither, so both are cleared.
    const Step steps[] = {{EDITOR_SCORE, 0, 1}, {EDITOR_PIANO_ROLL, 1, 0}, {EDITOR_EVENT_LIST, 1, 1}};
    for (const Step& s : steps) {
        // Reset before each step, so that a row's counts stand for that one change alone.
        score->m_cleared = piano->m_cleared = 0;
        m_frame->SetEditorKind(s.kind);
        EXPECT_EQ(m_frame->GetEditorKind(), s.kind);
        EXPECT_EQ(score->m_cleared, s.scoreCleared) << s.kind;
        EXPECT_EQ(piano->m_cleared, s.pianoCleared) << s.kind;
    }
    // The event list has no bar or track selection: those tools give way to the arrow.
    m_doc->SetEditTool(ID_EDIT_BAR_UNIT);
    m_frame->SetEditorKind(EDITOR_EVENT_LIST);
    EXPECT_EQ(m_doc->GetEditTool(), EDIT_TOOL_ARROW);
}

TEST_F(MainFrame, AnEditRequestBlinksFourTimesOnTheFramesTimerAndIsAppliedAtTheFifthTick)
{
    // Set up before the request starts its timer; from then on time moves only through Advance,
    // which makes the blink steps exact.
    kiv::CManualTimers timers;
    CMidiTrack& track = Track(0);
    CMidiEvent* doomed = NoteAt(480, 60, 480);
    ASSERT_TRUE(Song().InsertTrackEvent(&track, doomed));
    CEventList keep;  // the note stays readable after it leaves the song
    keep.Add(doomed);
    // Takes doomed by reference, so the second call below works on the pointer as renewed after
    // the undo. The range 480 to 959 covers the note's 480 ticks with both ends included, and the
    // register is what makes the deletion undoable.
    auto submit = [&] {
        auto request = std::make_unique<CEditRequest>(m_doc.get());
        auto list = std::make_unique<CEventList>();
        list->Add(doomed);
        const STickRange range{480, 959};
        request->SetDelete(std::move(list), &range);
        request->SetRegister(MakeTrackRegister(*m_doc, track));
        return m_doc->SubmitEditRequest(std::move(request));
    };
    const int steps = m_doc->GetUndoStack()->GetCount();
    ASSERT_TRUE(submit());
    EXPECT_EQ(timers.GetElapse(m_frame, CMainFrame::kBlinkTimer), 300u);
    std::vector<int> states;
    // Ticks at 300, 600, 900 and 1200 ms switch the state on, off, on and off.
    for (int i = 0; i < 4; ++i) {
        timers.Advance(300);
        states.push_back(doomed->GetState());
    }
    EXPECT_EQ(states, (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(Notes(0), (std::vector<Note>{{480, 60, 480, false}})) << "still there while it blinks";
    // The tick at 1500 ms deletes the note, stops the timer, ends the busy state and adds one undo
    // step.
    timers.Advance(300);
    EXPECT_TRUE(Notes(0).empty());
    EXPECT_FALSE(timers.IsSet(m_frame, CMainFrame::kBlinkTimer));
    EXPECT_FALSE(m_doc->IsBusy(CKivDoc::BUSY_EDIT_REQUEST));
    EXPECT_EQ(m_doc->GetUndoStack()->GetCount(), steps + 1);

    // A request whose document leaves the frame goes with it: the timer stops and nothing applies.
    m_doc->OnEditUndo();
    ASSERT_EQ(Notes(0).size(), 1u);
    // The undo need not bring back the same object, so the note is looked up again. The assertion
    // of one note above makes sure that there is a first part and a first event to read.
    doomed = dynamic_cast<CMidiEvent*>(track.GetParts().begin()->second->GetEvents().begin()->second);
    ASSERT_NE(doomed, nullptr);
    ASSERT_TRUE(submit());
    m_frame->SetActiveDocument(nullptr);
    EXPECT_FALSE(timers.IsSet(m_frame, CMainFrame::kBlinkTimer));
    // 2000 ms would cover all five ticks. The timer message is then also sent directly, as a tick
    // already under way could still arrive after the timer was stopped.
    timers.Advance(2000);
    m_frame->SendMessage(WM_TIMER, CMainFrame::kBlinkTimer);
    EXPECT_EQ(Notes(0).size(), 1u);
    // Puts the document back and ends the waiting request, so that TearDown finds the usual state.
    m_frame->SetActiveDocument(m_doc.get());
    m_doc->CancelEditRequest();
}

TEST_F(MainFrame, TheNotesANotePropertyEditOverlapsBlinkOnTheFramesTimer)
{
    kiv::CManualTimers timers;
    m_doc->SetDialogService(std::make_unique<CKivDocDialogs>(*m_doc));
    CMidiTrack& track = Track(0);
    Song().SetActiveTrack(&track);
    CMidiEvent* clicked = NoteAt(0, 60, 960);
    CMidiEvent* other = NoteAt(240, 62, 480);
    // Both notes are selected because the dialog's change applies to the selection. They sound
    // together from 240 to 720 on keys 62 and 60, which is allowed until the edit gives them the
    // same key.
    for (CMidiEvent* note : {clicked, other}) {
        ASSERT_TRUE(Song().InsertTrackEvent(&track, note));
        note->SetSelected(true);
    }
    const int steps = m_doc->GetUndoStack()->GetCount();
    // Runs when EditNoteProperties opens its dialog. Setting the check by code sends no
    // notification, so the click is sent by hand before the key is typed and OK pressed.
    CModalRunner::Get().QueueDialog([](CDialog& d) {
        d.CheckDlgButton(CDlgNoteProperty::IDC_KEY_CHECK, BST_CHECKED);
        d.SendMessage(WM_COMMAND, MAKELONG(CDlgNoteProperty::IDC_KEY_CHECK, BN_CLICKED), 0);
        d.SetDlgItemText(CDlgNoteProperty::IDC_KEY_EDIT, "60");
        d.SendMessage(WM_COMMAND, IDOK);
        return INT_PTR(d.GetModalResult());
    });
    EXPECT_EQ(m_doc->GetDialogService()->EditNoteProperties(clicked, nullptr), IDOK);
    EXPECT_EQ(other->GetState(), 1) << "the other note, now of the clicked key, blinks";
    // Through four ticks both notes remain. The fifth removes the one at 240 and leaves the
    // clicked one with its full 960 ticks; key change and removal together make one undo step.
    for (int i = 0; i < 4; ++i)
        timers.Advance(300);
    EXPECT_EQ(Notes(0).size(), 2u);
    timers.Advance(300);
    EXPECT_EQ(Notes(0), (std::vector<Note>{{0, 60, 960, false}}));
    EXPECT_EQ(m_doc->GetUndoStack()->GetCount(), steps + 1);
    m_doc->SetDialogService(nullptr);
}

TEST_F(MainFrame, TheSettingsDialogsRunWhenTheSongAllowsAndTheSongTakesNoKeysMeanwhile)
{
    ASSERT_TRUE(m_doc->CreateEditorFrame(IDR_SCORE_TEMPLATE, TRUE));
    // Puts the command alone into a fresh menu, lets the frame update it as it does a menu about
    // to open, and reads whether the item came out grayed.
    auto enabled = [&](UINT id) {
        CMenu menu;
        menu.CreatePopupMenu();
        menu.AppendMenu(MF_STRING, id, "item");
        m_frame->UpdateMenu(menu);
        return (menu.GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) == 0;
    };
    struct Case {
        const char* name;
        bool document;
        int editLock;
        bool drumSet;
        bool midiPorts;
    };
    // The drum set needs a song and no edit lock. The ports need only that no edit lock is set, so
    // they stay available without a song.
    const Case cases[] = {
        {"a song at rest", true, 0, true, true},
        {"a modal edit tool running", true, 1, false, false},
        {"no song open: the ports can still be set", false, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_doc->SetEditLock(c.editLock, FALSE);
        if (!c.document) {
            // Without a song no editor is open either: its view would ask the song's document.
            m_doc->FindEditorView(EDITOR_SCORE)->GetParentFrame()->DestroyWindow();
            m_frame->SetActiveDocument(nullptr);
        }
        EXPECT_EQ(enabled(ID_DRUM_SET_ASSIGN), c.drumSet);
        if (c.document) {  // without a song no editor is open to ask
            EXPECT_EQ(enabled(ID_MIDI_PORT_SETTINGS), c.midiPorts);
        }
        // Undoes the case's lock and missing document before the next case and before the dialogs
        // below, which need the song active.
        m_doc->SetEditLock(0, FALSE);
        m_frame->SetActiveDocument(m_doc.get());
    }

    // The port dialog, owned by the main window; Space cannot start playback behind it.
    bool seen = false;
    CModalRunner::Get().QueueDialog([&](CDialog& d) {
        seen = true;
        EXPECT_EQ(d.GetTemplateId(), UINT(CDlgMidiPort::IDD));
        EXPECT_EQ(d.GetParent(), m_frame);
        EXPECT_FALSE(m_doc->IsAcceptingKeys());
        return INT_PTR(IDCANCEL);
    });
    m_frame->SendMessage(WM_COMMAND, ID_MIDI_PORT_SETTINGS);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(m_doc->IsAcceptingKeys());

    // Without a sound module for output 1 the drum set cannot be assigned: said, and no dialog.
    CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
    // No dialog is queued here, only an answer to a message box, so a drum set dialog opening
    // after all would count as unexpected in TearDown.
    m_frame->SendMessage(WM_COMMAND, ID_DRUM_SET_ASSIGN);
    ASSERT_EQ(CModalRunner::Get().MessageBoxesShown().size(), 1u);
    EXPECT_EQ(CModalRunner::Get().MessageBoxesShown()[0].text, kiv::LoadResString(IDS_NO_DRUM_TONE_DEFINITION));
    EXPECT_TRUE(m_doc->IsAcceptingKeys());
}

TEST_F(MainFrame, TheLocatorFollowsThePlayersPosition)
{
    CLocatorFields& fields = m_frame->m_pLocatorBar->GetLocator().Fields();
    auto shown = [&] { return std::string(fields.Text(0) + ":" + fields.Text(1) + ":" + fields.Text(2)); };
    // One bar of 1920, one beat of 480 and 5 ticks. Bars and beats are shown from 1 and ticks from
    // 0, hence 002:02:005.
    Notice(PLAYER_NOTIFY_POSITION, 1920 + 480 + 5);
    EXPECT_EQ(shown(), "002:02:005");
    Notice(PLAYER_NOTIFY_LOCATED, 0);
    EXPECT_EQ(shown(), "001:01:000");
    EXPECT_EQ(m_frame->GetCurrentPosition(), 0);
}

TEST_F(MainFrame, TheGridBarShowsTheSongsGridAndSendsTheGridCommands)
{
    CGridToolBar& grid = m_frame->m_wndGridBar;
    // The settings go in by way of the stored profile entry, so the test also covers their reading
    // back. A snap of 3 appears as entry 2 of the list, which counts from 0.
    CKivDocSettings record;
    record.gridShown = 1;
    record.gridSnap = 3;
    const std::vector<BYTE> bytes = record.ToBytes();
    m_app->WriteProfileBinary(CKivDocSettings::kSection, CKivDocSettings::kEntry, bytes.data(), UINT(bytes.size()));
    m_doc->LoadSettings();
    m_frame->OnIdleUpdateCmdUI();
    EXPECT_TRUE(grid.GetCheckBox().IsWindowEnabled());
    EXPECT_EQ(grid.GetCheckBox().GetCheck(), BST_CHECKED);
    EXPECT_TRUE(grid.GetUnitList().IsWindowEnabled());
    EXPECT_EQ(grid.GetUnitList().GetCurSel(), 2);

    // Unchecking sends grid off; checking again sends the unit still chosen.
    Click(&grid.GetCheckBox(), QPoint(4, 4));
    Click(&grid.GetCheckBox(), QPoint(4, 4));
    EXPECT_EQ(m_frame->gridCommands, (std::vector<UINT>{ID_GRID_OFF, ID_GRID_SIXTEENTH}));

    m_frame->SetActiveDocument(nullptr);
    // The bar takes its state from the idle update, so this call has to follow the change of
    // document for the controls to become disabled.
    m_frame->OnIdleUpdateCmdUI();
    EXPECT_FALSE(grid.GetCheckBox().IsWindowEnabled());
    EXPECT_FALSE(grid.GetUnitList().IsWindowEnabled());
    m_frame->SetActiveDocument(m_doc.get());
}

// ---- The recording commit ----

struct TakeCase {
    const char* name;
    std::vector<Note> before;       // the record track's notes before the take
    // Positions tell the frame which stretch was played. In the loop case 5760 is followed by 0,
    // so the stretches are 3840 to 5760 and 0 to 960: the old notes at 4100 and 480 go, and the
    // one at 2400, in neither, stays.
    std::vector<std::pair<WPARAM, int>> notices;  // what the player told, the stop excluded
    // What the player would have recorded. The tied flag is not passed on from here; it counts
    // only in the expected notes.
    std::vector<Note> take;
    // The first case joins key 60 at 0 and at 240: the second would end at 240 + 480 = 720, and
    // the joined note gets length 719. In the second case 2000 ticks become 1920 and 80, both
    // tied.
    std::vector<Note> after;
    // In the last bar, notes at 1900 and 1910 of length 100 would end at 2000 and 2010, past the
    // bar's 1920 ticks. Both are dropped, yet one box is expected.
    bool barLimitBox;
};

// Each case starts from a new frame and document, so no take sees the stretches or undo steps of
// another.
class Recording : public MainFrame, public ::testing::WithParamInterface<TakeCase> {};

TEST_P(Recording, TheTakeIsCommittedAsOneUndoStep)
{
    const TakeCase& c = GetParam();
    CMidiTrack& track = Track(0);
    track.SetSelected(true);
    track.SetRecord(true);
    for (const Note& n : c.before)
        ASSERT_TRUE(Song().InsertTrackEvent(&track, NoteAt(n.tick, n.key, n.length)));
    // Taken after the old notes are in, since the undo must lead back to the track with them and
    // not to an empty one.
    const std::vector<BYTE> before = SongBytes();
    const int steps = m_doc->GetUndoStack()->GetCount();

    // The player does not run in this test, so these notices are all the frame hears of where the
    // take began and how far it went.
    for (const auto& [code, tick] : c.notices)
        Notice(code, tick);
    Song().SetRecording(true);
    for (const Note& n : c.take)
        track.AppendRecorded(NoteAt(n.tick, n.key, n.length));
    // An answer is queued only where the box is expected; a box in another case would be
    // unexpected and fail the test.
    if (c.barLimitBox)
        CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
    Notice(PLAYER_NOTIFY_STOPPED);
    // A stopped notice that comes again (after the save offer committed) commits nothing more.
    Notice(PLAYER_NOTIFY_STOPPED);

    EXPECT_EQ(Notes(0), c.after);
    EXPECT_FALSE(Song().IsRecording());
    EXPECT_EQ(track.GetRecordedCount(), 0);
    EXPECT_TRUE(m_doc->IsModified());
    const auto& boxes = CModalRunner::Get().MessageBoxesShown();
    EXPECT_EQ(boxes.size(), c.barLimitBox ? 1u : 0u);
    if (c.barLimitBox && !boxes.empty()) {
        EXPECT_EQ(boxes[0].text, kiv::LoadResString(IDS_BAR_LIMIT));
    }

    // Asserted before the undo below, which takes back a single step: with none or two of them the
    // comparison of bytes would mean nothing.
    ASSERT_EQ(m_doc->GetUndoStack()->GetCount(), steps + 1);
    // Saved before the undo, so that the redo can be compared with the very state the commit
    // produced.
    const std::vector<BYTE> after = SongBytes();
    m_doc->OnEditUndo();
    EXPECT_EQ(SongBytes(), before);
    m_doc->OnEditRedo();
    EXPECT_EQ(SongBytes(), after);
    EXPECT_EQ(Notes(0), c.after);
}

// Four beats of 480 ticks, the length of each bar in the new document's song.
constexpr int kBar = 1920;
constexpr int kLastBar = 998 * kBar;  // measure index 998: the last one a song has

// The replacing case starts at 1920 and is last heard at 3840. The old note at 3000 lies between
// and gives way to the take, while those at 100 and 5000 lie outside and stay.
INSTANTIATE_TEST_SUITE_P(
    MainFrame, Recording,
    ::testing::Values(
        TakeCase{"the same key again while it sounds joins the first",
                 {},
                 {{PLAYER_NOTIFY_LOCATED, 0}, {PLAYER_NOTIFY_STARTED, 0}, {PLAYER_NOTIFY_POSITION, 960}, {PLAYER_NOTIFY_POSITION, 1920}},
                 {{0, 60, 480, false}, {240, 60, 480, false}, {960, 62, 240, false}, {1200, 60, 100, false}},
                 {{0, 60, 719, false}, {960, 62, 240, false}, {1200, 60, 100, false}},
                 false},
        TakeCase{"a note longer than 1920 ticks becomes tied pieces",
                 {},
                 {{PLAYER_NOTIFY_LOCATED, 0}, {PLAYER_NOTIFY_STARTED, 0}, {PLAYER_NOTIFY_POSITION, 2400}},
                 {{0, 64, 2000, false}},
                 {{0, 64, 1920, true}, {1920, 64, 80, true}},
                 false},
        TakeCase{"what passes bar 999 is dropped, with one message",
                 {},
                 {{PLAYER_NOTIFY_LOCATED, kLastBar}, {PLAYER_NOTIFY_STARTED, 0}, {PLAYER_NOTIFY_POSITION, kLastBar + 1900}},
                 {{kLastBar, 60, 240, false}, {kLastBar + 1900, 61, 100, false}, {kLastBar + 1910, 62, 100, false}},
                 {{kLastBar, 60, 240, false}},
                 true},
        TakeCase{"the take replaces the notes of the stretch played",
                 {{100, 50, 120, false}, {3000, 51, 120, false}, {5000, 52, 120, false}},
                 {{PLAYER_NOTIFY_LOCATED, 1920}, {PLAYER_NOTIFY_STARTED, 0}, {PLAYER_NOTIFY_POSITION, 2500},
                  {PLAYER_NOTIFY_POSITION, 3500}, {PLAYER_NOTIFY_POSITION, 3840}},
                 {{2000, 70, 240, false}},
                 {{100, 50, 120, false}, {2000, 70, 240, false}, {5000, 52, 120, false}},
                 false},
        TakeCase{"a loop's wrap commits two stretches, each with its own events",
                 {{480, 50, 120, false}, {2400, 51, 120, false}, {4100, 52, 120, false}},
                 {{PLAYER_NOTIFY_LOCATED, 3840}, {PLAYER_NOTIFY_STARTED, 0}, {PLAYER_NOTIFY_POSITION, 4500},
                  {PLAYER_NOTIFY_POSITION, 5760}, {PLAYER_NOTIFY_POSITION, 0}, {PLAYER_NOTIFY_POSITION, 960}},
                 {{100, 70, 240, false}, {4000, 71, 240, false}},
                 {{100, 70, 240, false}, {2400, 51, 120, false}, {4000, 71, 240, false}},
                 false}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(MainFrame, StoppingWithoutRecordingCommitsNothing)
{
    const int steps = m_doc->GetUndoStack()->GetCount();
    // The song's recording flag stays off here; that is the difference from the takes above, and
    // the stop must add no undo step and leave the document unmodified.
    Notice(PLAYER_NOTIFY_STARTED);
    Notice(PLAYER_NOTIFY_PLAYING);
    EXPECT_FALSE(m_frame->m_wndPlayerBar.GetBarStyle() & CBRS_TOOLTIPS);  // off while playing
    Notice(PLAYER_NOTIFY_STOPPED);
    EXPECT_TRUE(m_frame->m_wndPlayerBar.GetBarStyle() & CBRS_TOOLTIPS);
    EXPECT_EQ(m_doc->GetUndoStack()->GetCount(), steps);
    EXPECT_FALSE(m_doc->IsModified());
}

}  // namespace
}  // namespace kiv::test

namespace kiv::test {
namespace {

TEST_F(MainFrame, ATakePlayedOnTheInputPortDuringPlaybackEntersTheRecordTrack)
{
    // An input port held in memory: FeedInput puts raw MIDI bytes into it, which then take the way
    // through the device, the player and the track.
    CDirectMusicPort* port = CDirectMusic::FindPort(kiv::MemoryMidiPorts::kInputPortId);
    ASSERT_NE(port, nullptr);
    m_pInput = std::make_unique<CMidiDeviceDX>("input", port);
    CPortEntry* entry = GetPortEntry(2);
    entry->SetFlags(MIDI_DEVICE_INPUT);
    entry->SetDevice(m_pInput.get());
    // Called once the entry has its flags and its device, since the document can only attach what
    // the port table holds at that moment.
    m_doc->AttachMidiDevice();
    CMidiTrack& track = Track(0);
    track.SetSelected(true);
    track.SetRecord(true);
    const std::vector<BYTE> before = SongBytes();
    const int steps = m_doc->GetUndoStack()->GetCount();

    CRecordablePlayer& player = *m_doc->GetPlayer();
    player.SetRecording(true);
    player.Locate(0, true);
    player.StartTimer();
    // Playing begins (after the count-in) when the frame switches its bars' tips off.
    ASSERT_TRUE(RunEventsUntil([&] { return !(m_frame->m_wndPlayerBar.GetBarStyle() & CBRS_TOOLTIPS); }));
    // Status 0x90 is a note-on for the first channel, followed by key and velocity; 0x80 below is
    // the matching note-off.
    kiv::MemoryMidiPorts::FeedInput({0x90, 60, 100});
    kiv::MemoryMidiPorts::FeedInput({0x90, 64, 90});
    // Waits until both notes are in the track, so that the position read next is not earlier than
    // their start.
    ASSERT_TRUE(RunEventsUntil([&] { return track.GetRecordedCount() == 2; }));
    // Held a while (a note released where it began would be no note).
    const int pressed = m_frame->GetCurrentPosition();
    // The player runs in real time, so the test waits for the position to move on by more than 60
    // ticks and not for a fixed time.
    ASSERT_TRUE(RunEventsUntil([&] { return m_frame->GetCurrentPosition() > pressed + 60; }));
    kiv::MemoryMidiPorts::FeedInput({0x80, 60, 0});
    kiv::MemoryMidiPorts::FeedInput({0x80, 64, 0});
    // The condition is never met, so events are handled for the whole time given. That lets the
    // two note-offs arrive before the player is stopped.
    RunEventsUntil([] { return false; }, 100);
    player.Stop();
    // The stopped notice commits the take.
    ASSERT_TRUE(RunEventsUntil([&] { return m_doc->GetUndoStack()->GetCount() == steps + 1; }));
    RunEventsUntil([] { return false; }, 50);  // any notice still on its way

    // Only the keys are compared, because ticks and lengths depend on how fast the machine ran.
    std::vector<int> keys;
    for (const Note& n : Notes(0))
        keys.push_back(n.key);
    EXPECT_EQ(keys, (std::vector<int>{60, 64}));
    // Checked again after the extra wait, so that a late notice committing a second step would be
    // caught.
    EXPECT_EQ(m_doc->GetUndoStack()->GetCount(), steps + 1);
    m_doc->OnEditUndo();
    EXPECT_EQ(SongBytes(), before);
}

TEST_F(MainFrame, TheLocatorTakesTypedPositionsOnEnterAndGivesUpTheFocusOnEsc)
{
    CLocatorCtrl& locator = m_frame->m_pLocatorBar->GetLocator();
    m_frame->SetForegroundWindow();
    QCoreApplication::processEvents();
    locator.UpdateWindow();  // lays the fields out
    // Read after the layout above; the clicks below are aimed by these rectangles.
    const CRect beat = locator.GetFieldRect(CLocatorFields::BEAT);
    const CRect measure = locator.GetFieldRect(CLocatorFields::MEASURE);
    Click(&locator, QPoint(measure.CenterPoint().x, measure.CenterPoint().y));
    ASSERT_EQ(CWnd::GetFocus(), &locator);
    EXPECT_EQ(locator.Fields().GetSelected(), CLocatorFields::MEASURE);
    // The first digit replaces the field's value, the next ones join it (0 -> 01 -> 012).
    for (const char* digit : {"0", "1", "2"})
        PressKey(&locator, {Qt::Key_0 + (digit[0] - '0'), Qt::NoModifier, digit});
    PressKey(&locator, {Qt::Key_Right});  // to the beat
    PressKey(&locator, {Qt::Key_Up});     // beat 2
    EXPECT_EQ(locator.Fields().GetSelected(), CLocatorFields::BEAT);
    PressKey(&locator, {Qt::Key_Return});
    // Bar 12 beat 2: the song's position (the player is idle).
    EXPECT_EQ(Song().GetPosition(CSong::POS_CURRENT), 11 * 1920 + 480);
    EXPECT_EQ(m_frame->m_pLocatorBar->GetPosition(), 11 * 1920 + 480);
    // Delete goes back to the start (the focus went back to the editors with Enter: the field is
    // chosen again); a click beside the fields selects none.
    Click(&locator, QPoint(measure.CenterPoint().x, measure.CenterPoint().y));
    PressKey(&locator, {Qt::Key_Delete});
    EXPECT_EQ(std::string(locator.Fields().Text(0)), "001");
    // Aims 30 pixels to the right of the beat field, or at the left edge when the control is not
    // that wide, to hit no field.
    Click(&locator, QPoint(beat.right + 30 > locator.GetWidget()->width() ? 1 : beat.right + 30, 1));
    EXPECT_EQ(locator.Fields().GetSelected(), -1);
    PressKey(&locator, {Qt::Key_Escape});
    EXPECT_NE(CWnd::GetFocus(), &locator);
}

// The digits typed replace the field (27 is bar 27, not 127); Enter locates and hands the focus
// back to the editor, where Space and S work again.
TEST_F(MainFrame, TypedDigitsReplaceTheFieldAndEnterGivesTheFocusBackToTheEditor)
{
    // There has to be an editor for Enter to give the focus back to; without one the last check
    // would have nothing to compare.
    ASSERT_TRUE(m_doc->CreateEditorFrame(IDR_PIANO_TEMPLATE, TRUE));
    QCoreApplication::processEvents();
    // Noted before the click moves the focus into the locator, so that the end of the test can ask
    // for the same view.
    CView* editor = m_frame->MDIGetActive()->GetActiveView();
    ASSERT_NE(editor, nullptr);
    CLocatorCtrl& locator = m_frame->m_pLocatorBar->GetLocator();
    m_frame->SetForegroundWindow();
    QCoreApplication::processEvents();
    locator.UpdateWindow();  // lays the fields out
    const CRect measure = locator.GetFieldRect(CLocatorFields::MEASURE);
    Click(&locator, QPoint(measure.CenterPoint().x, measure.CenterPoint().y));
    ASSERT_EQ(CWnd::GetFocus(), &locator);
    for (const char* digit : {"2", "7"})
        PressKey(&locator, {Qt::Key_0 + (digit[0] - '0'), Qt::NoModifier, digit});
    EXPECT_EQ(std::string(locator.Fields().Text(CLocatorFields::MEASURE)), "027");
    PressKey(&locator, {Qt::Key_Return});
    // Bar 27 lies 26 bars from the start, at tick 49920.
    EXPECT_EQ(Song().GetPosition(CSong::POS_CURRENT), 26 * 1920);
    EXPECT_EQ(CWnd::GetFocus(), editor);
}

// What the song asks of its score editor is answered from the score's time-axis view: its layout
// mode, a new mode, and its scroll bars once its frame is active again.
TEST_F(MainFrame, TheScoreEditorsLayoutModeAndScrollBarsAreTheViews)
{
    EXPECT_EQ(m_frame->GetScoreLayoutMode(), 0);  // no score editor
    // With no score editor open, neither call has a view to act on. The mode asked for is not kept
    // for later either: the editor created below starts out linear.
    m_frame->SetScoreLayoutMode(CKivView::LAYOUT_FOLDED);
    m_frame->RefreshEditorScrollBars(EDITOR_SCORE);
    // Set before the editor is created, as the template's function reads it at that moment.
    m_bScoreTimeView = true;
    ASSERT_TRUE(m_doc->CreateEditorFrame(IDR_SCORE_TEMPLATE, TRUE));
    QCoreApplication::processEvents();
    auto* score = dynamic_cast<ScoreTimeView*>(m_frame->FindEditorTimeView(EDITOR_SCORE));
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(m_frame->GetScoreLayoutMode(), CKivView::LAYOUT_LINEAR);
    // The folded-display command asks and switches through the frame.
    m_doc->SetEditTool(ID_EDIT_ARROW);
    m_frame->SetEditorKind(EDITOR_SCORE);
    m_frame->SendMessage(WM_COMMAND, ID_FOLDED_DISPLAY);
    EXPECT_EQ(score->GetLayoutMode(), CKivView::LAYOUT_FOLDED);
    EXPECT_EQ(m_frame->GetScoreLayoutMode(), CKivView::LAYOUT_FOLDED);
    CCmdUI ui;
    ui.m_nID = ID_FOLDED_DISPLAY;
    ui.DoUpdate(m_frame, TRUE);
    EXPECT_EQ(ui.m_nCheck, 1);
    // Back to an inactive score frame: its bars are brought up to date, the horizontal one off.
    ASSERT_TRUE(m_doc->CreateEditorFrame(IDR_PIANO_TEMPLATE, TRUE));
    QCoreApplication::processEvents();
    // Zeroed after the events of the piano frame's creation have been handled, so that only
    // updates caused by going back to the score are counted.
    score->m_barUpdates = 0;
    m_frame->SendMessage(WM_COMMAND, ID_VIEW_SCORE);
    EXPECT_GE(score->m_barUpdates, 1);
    EXPECT_FALSE(score->IsScrollBarEnabled(SB_HORZ));
}

TEST_F(MainFrame, TheEventListButtonsArrowShowsTheFilterMenuUnderIt)
{
    CToolBar& bar = m_frame->m_wndEditorBar;
    const int index = bar.CommandToIndex(ID_EVENT_LIST_BUTTON);
    CRect r;
    bar.GetItemRect(index, &r);
    UINT first = 0;
    // Stands in for the user at the popup menu: it notes the first item's id and returns 0, which
    // chooses nothing.
    CModalRunner::Get().QueuePopupMenu([&](CMenu& menu) {
        first = menu.GetMenuItemID(0);
        return UINT(0);
    });
    // Built by hand as the toolbar would send it. The item is given by its command id and not by
    // its index, and the rectangle is in the bar's own coordinates.
    NMTOOLBAR info;
    info.hdr.hwndFrom = bar.m_hWnd;
    info.hdr.idFrom = CMainFrame::ID_EDITOR_BAR;
    info.hdr.code = TBN_DROPDOWN;
    info.iItem = int(ID_EVENT_LIST_BUTTON);
    info.rcButton = r;
    EXPECT_EQ(m_frame->SendMessage(WM_NOTIFY, info.hdr.idFrom, LPARAM(&info)), LRESULT(TBDDRET_NODEFAULT));
    EXPECT_EQ(first, UINT(ID_EVENT_FILTER_ALL));
    ASSERT_EQ(CModalRunner::Get().PopupsShown().size(), 1u);
    const auto& shown = CModalRunner::Get().PopupsShown()[0];
    // The frame must turn the button's rectangle into screen coordinates. The menu opens at its
    // lower left corner, and the whole button is excluded so that a menu without room below does
    // not cover it.
    CRect screen = r;
    bar.ClientToScreen(&screen);
    EXPECT_EQ(shown.point, CPoint(screen.left, screen.bottom));
    EXPECT_EQ(shown.exclude, screen);
    EXPECT_TRUE(shown.flags & TPM_VERTICAL);
}

// Finds a tool window by its class among the top-level windows. Null means that there is none,
// which the test below also uses to see that the command took the keyboard away.
template <class Tool>
Tool* FindTool()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* tool = dynamic_cast<Tool*>(CWnd::FromWidget(widget)))
            return tool;
    return nullptr;
}

TEST_F(MainFrame, WhatIsPlayedOnTheKeyboardAndGuitarToolsWhileRecordingJoinsTheTakeAsOneStep)
{
    RegisterToolWindows();
    // Grouped from track 1, so the guitar's notes are expected there, while the keyboard writes to
    // the selected track 0. Tracks 0 to 6 are all set to record below.
    ASSERT_TRUE(MakeTrackGroup(Song(), &Track(1), false));
    Track(0).SetSelected(true);
    for (int id = 0; id <= 6; ++id)
        Track(id).SetRecord(true);
    m_frame->SetActiveDocument(m_doc.get());
    m_frame->SetEditorKind(EDITOR_SCORE);
    m_frame->SendMessage(WM_COMMAND, ID_VIEW_KEYBOARD_TOOL);
    m_frame->SendMessage(WM_COMMAND, ID_VIEW_GUITAR_TOOL);
    auto* keyboard = FindTool<CDlgKeyboard>();
    auto* guitar = FindTool<CDlgGuitar>();
    ASSERT_NE(keyboard, nullptr);
    ASSERT_NE(guitar, nullptr);
    ASSERT_TRUE(keyboard->IsWindowVisible());
    ASSERT_TRUE(guitar->IsWindowVisible());
    const std::vector<BYTE> before = SongBytes();
    const int steps = m_doc->GetUndoStack()->GetCount();

    // Recording starts: the notices reach the frame and the tools. The song counts as playing (a
    // window that loses the focus then keeps its keys); the player is moved by hand.
    Song().SetRecording(true);
    Song().SetPlaying(true);
    Notice(PLAYER_NOTIFY_STARTED);
    keyboard->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_STARTED, 0);
    guitar->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_STARTED, 0);
    CRecordablePlayer& player = *m_doc->GetPlayer();
    // Moves the player and waits until the tick it reports as heard has arrived there, since the
    // tools' notes are expected at that tick. Gives false if it does not get there.
    auto at = [&](int tick) {
        player.Locate(tick, false);
        return RunEventsUntil([&] { return player.GetHeardTick() == tick; });
    };
    ASSERT_TRUE(at(0));
    // Pressed at 0 and released at 480, key index 4 must come out as note 60 with length 480.
    keyboard->GetPiano().KeyDown(4, TRUE);  // C
    QCoreApplication::processEvents();
    ASSERT_TRUE(at(480));
    keyboard->GetPiano().KeyUp(4, TRUE);
    QCoreApplication::processEvents();
    kiv::test::SendMouse(guitar->GetDlgItem(CDlgGuitar::IDC_FRETBOARD), QEvent::MouseButtonPress, Qt::RightButton,
                         QPoint(300, CDlgGuitar::kStringLines[0]));  // string 1 of C major: 64
    ASSERT_TRUE(at(730));
    // The string was struck at 480 and is stopped at 730, so its note is 250 ticks long.
    guitar->StopString(1);
    Song().SetPlaying(false);
    // Goes to the frame alone and not to the tools, so the frame's commit has to collect what the
    // tools still hold; their buffers are checked to be empty below.
    Notice(PLAYER_NOTIFY_STOPPED);

    EXPECT_EQ(Notes(0), (std::vector<Note>{{0, 60, 480, false}}));
    EXPECT_EQ(Notes(1), (std::vector<Note>{{480, 64, 250, false}}));
    EXPECT_TRUE(keyboard->GetNoteBuffer().empty());
    EXPECT_TRUE(guitar->GetStringNotes(0).empty());
    // One step for both tracks: the single undo below has to remove the keyboard's note and the
    // guitar's note together.
    ASSERT_EQ(m_doc->GetUndoStack()->GetCount(), steps + 1);
    m_doc->OnEditUndo();
    EXPECT_EQ(SongBytes(), before);
    m_doc->OnEditRedo();
    EXPECT_EQ(Notes(1), (std::vector<Note>{{480, 64, 250, false}}));
    m_frame->SendMessage(WM_COMMAND, ID_VIEW_GUITAR_TOOL);
    m_frame->SendMessage(WM_COMMAND, ID_VIEW_KEYBOARD_TOOL);
    EXPECT_EQ(FindTool<CDlgKeyboard>(), nullptr);
    // RegisterToolWindows filled these for the whole process; they are emptied so that later tests
    // start without tool windows.
    CToolWindows::Mixer() = {};
    CToolWindows::KeyboardTool() = {};
    CToolWindows::GuitarTool() = {};
}

}  // namespace
}  // namespace kiv::test
