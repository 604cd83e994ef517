// The four tool windows of the main frame in the whole program: the View menu's commands that
// toggle them, greyed and checked by the document, the player, the active editor and the song's
// TAB group; the editors showing and hiding the note-entry tools; the close boxes; who owns each
// window; the guitar tool's Save without a note value; the palette and the keyboard tool reopened from the settings with a song; and each
// window back where it was left at the next start.
#include "ProgramFixture.h"

#include "CCmdUI.h"
#include "CDlgGuitar.h"
#include "CDlgKeyboard.h"
#include "CDlgMixer.h"
#include "CEventListView.h"
#include "CKivCmdStack.h"
#include "CKivSong.h"
#include "CModalRunner.h"
#include "CStringTable.h"
#include "CMainFramePalette.h"
#include "CMidiTrack.h"
#include "CPaletteSheet.h"
#include "CPianoForm.h"
#include "CScoreForm.h"
#include "CRecordablePlayer.h"
#include "Desktop.h"
#include "EEditorKind.h"
#include "EventUtils.h"
#include "KeyState.h"
#include "KivResourceIds.h"
#include "ToolWindows.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <array>

namespace kiv::test {
namespace {

constexpr std::array<UINT, 4> kToolCommands = {ID_VIEW_PALETTE, ID_VIEW_MIXER, ID_VIEW_KEYBOARD_TOOL, ID_VIEW_GUITAR_TOOL};

template <class Tool>
Tool* FindToolWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* tool = dynamic_cast<Tool*>(CWnd::FromWidget(widget)); tool && tool->m_hWnd)
            return tool;
    return nullptr;
}

class ToolWindowsProgram : public ProgramFixture {
protected:
    void PrepareProfile() override
    {
        m_arguments.push_back("/nologo");
        CKivApp::SetEditorViewFactory(EDITOR_PIANO_ROLL, [] { return new CPianoSplitForm; });
        CKivApp::SetEditorViewFactory(EDITOR_SCORE, [] { return new CScoreSplitForm; });
        CKivApp::SetEditorViewFactory(EDITOR_EVENT_LIST, [] { return new CEventListView; });
        CMainFramePalette::Register();
        for (const char* section : {"Tool:Palette", "Tool:Keyboard", "Tool:Guitar", "mixer"})
            m_app->DeleteProfileSection(section);
    }
    void TearDown() override
    {
        kiv::SetKeyStateHook({});
        ProgramFixture::TearDown();
        CKivApp::SetEditorViewFactory(EDITOR_PIANO_ROLL, nullptr);
        CKivApp::SetEditorViewFactory(EDITOR_SCORE, nullptr);
        CKivApp::SetEditorViewFactory(EDITOR_EVENT_LIST, nullptr);
    }
    // The command, then what it posted.
    void Command(UINT id)
    {
        Frame()->SendMessage(WM_COMMAND, id);
        QCoreApplication::processEvents();
    }
    CKivSong& Song() { return *Doc()->GetSong(); }
    void MakeTabGroup() { ASSERT_TRUE(MakeTrackGroup(Song(), static_cast<CMidiTrack*>(Doc()->GetTrack(1)), false)); }
    // Opens the editor of that kind (or brings it forward) and makes its frame the active one.
    void ActivateEditor(int kind)
    {
        Command(kind == EDITOR_SCORE ? ID_VIEW_SCORE : kind == EDITOR_PIANO_ROLL ? ID_VIEW_PIANO : ID_VIEW_EVENT_LIST);
        CView* view = Doc()->FindEditorView(kind);
        ASSERT_NE(view, nullptr);
        auto* frame = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame());
        ASSERT_NE(frame, nullptr);
        frame->MDIActivate();
        QCoreApplication::processEvents();
        ASSERT_EQ(Frame()->GetEditorKind(), kind);
    }
    struct UiState {
        bool enabled;
        bool checked;
    };
    UiState State(UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(Frame(), TRUE);
        return {ui.m_bEnabled != FALSE, ui.m_nCheck == 1};
    }
    CWnd* ToolWindow(UINT command)
    {
        switch (command) {
        case ID_VIEW_PALETTE: return CPaletteSheet::GetPalette()->m_hWnd ? CPaletteSheet::GetPalette() : nullptr;
        case ID_VIEW_MIXER: return FindToolWindow<CDlgMixer>();
        case ID_VIEW_KEYBOARD_TOOL: return FindToolWindow<CDlgKeyboard>();
        default: return FindToolWindow<CDlgGuitar>();
        }
    }
};

// Four bits per command: 1 palette, 2 mixer, 4 keyboard, 8 guitar.
constexpr int kPalette = 1, kMixer = 2, kKeyboard = 4, kGuitar = 8, kAll = 15;

TEST_F(ToolWindowsProgram, TheViewCommandsFollowTheDocumentThePlayerTheEditorAndTheTabGroup)
{
    struct Case {
        const char* name;
        int kind;       // the active editor
        bool tabGroup;  // the song has a TAB group, its staff on
        int open;       // the tools opened (bits) before the song is made busy
        bool playing;
        bool editLock;
        int enabled;  // bits
    } cases[] = {
        {"score", EDITOR_SCORE, false, 0, false, false, kPalette | kMixer | kKeyboard},
        {"score with a TAB group", EDITOR_SCORE, true, 0, false, false, kAll},
        {"piano roll with a TAB group", EDITOR_PIANO_ROLL, true, 0, false, false, kPalette | kMixer | kKeyboard},
        {"event list", EDITOR_EVENT_LIST, true, 0, false, false, kPalette | kMixer},
        // An open keyboard tool hidden by the event list: nothing of it to see, so nothing to close.
        {"event list, keyboard open", EDITOR_EVENT_LIST, true, kKeyboard, false, false, kPalette | kMixer},
        {"score, playing", EDITOR_SCORE, true, 0, true, false, kMixer},
        {"score, playing, both note tools open", EDITOR_SCORE, true, kKeyboard | kGuitar, true, false, kMixer | kKeyboard | kGuitar},
        {"score, edit lock", EDITOR_SCORE, true, 0, false, true, kPalette | kMixer | kKeyboard},
        {"score, edit lock, guitar open", EDITOR_SCORE, true, kGuitar, false, true, kAll},
        {"piano roll, guitar open", EDITOR_PIANO_ROLL, true, kGuitar, false, false, kPalette | kMixer | kKeyboard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No tool carried over from the song before.
        m_app->CloseAllDocuments(FALSE);
        m_app->DeleteProfileSection(CKivDocSettings::kSection);
        g_kivDocSettings = {};
        m_app->OnFileNew();
        if (c.tabGroup)
            MakeTabGroup();
        ActivateEditor(EDITOR_SCORE);
        for (int bit = 0; bit < 4; ++bit)
            if (c.open & (1 << bit))
                Command(kToolCommands[size_t(bit)]);
        if (c.kind != EDITOR_SCORE)
            ActivateEditor(c.kind);
        if (c.playing)
            Doc()->GetPlayer()->StartTimer();
        if (c.editLock)
            Doc()->SetEditLock(1, FALSE);
        for (int bit = 0; bit < 4; ++bit) {
            const UINT id = kToolCommands[size_t(bit)];
            SCOPED_TRACE(id);
            const UiState state = State(id);
            EXPECT_EQ(state.enabled, (c.enabled & (1 << bit)) != 0);
            EXPECT_EQ(state.checked, (c.open & (1 << bit)) != 0);
        }
        if (c.editLock)
            Doc()->SetEditLock(0, FALSE);
        if (c.playing)
            Doc()->GetPlayer()->Stop();
    }
    m_app->CloseAllDocuments(FALSE);
    QCoreApplication::processEvents();
    // Without a document only the windows' own states are left: all greyed.
    for (UINT id : kToolCommands) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(State(id).enabled);
        EXPECT_FALSE(State(id).checked);
    }
}

TEST_F(ToolWindowsProgram, EachCommandOpensItsWindowShownAndCheckedAndTheNextClosesIt)
{
    MakeTabGroup();
    ActivateEditor(EDITOR_SCORE);
    for (UINT id : kToolCommands) {
        SCOPED_TRACE(id);
        Command(id);
        CWnd* tool = ToolWindow(id);
        ASSERT_NE(tool, nullptr);
        EXPECT_TRUE(tool->IsWindowVisible());
        EXPECT_TRUE(State(id).checked);
    }
    // Every tool is a window of its own that the main window owns: it stays above the main
    // window, however often that is clicked, and goes with it. (X11 window managers keep only a
    // dialog or a tool window above the window it is transient for, not a plain one.)
    for (UINT id : kToolCommands) {
        QWidget* tool = ToolWindow(id)->GetWidget();
        EXPECT_TRUE(tool->isWindow()) << id;
        EXPECT_EQ(tool->parentWidget(), Frame()->GetWidget()) << id;
        EXPECT_TRUE(tool->windowType() == Qt::Tool || tool->windowType() == Qt::Dialog) << id;
        ASSERT_NE(tool->windowHandle(), nullptr) << id;
        EXPECT_EQ(tool->windowHandle()->transientParent(), Frame()->GetWidget()->windowHandle()) << id;
    }

    for (UINT id : kToolCommands) {
        SCOPED_TRACE(id);
        Command(id);
        CWnd* tool = ToolWindow(id);
        EXPECT_TRUE(tool == nullptr || !tool->IsWindowVisible());
        EXPECT_FALSE(State(id).checked);
    }
}

// The status bar's words for a tool's command name the window by its caption, in the bar and in
// the button's tip (the keyboard tool's caption follows its track, the palette's its page).
TEST_F(ToolWindowsProgram, ACommandsPromptNamesItsWindowAsTheCaptionDoes)
{
    MakeTabGroup();
    ActivateEditor(EDITOR_SCORE);
    for (UINT id : {ID_VIEW_MIXER, ID_VIEW_GUITAR_TOOL}) {
        SCOPED_TRACE(id);
        Command(id);
        CWnd* tool = ToolWindow(id);
        ASSERT_NE(tool, nullptr);
        const CString caption = tool->GetWindowText();
        const CString prompt = kiv::LoadResString(id);
        const int tip = prompt.Find('\n');
        ASSERT_GE(tip, 0);
        EXPECT_NE(prompt.Left(tip).Find(caption.c_str()), -1) << prompt.c_str() << " / " << caption.c_str();
        EXPECT_EQ(prompt.Mid(tip + 1), caption);
    }
}

TEST_F(ToolWindowsProgram, TheActiveEditorShowsAndHidesTheNoteTools)
{
    MakeTabGroup();
    ActivateEditor(EDITOR_SCORE);
    Command(ID_VIEW_KEYBOARD_TOOL);
    Command(ID_VIEW_GUITAR_TOOL);
    struct Case {
        int kind;
        bool keyboard;
        bool guitar;
    } cases[] = {
        {EDITOR_EVENT_LIST, false, false},
        {EDITOR_PIANO_ROLL, true, false},
        {EDITOR_SCORE, true, true},
        {EDITOR_EVENT_LIST, false, false},
        {EDITOR_SCORE, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ActivateEditor(c.kind);
        ASSERT_NE(FindToolWindow<CDlgKeyboard>(), nullptr) << "hidden, never closed";
        ASSERT_NE(FindToolWindow<CDlgGuitar>(), nullptr);
        EXPECT_EQ(FindToolWindow<CDlgKeyboard>()->IsWindowVisible() != FALSE, c.keyboard);
        EXPECT_EQ(FindToolWindow<CDlgGuitar>()->IsWindowVisible() != FALSE, c.guitar);
    }
    // A closed tool is not brought back by an editor.
    Command(ID_VIEW_GUITAR_TOOL);
    ActivateEditor(EDITOR_PIANO_ROLL);
    ActivateEditor(EDITOR_SCORE);
    EXPECT_EQ(FindToolWindow<CDlgGuitar>(), nullptr);
    EXPECT_TRUE(FindToolWindow<CDlgKeyboard>()->IsWindowVisible());
}

TEST_F(ToolWindowsProgram, TheNoteToolsCloseBoxesCloseThemAndTheKeyboardsLetsTheEditLockGo)
{
    MakeTabGroup();
    ActivateEditor(EDITOR_SCORE);
    Command(ID_VIEW_KEYBOARD_TOOL);
    Command(ID_VIEW_GUITAR_TOOL);

    Doc()->SetEditLock(1, FALSE);
    FindToolWindow<CDlgGuitar>()->SendMessage(WM_CLOSE);
    QCoreApplication::processEvents();
    EXPECT_EQ(FindToolWindow<CDlgGuitar>(), nullptr);
    EXPECT_FALSE(Frame()->IsGuitarToolOpen());
    EXPECT_TRUE(Doc()->IsBusy(CKivDoc::BUSY_EDIT_LOCK)) << "the guitar tool leaves the lock";

    FindToolWindow<CDlgKeyboard>()->SendMessage(WM_CLOSE);
    QCoreApplication::processEvents();
    EXPECT_EQ(FindToolWindow<CDlgKeyboard>(), nullptr);
    EXPECT_FALSE(Frame()->IsKeyboardToolOpen());
    EXPECT_FALSE(Doc()->IsBusy(CKivDoc::BUSY_EDIT_LOCK));

    // Esc in a tool is its close box too.
    Command(ID_VIEW_KEYBOARD_TOOL);
    Command(ID_VIEW_GUITAR_TOOL);
    for (UINT id : {ID_VIEW_KEYBOARD_TOOL, ID_VIEW_GUITAR_TOOL}) {
        SCOPED_TRACE(id);
        ToolWindow(id)->SendMessage(WM_COMMAND, IDCANCEL);
        QCoreApplication::processEvents();
        EXPECT_EQ(ToolWindow(id), nullptr);
        EXPECT_FALSE(State(id).checked);
    }
}

// The guitar tool writes its chord with the note value chosen in the palette; without one its
// Save says what is missing and writes nothing.
TEST_F(ToolWindowsProgram, TheGuitarToolsSaveWithoutANoteValueSaysWhatIsMissing)
{
    MakeTabGroup();
    ActivateEditor(EDITOR_SCORE);
    Command(ID_VIEW_GUITAR_TOOL);
    CWnd* guitar = ToolWindow(ID_VIEW_GUITAR_TOOL);
    ASSERT_NE(guitar, nullptr);
    ASSERT_FALSE(CPaletteSheet::GetPalette()->IsShown());
    const int steps = Doc()->GetUndoStack()->GetCount();
    const auto save = [&] {
        guitar->SendMessage(WM_COMMAND, WPARAM(CDlgGuitar::IDC_SAVE | (UINT(BN_CLICKED) << 16)),
                            LPARAM(guitar->GetDlgItem(CDlgGuitar::IDC_SAVE)->m_hWnd));
        QCoreApplication::processEvents();
    };
    CModalRunner::Get().QueueMessageBoxAnswer(IDOK);
    save();
    ASSERT_EQ(CModalRunner::Get().MessageBoxesShown().size(), 1u);
    EXPECT_EQ(CModalRunner::Get().MessageBoxesShown()[0].text, kiv::LoadResString(IDS_GUITAR_SAVE_NO_VALUE));
    EXPECT_EQ(Doc()->GetUndoStack()->GetCount(), steps);

    // With the palette open on a note value the chord is written, without a word.
    Command(ID_VIEW_PALETTE);
    ASSERT_TRUE(CPaletteSheet::GetPalette()->IsShown());
    save();
    EXPECT_EQ(CModalRunner::Get().MessageBoxesShown().size(), 1u);
    EXPECT_EQ(Doc()->GetUndoStack()->GetCount(), steps + 1);
}

TEST_F(ToolWindowsProgram, ASongOpensWithThePaletteWhenTheSettingsSayItWasShown)
{
    ActivateEditor(EDITOR_PIANO_ROLL);
    for (const bool shown : {true, false, true}) {
        SCOPED_TRACE(shown);
        if (shown != CPaletteSheet::GetPalette()->IsShown())
            Command(ID_VIEW_PALETTE);
        // Closing the song keeps the state in the settings; the next song takes it.
        m_app->CloseAllDocuments(FALSE);
        QCoreApplication::processEvents();
        EXPECT_EQ(g_kivDocSettings.paletteCreated, shown ? 1 : 0);
        EXPECT_FALSE(CPaletteSheet::GetPalette()->IsShown());
        m_app->OnFileNew();
        QCoreApplication::processEvents();
        EXPECT_EQ(bool(CPaletteSheet::GetPalette()->IsShown()), shown);
        EXPECT_EQ(State(ID_VIEW_PALETTE).checked, shown);
    }
    // And across a restart, with a song opened from the command line.
    const std::string song = PathOf("song.kiv");
    ASSERT_TRUE(Doc()->OnSaveDocument(song.c_str()));
    m_arguments.push_back(song.c_str());
    Restart();
    ASSERT_NE(Doc(), nullptr);
    EXPECT_EQ(Doc()->GetPathName(), CString(song));
    EXPECT_TRUE(CPaletteSheet::GetPalette()->IsShown());
}

// What the settings say was open comes back with a new song, in the editor left active; the
// event list keeps no keyboard tool.
TEST_F(ToolWindowsProgram, TheSettingsReopenThePaletteAndTheKeyboardTool)
{
    struct Case {
        const char* name;
        int palette;
        int keyboard;
        int editor;
        bool paletteShown;
        bool keyboardShown;
    } cases[] = {
        {"both, score", 1, 1, EDITOR_SCORE, true, true},
        {"keyboard, piano roll", 0, 1, EDITOR_PIANO_ROLL, false, true},
        {"both, event list", 1, 1, EDITOR_EVENT_LIST, true, false},
        {"neither", 0, 0, EDITOR_SCORE, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_app->CloseAllDocuments(FALSE);
        QCoreApplication::processEvents();
        CKivDocSettings record;
        record.paletteCreated = c.palette;
        record.keyboardToolOpen = c.keyboard;
        record.scoreEditorOpen = c.editor == EDITOR_SCORE;
        record.pianoRollEditorOpen = c.editor == EDITOR_PIANO_ROLL;
        record.eventListEditorOpen = c.editor == EDITOR_EVENT_LIST;
        record.activeEditorKind = c.editor;
        WriteSettingsRecord(record);
        m_app->OnFileNew();
        QCoreApplication::processEvents();
        EXPECT_EQ(Frame()->GetEditorKind(), c.editor);
        EXPECT_EQ(bool(CPaletteSheet::GetPalette()->IsShown()), c.paletteShown);
        EXPECT_EQ(Frame()->IsKeyboardToolOpen(), c.keyboardShown);
        CWnd* keyboard = ToolWindow(ID_VIEW_KEYBOARD_TOOL);
        EXPECT_EQ(keyboard && keyboard->IsWindowVisible(), c.keyboardShown);
    }
}

TEST_F(ToolWindowsProgram, EachToolWindowComesBackWhereItWasLeftUnlessShiftAndCtrlAreHeld)
{
    kiv::SetWorkAreaHook([] { return CRect(0, 0, 1366, 768); });
    MakeTabGroup();
    ActivateEditor(EDITOR_SCORE);
    std::array<CRect, 4> left;
    for (size_t i = 0; i < kToolCommands.size(); ++i) {
        Command(kToolCommands[i]);
        CWnd* tool = ToolWindow(kToolCommands[i]);
        ASSERT_NE(tool, nullptr);
        CRect r;
        tool->GetWindowRect(&r);
        tool->MoveWindow(int(37 + 61 * i), int(53 + 29 * i), r.Width(), r.Height());
        tool->GetWindowRect(&left[i]);
    }
    for (const bool shiftAndCtrl : {false, true}) {
        SCOPED_TRACE(shiftAndCtrl);
        // Held from the start: the palette comes back with the song.
        if (shiftAndCtrl)
            kiv::SetKeyStateHook([](int key) { return SHORT(key == VK_SHIFT || key == VK_CONTROL ? 0x8000 : 0); });
        Restart();
        ASSERT_NE(Doc(), nullptr);
        MakeTabGroup();
        ActivateEditor(EDITOR_SCORE);
        for (size_t i = 0; i < kToolCommands.size(); ++i) {
            SCOPED_TRACE(kToolCommands[i]);
            // The palette comes back by itself with the song; the others by their commands.
            if (!ToolWindow(kToolCommands[i]) || !ToolWindow(kToolCommands[i])->IsWindowVisible())
                Command(kToolCommands[i]);
            CWnd* tool = ToolWindow(kToolCommands[i]);
            ASSERT_NE(tool, nullptr);
            EXPECT_TRUE(tool->IsWindowVisible());
            CRect placed;
            tool->GetWindowRect(&placed);
            if (shiftAndCtrl)
                EXPECT_NE(placed.TopLeft(), left[i].TopLeft());
            else
                EXPECT_EQ(placed, left[i]);
        }
        kiv::SetKeyStateHook({});
    }
    kiv::SetWorkAreaHook(nullptr);
}

}  // namespace
}  // namespace kiv::test
