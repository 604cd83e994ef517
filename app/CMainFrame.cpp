/*
 * Connects the active document with the bars and tool windows that the editors share.
 * SetActiveDocument hands a song to the track list, locator and mixer, and SetEditorKind fits the
 * tool windows to the editor in use. Player notices arrive as window messages: they move the
 * locator and record which ticks were played, and a stop while recording turns that range and the
 * record buffers into song events. PostNotify and QueueMidiAlert merely post to the window, so
 * what they ask for runs later in its message loop. Tool windows are optional, so their pointers
 * are tested before use.
 */
#include "CMainFrame.h"

#include "CBeatMap.h"
#include "CCmdUI.h"
#include "CChildFrame.h"
#include "Clipboard.h"
#include "CHintParam.h"
#include "CDlgDrumSetAssign.h"
#include "CDlgMidiPort.h"
#include "CDocModalScope.h"
#include "CEventList.h"
#include "CKivApp.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CKivView.h"
#include "CMDIChildWnd.h"
#include "CMenu.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPianoView.h"
#include "CRecordablePlayer.h"
#include "CSplashWnd.h"
#include "CStUndoRegister.h"
#include "CStringTable.h"
#include "CUpdateHint.h"
#include "CView.h"
#include "CWaitCursor.h"
#include "EEditTool.h"
#include "EEditorKind.h"
#include "EKivHint.h"
#include "EPlayerNotify.h"
#include "EventUtils.h"
#include "KeyState.h"
#include "KivResourceIds.h"
#include "MidiAlert.h"
#include "MidiMessages.h"
#include "PortSetting.h"
#include "ShellUtils.h"
#include "ToneFiles.h"
#include "WindowPlacement.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace {

// The separator comes first and makes pane 0, the text pane that SetActiveDocument writes its
// notice to.
constexpr UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_KANA, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
constexpr DWORD kBarStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC;
const CRect kBarBorders(2, 2, 2, 2);
// A note longer than this is split into tied pieces when a take is committed.
constexpr int kLongestNote = 1920;

// The end of an event: its tick plus its length less one (a length below 1 counts as 1).
int EndOf(const CMidiEvent& e) { return e.GetTick() + std::max(e.GetLength() - 1, 0); }

// Moves every event of the source into the target at its tick; the source ends empty.
void MoveEvents(CEventList& source, CEventList& target)
{
    for (const auto& [tick, event] : source)
        target.Insert(event, tick);
    source.RemoveAll();
}

}  // namespace

CMainFrame::CMainFrame()
    : m_pLocatorBar(std::make_unique<CLocatorToolBar>()), m_progress("处理中", 40, 100, FALSE, 0)
{
    HandleMessage(WM_KIV_PLAYER_NOTIFY, &CMainFrame::OnPlayerNotify);
    HandleMessage(WM_KIV_PROGRESS, &CMainFrame::OnProgress);
    HandleMessage(WM_KIV_CURRENT_TRACK, &CMainFrame::OnCurrentTrack);
    HandleMessage(WM_DROPFILES, &CMainFrame::OnDropFiles);
    HandleMessage(WM_KIV_MIDI_ALERT, &CMainFrame::OnMidiAlert);
    HandleCommand(ID_VIEW_PALETTE, &CMainFrame::OnViewPalette);
    HandleUpdateUI(ID_VIEW_PALETTE, &CMainFrame::OnUpdateViewPalette);
    HandleCommand(ID_VIEW_MIXER, &CMainFrame::OnViewMixer);
    HandleUpdateUI(ID_VIEW_MIXER, &CMainFrame::OnUpdateViewMixer);
    HandleCommand(ID_VIEW_KEYBOARD_TOOL, &CMainFrame::OnViewKeyboardTool);
    HandleUpdateUI(ID_VIEW_KEYBOARD_TOOL, &CMainFrame::OnUpdateViewKeyboardTool);
    HandleCommand(ID_VIEW_GUITAR_TOOL, &CMainFrame::OnViewGuitarTool);
    HandleUpdateUI(ID_VIEW_GUITAR_TOOL, &CMainFrame::OnUpdateViewGuitarTool);
    HandleCommand(ID_VIEW_TRACK_LIST, &CMainFrame::OnViewTrackList);
    HandleUpdateUI(ID_VIEW_TRACK_LIST, &CMainFrame::OnUpdateViewTrackList);
    // The command range must hold nothing but toolbar ids that BarOfCommand knows: for another id
    // the command would do nothing.
    HandleCommandRange(ID_VIEW_FILE_TOOLBAR, ID_VIEW_EDITOR_TOOLBAR, &CMainFrame::OnViewToolBar);
    HandleUpdateUIRange(ID_VIEW_FILE_TOOLBAR, ID_VIEW_EDITOR_TOOLBAR, &CMainFrame::OnUpdateViewToolBar);
    // The tool ids must stay contiguous from the arrow to the track unit, since OnCreate walks the
    // same range to make their buttons one check group.
    HandleCommandRange(ID_EDIT_ARROW, ID_EDIT_TRACK_UNIT, &CMainFrame::OnEditTool);
    HandleUpdateUIRange(ID_EDIT_ARROW, ID_EDIT_TRACK_UNIT, &CMainFrame::OnUpdateEditTool);
    HandleCommand(ID_DRUM_SET_ASSIGN, &CMainFrame::OnDrumSetAssign);
    HandleUpdateUI(ID_DRUM_SET_ASSIGN, &CMainFrame::OnUpdateDrumSetAssign);
    HandleCommand(ID_MIDI_PORT_SETTINGS, &CMainFrame::OnMidiPortSettings);
}

// The palette, locator bar and mixer go here in a fixed order, whatever the order of the members'
// declaration. The keyboard and guitar tools went earlier, in OnDestroy.
CMainFrame::~CMainFrame()
{
    m_pPalette.reset();
    m_pLocatorBar.reset();
    m_pMixer.reset();
}

// ---- Creation and the bars ----

BOOL CMainFrame::CreateToolBar(CToolBar& bar, UINT id, UINT resourceId, UINT captionId, DWORD style)
{
    // A bar whose buttons cannot be loaded fails like one without a window; OnCreate then gives up
    // the whole main window.
    if (!bar.CreateEx(this, 0, style, kBarBorders, id) || !bar.LoadToolBar(resourceId))
        return FALSE;
    bar.EnableDocking(CBRS_ALIGN_TOP);
    bar.SetWindowText(kiv::LoadResString(captionId));
    return TRUE;
}

// Returning -1 at any step makes the creation of the main window fail. The order matters: bars are
// made before they are docked, and the saved layout is loaded after both, because it can place
// only bars that exist.
int CMainFrame::OnCreate(void* createStruct)
{
    if (CMDIFrameWnd::OnCreate(createStruct) == -1)
        return -1;
    // From here on PostNotify has a target. The release pairs with its acquire, so a thread that
    // reads the handle also sees what was written before it.
    m_hNotifyTarget.store(m_hWnd, std::memory_order_release);
    CSplashWnd::Show(this);
    if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(kIndicators, int(std::size(kIndicators))))
        return -1;
    if (!CreateToolBar(m_wndFileBar, ID_FILE_BAR, IDR_FILE_TOOLBAR, IDS_FILE_TOOLBAR, kBarStyle | CBRS_FLOAT_MULTI) ||
        !CreateToolBar(m_wndEditorBar, ID_EDITOR_BAR, IDR_EDITOR_TOOLBAR, IDS_EDITOR_TOOLBAR, kBarStyle) ||
        !CreateToolBar(m_wndModeBar, ID_MODE_BAR, IDR_MODE_TOOLBAR, IDS_MODE_TOOLBAR, kBarStyle | CBRS_FLOAT_MULTI) ||
        !CreateToolBar(m_wndPlayerBar, ID_PLAYER_BAR, IDR_PLAYER_TOOLBAR, IDS_PLAYER_TOOLBAR, kBarStyle | CBRS_FLOAT_MULTI))
        return -1;
    const int dropDown = m_wndEditorBar.CommandToIndex(ID_EVENT_LIST_BUTTON);
    // The style is added to the button's own. A press on its arrow then arrives in OnNotify as
    // TBN_DROPDOWN.
    m_wndEditorBar.SetButtonStyle(dropDown, m_wndEditorBar.GetButtonStyle(dropDown) | TBBS_DROPDOWN);
    // Buttons of one check group release each other; the arrow starts pressed.
    for (UINT id = ID_EDIT_ARROW; id <= ID_EDIT_TRACK_UNIT; ++id)
        m_wndModeBar.SetButtonStyle(m_wndModeBar.CommandToIndex(id), UINT(TBBS_CHECKGROUP) | (id == ID_EDIT_ARROW ? UINT(TBBS_CHECKED) : 0u));
    if (!m_pLocatorBar->Create(this, kBarStyle | CBRS_FLOAT_MULTI, kBarBorders, ID_LOCATOR_BAR))
        return -1;
    m_pLocatorBar->EnableDocking(CBRS_ALIGN_TOP);
    m_pLocatorBar->SetWindowText(kiv::LoadResString(IDS_LOCATOR_TOOLBAR));
    if (!m_wndGridBar.Create(this, kBarStyle | CBRS_FLOAT_MULTI, kBarBorders, ID_GRID_BAR))
        return -1;
    m_wndGridBar.EnableDocking(CBRS_ALIGN_TOP);
    m_wndGridBar.SetWindowText(kiv::LoadResString(IDS_GRID_TOOLBAR));

    // The frame must accept docking before the bars below are docked to it.
    EnableDocking(CBRS_ALIGN_ANY);
    // One row at the top, in this order.
    for (CControlBar* bar : {static_cast<CControlBar*>(&m_wndFileBar), static_cast<CControlBar*>(&m_wndEditorBar),
                             static_cast<CControlBar*>(&m_wndModeBar), static_cast<CControlBar*>(&m_wndPlayerBar),
                             static_cast<CControlBar*>(m_pLocatorBar.get()), static_cast<CControlBar*>(&m_wndGridBar)})
        DockControlBar(bar, AFX_IDW_DOCKBAR_TOP);

    if (!m_wndTrackList.Create(kiv::LoadResString(IDS_TRACK_LIST_BAR), this, ID_TRACK_LIST_BAR,
                               WS_CHILD | WS_VISIBLE | CBRS_LEFT))
        return -1;
    m_wndTrackList.SetBarStyle(m_wndTrackList.GetBarStyle() | CBRS_SIZE_DYNAMIC);
    m_wndTrackList.EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
    DockControlBar(&m_wndTrackList, AFX_IDW_DOCKBAR_LEFT);

    LoadBarState(kBarStateName);  // a damaged layout leaves the default one
    // This makes the palette object; its window waits for Create in OnViewPalette. A set
    // m_pPalette therefore does not mean that there is a window, and without a factory it stays
    // null.
    if (CToolWindows::Palette())
        m_pPalette = CToolWindows::Palette()();
    DragAcceptFiles(TRUE);
    return 0;
}

void CMainFrame::OnClose()
{
    // Layout and placement are saved first, because the base handler may destroy the window and
    // with it the bars to be read.
    SaveBarState(kBarStateName);
    SaveMainWindowPlacement(this);
    CMDIFrameWnd::OnClose();
}

void CMainFrame::OnDestroy()
{
    // The timer stops first, so no edit request is applied to a window on its way out. Clearing
    // the handle then makes PostNotify return FALSE on any thread. The keyboard and guitar tools
    // go while their parent window still exists, before the base handler runs.
    StopCallbackTimer();
    m_hNotifyTarget.store(nullptr, std::memory_order_release);
    if (m_pKeyboard)
        m_pKeyboard.reset();
    if (m_pGuitar)
        m_pGuitar.reset();
    CMDIFrameWnd::OnDestroy();
}

void CMainFrame::OnSize(UINT type, int cx, int cy)
{
    // Qt keeps the bars' layout across minimising; only the flag is kept.
    m_bMinimized = type == SIZE_MINIMIZED;
    CMDIFrameWnd::OnSize(type, cx, cy);
    // A minimised frame has no room to arrange; the layout is redone at the size message that
    // restores it.
    if (!m_bMinimized)
        RecalcLayout();
}

// After the usual layout, brings back an editor window that lies wholly outside the MDI client
// area. For a client of 800 by 600, a window with its left edge at 900 has no overlap and moves to
// 0, 0 with its size kept; one at 790 still shows 10 pixels and stays. Minimised and maximised
// windows are passed over, as they have no free position to correct.
void CMainFrame::RecalcLayout(BOOL notify)
{
    CMDIFrameWnd::RecalcLayout(notify);
    const CRect client = GetMDIClientRect();
    // Indexed by the editor kind, 1 to 3, so that one window of each kind is looked at, the first
    // that is neither minimised nor maximised.
    bool seen[4] = {false, false, false, false};
    for (CMDIChildWnd* child : GetChildFrames()) {
        auto* frame = dynamic_cast<CChildFrame*>(child);
        if (!frame || seen[frame->GetEditorKind()] || frame->IsIconic() || frame->IsZoomed())
            continue;
        seen[frame->GetEditorKind()] = true;
        WINDOWPLACEMENT wp;
        if (!frame->GetWindowPlacement(&wp))
            continue;
        CRect r(wp.rcNormalPosition);
        CRect overlap;
        if (!r.IsRectEmpty() && !client.IsRectEmpty() && !overlap.IntersectRect(r, client))
            frame->MoveWindow(0, 0, r.Width(), r.Height(), TRUE);
    }
}

// ---- The active document and the editors ----

void CMainFrame::SetActiveDocument(CKivDoc* document)
{
    if (!document && m_pActiveDoc)
        StopCallbackTimer();  // a closed document gets no blink or apply
    // Set before the bars are told, so that a call from them back into the frame finds the new
    // document. Null is passed on too, which makes them let go of a closed one.
    m_pActiveDoc = document;
    m_wndTrackList.SetDocument(document);
    if (m_pLocatorBar)
        m_pLocatorBar->SetDocument(document);
    if (m_pMixer)
        m_pMixer->SetDocument(document);
    // Once: why playback may stumble on a busy machine.
    if (document && CSimplePlayer::TakeLowPriorityNotice())
        m_wndStatusBar.SetPaneText(0, kiv::LoadResString(IDS_MIDI_PRIORITY_LOW));
    // The warning box comes last because it runs a message loop of its own: by then the bars and
    // the mixer already have the new document. Reading the warning clears it, so the next document
    // brings no second box.
    if (auto* app = dynamic_cast<CKivApp*>(AfxGetApp()))
        if (const CString warning = app->TakePendingWarning(); !warning.IsEmpty())
            MessageBox(warning, nullptr, MB_ICONEXCLAMATION);
}

void CMainFrame::UpdateTitle()
{
    CString title = kiv::LoadResString(IDR_MAINFRAME);
    if (m_pActiveDoc)
        title += " - " + m_pActiveDoc->GetTitle();
    SetWindowText(title);
}

// The score shows the keyboard and the guitar, the piano roll the keyboard alone, the event list
// neither. A hidden tool keeps its object and comes back at a later switch. The kind is stored
// before the document is tested, so OnViewPalette and the menu updates know it even when no song
// was open at the switch.
void CMainFrame::SetEditorKind(int kind)
{
    m_nEditorKind = kind;
    if (!m_pActiveDoc)
        return;
    const bool busy = m_pActiveDoc->IsPlayerBusy();
    switch (kind) {
    case EDITOR_SCORE:
        if (m_pKeyboard)
            m_pKeyboard->ShowWindow(true);
        if (m_pGuitar)
            m_pGuitar->ShowWindow(true);
        break;
    case EDITOR_PIANO_ROLL:
        if (m_pKeyboard)
            m_pKeyboard->ShowWindow(true);
        if (m_pGuitar)
            m_pGuitar->ShowWindow(false);
        break;
    case EDITOR_EVENT_LIST:
        if (m_pKeyboard)
            m_pKeyboard->ShowWindow(false);
        if (m_pGuitar)
            m_pGuitar->ShowWindow(false);
        // These two tools are not kept in the event list; the arrow takes over. SetEditTool takes
        // a command id while GetEditTool returns an EEditTool value, so the two must not be
        // exchanged.
        if (m_pActiveDoc->GetEditTool() == EDIT_TOOL_BAR_UNIT || m_pActiveDoc->GetEditTool() == EDIT_TOOL_TRACK_UNIT)
            m_pActiveDoc->SetEditTool(ID_EDIT_ARROW);
        break;
    // An unknown kind stays stored but changes no window, selection or palette.
    default: return;
    }
    // The editors left keep no selection marks of their own while the player is idle.
    if (!busy)
        for (int other = EDITOR_SCORE; other <= EDITOR_PIANO_ROLL; ++other)
            if (other != kind)
                if (CView* view = FindEditorView(other))
                    view->SendMessage(WM_KIV_CLEAR_SELECTION);
    m_wndTrackList.MarkRowsForEditor(kind, true);
    if (m_pPalette)
        m_pPalette->SetMode(kind);
}

void CMainFrame::ClearEditorSelections()
{
    // The score and the piano roll are asked, not the event list. The message is sent and not
    // posted, so the marks have been dealt with when this returns.
    for (int kind = EDITOR_SCORE; kind <= EDITOR_PIANO_ROLL; ++kind)
        if (CView* view = FindEditorView(kind))
            view->SendMessage(WM_KIV_CLEAR_SELECTION);
}

CView* CMainFrame::FindEditorView(int kind) const { return m_pActiveDoc ? m_pActiveDoc->FindEditorView(kind) : nullptr; }

bool CMainFrame::HasEditorView(int kind) const { return FindEditorView(kind) != nullptr; }

// Null for the event list and for unknown kinds. For the piano roll the result is certain to be a
// CPianoView, because the search skips the window's other time views.
CKivView* CMainFrame::FindEditorTimeView(int kind) const
{
    if (!m_pActiveDoc || (kind != EDITOR_SCORE && kind != EDITOR_PIANO_ROLL))
        return nullptr;
    // The piano window's panes are several time views (the roll, its tone lane): the roll is the
    // one asked about.
    for (CView* view : m_pActiveDoc->GetViews())
        if (CKivDoc::EditorKindOf(view) == kind)
            if (auto* timeView = dynamic_cast<CKivView*>(view);
                timeView && (kind != EDITOR_PIANO_ROLL || dynamic_cast<CPianoView*>(view)))
                return timeView;
    return nullptr;
}

int CMainFrame::GetPianoCaretKey() const
{
    // The static_cast relies on FindEditorTimeView giving nothing but a CPianoView for this kind.
    auto* piano = static_cast<CPianoView*>(FindEditorTimeView(EDITOR_PIANO_ROLL));
    // -1 means that there is no piano roll; 0 could not say so, being a valid MIDI key.
    return piano ? piano->GetCurrentKey() : -1;
}

int CMainFrame::GetScoreLayoutMode() const
{
    CKivView* score = FindEditorTimeView(EDITOR_SCORE);
    return score ? score->GetLayoutMode() : 0;
}

void CMainFrame::SetScoreLayoutMode(int mode)
{
    CKivView* score = FindEditorTimeView(EDITOR_SCORE);
    if (!score || score->GetLayoutMode() == mode)
        return;
    score->SetLayoutMode(mode);
    // This must follow SetLayoutMode, because the scroll bars are chosen by the mode the view
    // reports now.
    RefreshEditorScrollBars(EDITOR_SCORE);
    score->Invalidate();
}

void CMainFrame::RefreshEditorScrollBars(int kind)
{
    CKivView* view = FindEditorTimeView(kind);
    if (!view)
        return;
    // The general update goes first, so that it cannot undo the disabling of the horizontal bar
    // below.
    view->UpdateBars();
    // The folded score runs down the page: it has no horizontal scrolling.
    if (kind == EDITOR_SCORE && view->GetLayoutMode() == CKivView::LAYOUT_FOLDED)
        view->EnableScrollBarCtrl(SB_HORZ, FALSE);
}

// The frame keeps track ids and not pointers, so a track deleted in the meantime leaves nothing
// dangling here. The id is looked up afresh in the song that is active at the call. The score has
// no track of its own in this sense and gets null.
CTrack* CMainFrame::GetEditorTrack(int kind) const
{
    if (kind != EDITOR_PIANO_ROLL && kind != EDITOR_EVENT_LIST)
        return nullptr;
    if (m_editorTrackIds[kind] == kNoEditorTrack || !m_pActiveDoc || !m_pActiveDoc->GetSong())
        return nullptr;
    return m_pActiveDoc->GetSong()->FindTrack(m_editorTrackIds[kind]);
}

bool CMainFrame::IsEditorViewVisible(int kind) const
{
    CView* view = FindEditorView(kind);
    return view && view->IsWindowVisible();
}

// Only the program's own records go: another program's clipboard content is not ours to drop.
void CMainFrame::EmptyClipboard() { kiv::EmptyClipboard(); }

void CMainFrame::ActivateMainWindow()
{
    if (IsIconic())
        ShowWindow(SW_RESTORE);
    SetForegroundWindow();
}

void CMainFrame::NotifyActiveViewLocate(int tick)
{
    CMDIChildWnd* child = MDIGetActive();
    // The message goes straight to the active view and past OnPlayerNotify, so the locator and
    // m_nCurrentPos stay as they are.
    if (CView* view = child ? child->GetActiveView() : nullptr)
        view->SendMessage(WM_KIV_PLAYER_NOTIFY, PLAYER_NOTIFY_LOCATED_PLAY, tick);
}

bool CMainFrame::SendToEditorView(int kind, UINT commandId)
{
    CView* view = FindEditorView(kind);
    // Asking the view directly skips the frame's routing, so the command reaches that editor even
    // when another one is in front. False means that there is no such view or that the command was
    // not handled.
    return view && view->OnCmdMsg(commandId, CN_COMMAND, nullptr, nullptr);
}

bool CMainFrame::UpdateEditorViewCommand(int kind, CCmdUI* ui)
{
    CView* view = FindEditorView(kind);
    return view && ui && view->OnCmdMsg(ui->m_nID, CN_UPDATE_COMMAND_UI, ui, nullptr);
}

// Posted, so the command runs after the caller's own handler has returned.
void CMainFrame::PostCommand(UINT commandId) { PostMessage(WM_COMMAND, commandId); }

void CMainFrame::SetLocatorPosition(int tick)
{
    if (m_pLocatorBar)
        m_pLocatorBar->SetPosition(tick);
}

void CMainFrame::SetGridState(int gridSnap, bool shown) { m_wndGridBar.SetGridState(gridSnap, shown); }

// ---- Track list and mixer ----

bool CMainFrame::IsTrackListSender(const CView* sender) const { return m_wndTrackList.IsListControl(sender); }
void CMainFrame::UpdateTrackRow(int trackId) { m_wndTrackList.UpdateTrackRow(trackId); }
void CMainFrame::RefreshTrackList(bool rebuild) { m_wndTrackList.RefreshList(rebuild); }

void CMainFrame::RefreshMixerStrips()
{
    if (m_pMixer)
        m_pMixer->UpdateStrips();
}

void CMainFrame::RelayoutMixer(bool rebuild)
{
    if (m_pMixer)
        m_pMixer->ArrangeStrips(rebuild);
}

// ---- Tool windows ----

bool CMainFrame::IsPaletteCreated() const { return m_pPalette && m_pPalette->IsCreated() && m_pPalette->HasWindow(); }

void CMainFrame::ClosePalette()
{
    // The window goes but the object stays, so OnViewPalette can create the window again.
    if (m_pPalette && m_pPalette->IsShown())
        m_pPalette->DestroyWindow();
}

void CMainFrame::SetPaletteScoreInputMethod(int method)
{
    if (m_pPalette)
        m_pPalette->SetScoreInputMethod(method);
}

void CMainFrame::PaletteSelectionChanged(CKivSong* song)
{
    if (m_pPalette)
        m_pPalette->OnSelectionChanged(song);
}

bool CMainFrame::IsToolWindowActive() const
{
    return (m_pKeyboard && m_pKeyboard->IsActiveWindow()) || (m_pGuitar && m_pGuitar->IsActiveWindow());
}

// Makes the keyboard at first use and otherwise just shows it; a document is required for the
// making. If Create fails the object is dropped again, because a set m_pKeyboard is what the
// menu's check mark and OnViewKeyboardTool take as an open tool.
void CMainFrame::ShowKeyboardTool()
{
    if (!m_pKeyboard) {
        if (!m_pActiveDoc || !CToolWindows::KeyboardTool())
            return;
        m_pKeyboard = CToolWindows::KeyboardTool()();
        if (!m_pKeyboard->Create(this)) {
            m_pKeyboard.reset();
            return;
        }
    }
    m_pKeyboard->ShowWindow(true);
    m_pKeyboard->SetDocument(m_pActiveDoc);
}

bool CMainFrame::CloseKeyboardTool()
{
    if (!m_pKeyboard)
        return false;
    if (m_pActiveDoc)
        m_pActiveDoc->SetEditLock(0, TRUE);
    m_pKeyboard.reset();
    return true;
}

void CMainFrame::NotifyKeyboardTool(CView* sender, LPARAM hint, CObject* hintObject)
{
    if (m_pKeyboard)
        m_pKeyboard->OnDocUpdate(sender, hint, hintObject);
}

void CMainFrame::OpenGuitarTool()
{
    // OnViewGuitarTool toggles, so it may be called only while there is no tool: with one open it
    // would close it.
    if (!m_pGuitar)
        OnViewGuitarTool();
}

bool CMainFrame::CloseGuitarTool()
{
    if (!m_pGuitar)
        return false;
    m_pGuitar.reset();
    return true;
}

void CMainFrame::NotifyGuitarTool(CView* sender, LPARAM hint, CObject* hintObject)
{
    if (m_pGuitar)
        m_pGuitar->OnDocUpdate(sender, hint, hintObject);
}

// There are three cases: a palette that is shown is destroyed, one made but hidden is left alone,
// and one without a window is created, given its mode and shown. The guitar tool hears 0 before
// the palette goes and 1 after it has appeared.
void CMainFrame::OnViewPalette()
{
    if (!m_pPalette)
        return;
    if (m_pPalette->IsShown()) {
        if (m_pGuitar)
            m_pGuitar->OnDocUpdate(nullptr, MakeHint(KIVHINT_PALETTE_CLOSED, 0), nullptr);
        m_pPalette->DestroyWindow();
        return;
    }
    if (m_pPalette->HasWindow())
        return;  // made but hidden: left as it is
    if (!m_pPalette->Create(this))
        return;
    // SetEditorKind stores any value it is given, so the kind is checked here before it becomes
    // the palette's mode.
    if (m_nEditorKind >= EDITOR_SCORE && m_nEditorKind <= EDITOR_EVENT_LIST)
        m_pPalette->SetMode(m_nEditorKind);
    m_pPalette->Show();
    if (m_pGuitar)
        m_pGuitar->OnDocUpdate(nullptr, MakeHint(KIVHINT_PALETTE_CLOSED, 1), nullptr);
}

void CMainFrame::OnUpdateViewPalette(CCmdUI* ui)
{
    ui->Enable(m_pPalette && m_pActiveDoc && !m_pActiveDoc->GetPlayer()->IsPlaying());
    ui->SetCheck(m_pPalette && m_pPalette->IsShown() ? 1 : 0);
}

// The mixer is made once and then hidden and shown, unlike the keyboard and guitar, which this
// kind of command destroys. m_bMixerNotCreated tells the object from its window: when Create fails
// the object stays and the next use of the command tries again.
void CMainFrame::OnViewMixer()
{
    if (!CToolWindows::Mixer())
        return;
    if (!m_pMixer)
        m_pMixer = CToolWindows::Mixer()();
    if (m_bMixerNotCreated) {
        if (!m_pMixer->Create(this))
            return;
        m_bMixerNotCreated = false;
    }
    if (m_pMixer->IsShown()) {
        m_pMixer->SetShown(false);
        m_pMixer->ShowWindow(false);
    } else {
        // A mixer made just now has missed SetActiveDocument, so it gets the document here, before
        // it appears.
        m_pMixer->SetDocument(m_pActiveDoc);
        m_pMixer->SetShown(true);
        m_pMixer->ShowWindow(true);
    }
}

void CMainFrame::OnUpdateViewMixer(CCmdUI* ui)
{
    ui->Enable(CToolWindows::Mixer() && m_pActiveDoc);
    ui->SetCheck(m_pMixer && m_pMixer->IsShown() ? 1 : 0);
}

void CMainFrame::OnViewKeyboardTool()
{
    if (m_pKeyboard) {
        CloseKeyboardTool();
        return;
    }
    ShowKeyboardTool();
}

void CMainFrame::OnUpdateViewKeyboardTool(CCmdUI* ui)
{
    ui->SetCheck(m_pKeyboard ? 1 : 0);
    // A busy player prevents the opening of the keyboard, not the closing of one that is open.
    if (!CToolWindows::KeyboardTool() || !m_pActiveDoc || !m_pActiveDoc->GetSong() ||
        (!m_pKeyboard && m_pActiveDoc->IsPlayerBusy())) {
        ui->Enable(FALSE);
        return;
    }
    // Outside the score and the piano roll the command stays enabled just for a keyboard still in
    // view, so that it can be closed.
    ui->Enable(m_nEditorKind == EDITOR_SCORE || m_nEditorKind == EDITOR_PIANO_ROLL || (m_pKeyboard && m_pKeyboard->IsVisible()));
}

void CMainFrame::OnViewGuitarTool()
{
    if (m_pGuitar) {
        m_pGuitar.reset();
        return;
    }
    if (!m_pActiveDoc || !CToolWindows::GuitarTool())
        return;
    // The object is dropped again if its window fails, since a set m_pGuitar counts as an open
    // tool. The document is given before the window shows, so the first picture already has a song
    // behind it.
    m_pGuitar = CToolWindows::GuitarTool()();
    if (!m_pGuitar->Create(this)) {
        m_pGuitar.reset();
        return;
    }
    m_pGuitar->SetDocument(m_pActiveDoc);
    m_pGuitar->ShowWindow(true);
}

void CMainFrame::OnUpdateViewGuitarTool(CCmdUI* ui)
{
    ui->SetCheck(m_pGuitar ? 1 : 0);
    // Opening needs the score editor, a song with a tab track, and neither playback nor an edit
    // lock or request. An open tool may be closed while the document is busy, but the score must
    // still be the editor in use.
    ui->Enable(CToolWindows::GuitarTool() && m_pActiveDoc && m_pActiveDoc->GetSong() &&
               m_pActiveDoc->GetSong()->GetTabFirstTrack() &&
               (m_pGuitar || !m_pActiveDoc->IsBusy(CKivDoc::BUSY_PLAYING | CKivDoc::BUSY_EDIT_LOCK | CKivDoc::BUSY_EDIT_REQUEST)) &&
               m_nEditorKind == EDITOR_SCORE);
}

// ---- Bars ----

void CMainFrame::OnViewTrackList() { ShowControlBar(&m_wndTrackList, !m_wndTrackList.IsWindowVisible(), FALSE); }

void CMainFrame::OnUpdateViewTrackList(CCmdUI* ui) { ui->SetCheck(m_wndTrackList.IsWindowVisible() ? 1 : 0); }

// Null for a command without a bar: OnViewToolBar then does nothing and the menu item shows no
// check mark.
CToolBar* CMainFrame::BarOfCommand(UINT id)
{
    switch (id) {
    case ID_VIEW_FILE_TOOLBAR: return &m_wndFileBar;
    case ID_VIEW_MODE_TOOLBAR: return &m_wndModeBar;
    case ID_VIEW_PLAYER_TOOLBAR: return &m_wndPlayerBar;
    case ID_VIEW_LOCATOR_TOOLBAR: return m_pLocatorBar.get();
    case ID_VIEW_GRID_TOOLBAR: return &m_wndGridBar;
    case ID_VIEW_EDITOR_TOOLBAR: return &m_wndEditorBar;
    default: return nullptr;
    }
}

void CMainFrame::OnViewToolBar(UINT id)
{
    if (CToolBar* bar = BarOfCommand(id))
        ShowControlBar(bar, !bar->IsWindowVisible(), FALSE);
}

void CMainFrame::OnUpdateViewToolBar(CCmdUI* ui)
{
    CToolBar* bar = BarOfCommand(ui->m_nID);
    ui->Enable(TRUE);
    ui->SetCheck(bar && bar->IsWindowVisible() ? 1 : 0);
}

// Playback turns the tool tips off and the stop turns them on again (OnPlayerNotify). Just the
// tool tip bit changes; the editor bar is not in the list and keeps its tips.
void CMainFrame::EnableBarToolTips(bool enable)
{
    for (CToolBar* bar : {static_cast<CToolBar*>(&m_wndFileBar), static_cast<CToolBar*>(&m_wndGridBar),
                          static_cast<CToolBar*>(&m_wndModeBar), static_cast<CToolBar*>(&m_wndPlayerBar),
                          static_cast<CToolBar*>(m_pLocatorBar.get())})
        bar->SetBarStyle(enable ? bar->GetBarStyle() | CBRS_TOOLTIPS : bar->GetBarStyle() & ~DWORD(CBRS_TOOLTIPS));
}

BOOL CMainFrame::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr->code == TBN_DROPDOWN && hdr->hwndFrom == m_wndEditorBar.m_hWnd) {
        auto* info = reinterpret_cast<NMTOOLBAR*>(lParam);
        if (UINT(info->iItem) == ID_EVENT_LIST_BUTTON) {
            CMenu menu;
            if (menu.LoadMenu(IDR_EVENT_EDITOR_MENU))
                if (CMenu* popup = menu.GetSubMenu(0)) {
                    CRect button(info->rcButton);
                    // The popup menu takes screen coordinates, while the notification gives the
                    // button's place within the bar. The menu opens at the button's lower left
                    // corner.
                    m_wndEditorBar.ClientToScreen(&button);
                    popup->TrackPopupMenu(TPM_VERTICAL, button.left, button.bottom, this, &button);
                }
            *result = TBDDRET_NODEFAULT;
            return TRUE;
        }
    }
    return CMDIFrameWnd::OnNotify(wParam, lParam, result);
}

// ---- Commands ----

void CMainFrame::OnEditTool(UINT id)
{
    if (!m_pActiveDoc)
        return;
    m_pActiveDoc->SetEditTool(id);
    // The pencil enters notes from the palette: it opens with it.
    if (m_pActiveDoc->GetEditTool() == EDIT_TOOL_PENCIL && m_pPalette && !m_pPalette->IsShown()) {
        OnViewPalette();
        // Set a second time, so that the pencil is in force whatever the opening of the palette
        // did to the tool.
        m_pActiveDoc->SetEditTool(id);
    }
}

void CMainFrame::OnUpdateEditTool(CCmdUI* ui)
{
    if (m_pActiveDoc)
        m_pActiveDoc->OnUpdateEditCommands(ui);
    else
        ui->Enable(FALSE);
}

void CMainFrame::OnDrumSetAssign() { CDlgDrumSetAssign::RunForDocument(m_pActiveDoc, this); }

void CMainFrame::OnUpdateDrumSetAssign(CCmdUI* ui)
{
    ui->Enable(m_pActiveDoc && !m_pActiveDoc->IsBusy(CKivDoc::BUSY_PLAYING | CKivDoc::BUSY_EDIT_LOCK |
                                                      CKivDoc::BUSY_EDIT_REQUEST));
}

void CMainFrame::OnMidiPortSettings()
{
    {
        // The inner block ends the modal scope before the ports are attached. A cancel, or OK
        // without a document, leaves through the return, and the scope's destructor still runs.
        CDocModalScope scope(m_pActiveDoc);
        CDlgMidiPort dialog(m_pActiveDoc, this);
        if (dialog.DoModal() != IDOK || !m_pActiveDoc)
            return;
    }
    // The song's tracks take the ports as now set.
    CWaitCursor wait;
    m_pActiveDoc->AttachMidiDevice();
}

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (!m_pActiveDoc || !m_pActiveDoc->GetPlayer()->IsPlaying())
        return CMDIFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    // While the song plays: the player bar, the frame, the application, then the active view
    // (and its document); the child frames are not asked.
    if (m_wndPlayerBar.m_hWnd && m_wndPlayerBar.IsWindowVisible() &&
        m_wndPlayerBar.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // This calls CWnd's version on purpose: the MDI frame's version would ask the active child
    // frame first, which is to be left out during playback.
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWinApp* app = AfxGetApp(); app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // The view comes last, so a command that the frame or the application handles does not reach
    // the editor while the song plays.
    CMDIChildWnd* child = MDIGetActive();
    CView* view = child ? child->GetActiveView() : nullptr;
    return view && view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMainFrame::PreTranslateMessage(MSG* msg)
{
    // The palette sees a message before the accelerators do, but not while the player is busy.
    if (m_pPalette && m_pPalette->IsShown() && m_pActiveDoc && !m_pActiveDoc->IsPlayerBusy() &&
        m_pPalette->PreTranslateMessage(msg))
        return TRUE;
    // A key without Ctrl or Alt typed into an edit field is the field's (Delete in the locator),
    // not an accelerator; so are the field's own clipboard keys, which would otherwise cut, copy
    // or paste the song's events.
    if (msg->message == WM_KEYDOWN)
        if (CWnd* focus = CWnd::GetFocus(); focus && focus->GetClassName().CompareNoCase("Edit") == 0) {
            // These are the letters of copy, cut and paste, and Insert for the older combinations
            // with Ctrl and Shift.
            const bool clipboardKey = msg->wParam == 'C' || msg->wParam == 'X' || msg->wParam == 'V' || msg->wParam == VK_INSERT;
            // GetKeyState is negative while a key is held. Delete alone and Ctrl+C therefore
            // return FALSE here and go to the edit field, while Ctrl+S goes on to the
            // accelerators.
            if (GetKeyState(VK_CONTROL) >= 0 || clipboardKey)
                return FALSE;
        }
    return CMDIFrameWnd::PreTranslateMessage(msg);
}

// ---- Messages ----

BOOL CMainFrame::PostNotify(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The handle is read once, so the test and the post use the same value even if OnDestroy
    // clears it in between. Without a window nothing is posted and the result is FALSE.
    HWND target = m_hNotifyTarget.load(std::memory_order_acquire);
    return target && PostMessageToHandle(target, message, wParam, lParam);
}

// SendMessage returns after OnProgress has run, so the bar moves even while the caller's long work
// holds up the message loop.
void CMainFrame::SendProgress(UINT message, WPARAM wParam, LPARAM lParam) { SendMessage(message, wParam, lParam); }

// Steps the bar from where it stands up to the percentage: at position 40, a message with 55 calls
// StepIt 15 times. A smaller value makes no step, so the bar goes back just for 0. From 100 on it
// is cleared.
LRESULT CMainFrame::OnProgress(WPARAM percent, LPARAM)
{
    if (!m_progress.m_hWnd)
        m_progress.Create("处理中", 40, 100, FALSE, 0);
    if (percent == 0)
        m_progress.SetPos(0);
    const int position = m_progress.GetPos();
    for (int i = position; i < int(percent); ++i)
        m_progress.StepIt();
    if (percent >= 100)
        m_progress.Clear();
    return 0;
}

void CMainFrame::HideProgress() { m_progress.Clear(); }

LRESULT CMainFrame::OnCurrentTrack(WPARAM trackId, LPARAM)
{
    if (!m_pActiveDoc)
        return 1;
    // The piano roll and the event list each remember their track under their own kind, for
    // GetEditorTrack. With the score in use just the track list and the palette follow.
    if (m_nEditorKind == EDITOR_PIANO_ROLL || m_nEditorKind == EDITOR_EVENT_LIST)
        m_editorTrackIds[m_nEditorKind] = int(trackId);
    m_wndTrackList.SelectTrack(int(trackId));
    if (m_pPalette)
        m_pPalette->SetCurrentTrack(int(trackId));
    return 1;
}

LRESULT CMainFrame::OnDropFiles(WPARAM wParam, LPARAM)
{
    auto drop = reinterpret_cast<HDROP>(wParam);
    ActivateMainWindow();
    // The index 0xFFFFFFFF asks for the number of files. Of several dropped files the first is
    // opened.
    if (DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0) > 0) {
        // Without a buffer the call returns the length without the final null. The second call is
        // given one more than that, because it writes the null over the string's own terminator: a
        // path of 10 characters needs 11.
        std::string path(DragQueryFile(drop, 0, nullptr, 0), '\0');
        DragQueryFile(drop, 0, path.data(), UINT(path.size() + 1));
        if (CWinApp* app = AfxGetApp())
            app->OpenDocumentFile(path.c_str());
    }
    // This frees the drop's memory, so it comes after the last query, and also when no file was
    // opened.
    DragFinish(drop);
    return 0;
}

namespace {

// Alerts on their way to a main window. The text waits here because a posted message carries just
// two numbers and could not own it.
struct PendingMidiAlerts {
    std::mutex mutex;
    struct Alert {
        // The window the alert was queued for; OnMidiAlert compares it with its own handle.
        HWND frame;
        CString text;
        // An EMidiAlert value, stored as a plain int.
        int kind;
    };
    std::deque<Alert> alerts;  // under mutex

    static PendingMidiAlerts& Get()
    {
        // C++ constructs this once, at the first call, even when two threads arrive together.
        static PendingMidiAlerts pending;
        return pending;
    }
};

}  // namespace

void CMainFrame::QueueMidiAlert(HWND frame, const CString& text, int kind)
{
    PendingMidiAlerts& pending = PendingMidiAlerts::Get();
    {
        std::lock_guard lock(pending.mutex);
        pending.alerts.push_back({frame, text, kind});
    }
    // The alert is in the queue before its message is posted, so the handler cannot come too
    // early. It may come too late and find the queue already emptied by an earlier message's loop;
    // it then just returns.
    PostMessageToHandle(frame, WM_KIV_MIDI_ALERT, 0, 0);
}

LRESULT CMainFrame::OnMidiAlert(WPARAM, LPARAM)
{
    PendingMidiAlerts& pending = PendingMidiAlerts::Get();
    for (;;) {
        PendingMidiAlerts::Alert alert;
        {
            // The lock covers the taking out and not the box. MessageBox runs a message loop in
            // which another alert can bring a nested call of this handler, and that call needs the
            // mutex too.
            std::lock_guard lock(pending.mutex);
            if (pending.alerts.empty())
                return 0;
            alert = std::move(pending.alerts.front());
            pending.alerts.pop_front();
        }
        // One for a main window gone before it could show it is dropped with it.
        if (alert.frame == m_hWnd)
            MessageBox(alert.text, nullptr, EMidiAlert(alert.kind) == EMidiAlert::Warning ? MB_ICONEXCLAMATION : MB_OK);
    }
}

// ---- The blink timer of edit requests ----

UINT CMainFrame::StartCallbackTimer(UINT periodMs, int count, CEditRequest* request)
{
    // One request can wait at a time: a new one replaces the pending one, and the timer starts
    // again under the same id.
    m_pRequest = request;
    m_bRequest = true;
    // The count includes the tick that applies the request: 3 gives two blinks and then the apply,
    // 1 applies at the first tick without a blink. 0 is taken as 1, and 50 as 10.
    m_nTimerTicks = std::clamp(count, 1, 10);
    m_nTimerId = SetTimer(kBlinkTimer, periodMs);
    return UINT(m_nTimerId);
}

void CMainFrame::StopCallbackTimer()
{
    // May be called with no timer running; the id is 0 then and there is nothing to kill.
    if (m_nTimerId)
        KillTimer(m_nTimerId);
    m_nTimerId = 0;
    m_pRequest = nullptr;
    m_bRequest = false;
}

void CMainFrame::OnTimer(UINT_PTR id)
{
    if (id != kBlinkTimer) {
        CMDIFrameWnd::OnTimer(id);
        return;
    }
    // A timer message can still be in the queue after a stop, and the document may have closed
    // since; either way there is nothing left to apply.
    if (!m_bRequest || !m_pActiveDoc) {
        StopCallbackTimer();
        return;
    }
    if (--m_nTimerTicks > 0) {
        m_pActiveDoc->BlinkEditRequest(m_pRequest);
        return;
    }
    // Stopping clears m_pRequest, hence the copy. The stop comes before the apply, so that a
    // request started while this one is applied keeps its timer.
    CEditRequest* request = m_pRequest;
    StopCallbackTimer();
    m_pActiveDoc->ApplyEditRequest(request);
}

// ---- Player notices and the recording commit ----

void CMainFrame::SetPlayedRange(int startTick, int endTick)
{
    m_nPlayStart = startTick;
    // The end given here lasts until CommitRecording replaces it with the position at the stop.
    m_nPlayEnd = endTick;
}

LRESULT CMainFrame::OnPlayerNotify(WPARAM code, LPARAM value)
{
    if (!m_pActiveDoc || !m_pActiveDoc->GetSong())
        return 0;
    CKivSong* song = m_pActiveDoc->GetSong();
    switch (code) {
    case PLAYER_NOTIFY_STARTED:
        // The four marks start together. m_nPlayStart and m_nPlayEnd are where playback began and
        // ended, m_nLowest and m_nHighest the extremes it passed through; CommitTake needs both
        // pairs to tell a loop from a straight run.
        m_nPlayStart = m_nPlayEnd = m_nLowest = m_nHighest = m_nCurrentPos;
        if (song->IsRecording() && m_pKeyboard && m_pKeyboard->IsVisible())
            if (const CMidiTrack* track = song->GetRecordTrack(); track && track->GetKind() != TK_TAB_STRING)
                m_pKeyboard->ShowWindow(true);  // the notes are played on it
        break;
    case PLAYER_NOTIFY_PLAYING:
        m_wndTrackList.RefreshList(false);
        EnableBarToolTips(false);
        if (m_pPalette && m_pPalette->IsShown())
            m_pPalette->EnableAll(false, true);
        break;
    case PLAYER_NOTIFY_STOPPED:
        m_wndTrackList.RefreshList(false);
        EnableBarToolTips(true);
        if (m_pPalette && m_pPalette->IsShown())
            m_pPalette->EnableAll(true, true);
        if (song->IsRecording())
            CommitRecording();
        break;
    case PLAYER_NOTIFY_POSITION:
        // The extremes take in the position before this notice, as m_nCurrentPos is still the old
        // one. Starting at 0, notices 480 and 960 leave m_nHighest at 480, and 960 comes in
        // through m_nPlayEnd at the commit. When a loop jumps back, the last position before the
        // jump is counted this way.
        m_nLowest = std::min(m_nLowest, m_nCurrentPos);
        m_nHighest = std::max(m_nHighest, m_nCurrentPos);
        // Goes on into the locate notices, which set the position but do not themselves widen the
        // extremes.
        [[fallthrough]];
    case PLAYER_NOTIFY_LOCATED_PLAY:
    case PLAYER_NOTIFY_LOCATED:
        m_nCurrentPos = int(value);
        SetLocatorPosition(m_nCurrentPos);
        break;
    default: break;
    }
    return 1;
}

// Ends the recording, lets the tool windows finish their notes, commits the take of each record
// track within one undo registration, and updates the views last. It needs the marks kept by
// OnPlayerNotify, so it must run before the next start resets them.
void CMainFrame::CommitRecording()
{
    // After a loop this can lie before the start: begun at 1920, wrapped to 0 and stopped at 960,
    // the end is 960. CommitTake recognises a wrapped run by that.
    m_nPlayEnd = m_nCurrentPos;
    CKivSong* song = m_pActiveDoc ? m_pActiveDoc->GetSong() : nullptr;
    if (!song || !song->GetRecordTrack())
        return;
    m_pActiveDoc->GetPlayer()->SetRecording(false);
    // The take is committed once: the record flag is off from here on, so a stopped notice
    // that arrives after the save offer committed it finds nothing to do.
    song->SetRecording(false);
    // Both tools are called before any track is committed, because CommitTake empties their note
    // lists.
    if (m_pGuitar && m_pGuitar->IsVisible())
        m_pGuitar->CollectRecordedNotes();
    if (m_pKeyboard && m_pKeyboard->IsVisible())
        m_pKeyboard->ResetInputPosition();

    const int endBefore = song->GetSongEnd();
    std::vector<int> touched;
    {
        // Lives to the end of this block, so it spans the commits of all the tracks and the new
        // song end, and is finished before the views are updated.
        const auto reg = MakeSongRegister(*m_pActiveDoc);
        // The last tick of bar 999: where a thousandth bar would begin, less one.
        const int barLimit = CBeatMap::GetGlobal()->MeasureToTick(CSong::kMaxMeasures, 0, 0) - 1;
        // Shared by all the tracks of this commit, so the bar limit is reported once even when
        // several takes pass it.
        bool overflowShown = false;
        for (CTrack* track : song->GetTrackList()) {
            auto* midi = dynamic_cast<CMidiTrack*>(track);
            if (!midi || midi->GetId() < 0 || !midi->IsRecord())
                continue;
            touched.push_back(midi->GetId());
            m_wndTrackList.UpdateTrackRow(midi->GetId());
            CommitTake(*midi, barLimit, overflowShown);
        }
        song->UpdateEnd(false);
    }
    // A moved song end concerns tracks that received no notes as well, so the mark for all tracks
    // joins the list.
    if (song->GetSongEnd() != endBefore)
        touched.push_back(KIVHINT_ALL_TRACKS);
    m_pActiveDoc->SetModifiedFlag(TRUE);
    CUpdateHintTickRange hint(touched, STickRange{0, song->GetSongEnd()});
    m_pActiveDoc->UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, KIVHINT_ALL_TRACKS), &hint);
}

// Works through one track's take in passes: the tool windows' notes join it, events past the last
// bar are set aside, overlapping repeats of a key are merged, long notes are split, and the rest
// is committed with the range of ticks played. Returns true when events were left out for the bar
// limit.
bool CMainFrame::CommitTake(CMidiTrack& track, int barLimit, bool& overflowShown)
{
    std::unique_ptr<CEventList> take = track.TakeRecordBuffer();
    if (m_pKeyboard && m_pKeyboard->IsVisible())
        MoveEvents(m_pKeyboard->GetBufferedNotes(), *take);  // only the first record track gets them
    // Notes played on the guitar are kept per slot, and each slot names the track it plays into.
    // The first slot that names this track gives its notes and ends the search.
    if (m_pGuitar && m_pGuitar->IsVisible())
        for (int slot = 0; slot < CGuitarToolLink::kStrings; ++slot)
            if (m_pGuitar->GetSlotTrack(slot) == &track) {
                MoveEvents(m_pGuitar->GetSlotNotes(slot), *take);
                break;
            }

    CEventList kept;
    CEventList overflow;
    // For each MIDI key the note kept last, with which the next one on that key is compared.
    CMidiEvent* lastNote[128] = {};
    for (const auto& [tick, event] : *take) {
        auto* midi = dynamic_cast<CMidiEvent*>(event);
        if (!midi)
            continue;
        // An event is left out whole when its last tick passes the limit, even if it begins before
        // it. With a limit of 1000, an event at 900 with length 101 ends at 1000 and is kept; with
        // length 102 it ends at 1001 and is dropped.
        if (EndOf(*midi) > barLimit) {
            overflow.Add(midi);
            continue;
        }
        if (midi->GetKind() == MEK_NOTE) {
            // Clamped because it indexes lastNote; the event keeps its own value.
            const int key = std::clamp(midi->GetA(), 0, 127);
            CMidiEvent* last = lastNote[key];
            // The same key again while the last one still sounds: one note to the end of both.
            if (last && last->GetTick() <= midi->GetTick() && EndOf(*last) >= midi->GetTick() &&
                EndOf(*last) < EndOf(*midi)) {
                last->SetLength(EndOf(*midi) - last->GetTick());
                // The repeat goes into no list, and lastNote stays on the lengthened note, so a
                // third overlapping repeat can join it too.
                continue;
            }
            lastNote[key] = midi;
        }
        kept.Add(midi);
    }
    const bool dropped = !overflow.empty();
    // The box is shown once for the whole commit, while dropped is worked out afresh for each
    // track.
    if (dropped && !overflowShown) {
        overflowShown = true;
        MessageBox(kiv::LoadResString(IDS_BAR_LIMIT), nullptr, MB_ICONHAND);
    }

    // A second list is needed because SplitLongNote works on the list it is given; splitting
    // within kept would change that list while the loop walks it.
    CEventList committed;
    for (const auto& [tick, event] : kept) {
        // The static_cast is enough here, since the loop above put nothing but CMidiEvent objects
        // into kept.
        auto* note = static_cast<CMidiEvent*>(event);
        committed.Insert(note, tick);
        // A note of exactly 1920 stays whole; one of 1921 is split.
        if (note->GetKind() == MEK_NOTE && note->GetLength() > kLongestNote)
            SplitLongNote(committed, note);  // the note becomes the first of its tied pieces
    }
    // A run that ended at or after its start is committed as one range, widened by the extremes.
    // Begun at 960, looped back to 0 from 3840 and stopped at 1200, it covers 0 to 3840.
    if (m_nPlayStart <= m_nPlayEnd) {
        const STickRange range{std::min(m_nPlayStart, m_nLowest), std::max(m_nPlayEnd, m_nHighest)};
        m_pActiveDoc->CommitToTrack(&track, committed, &range, TRUE);
    } else {
        // Playback wrapped around (a loop): each stretch with its own events.
        for (const STickRange range : {STickRange{m_nLowest, m_nPlayEnd}, STickRange{m_nPlayStart, m_nHighest}}) {
            // Begun at 1920, wrapped to 0 after a last notice at 3800 and stopped at 960, the run
            // gives the ranges 0 to 960 and 1920 to 3800. The ticks between 960 and 1920 were not
            // played, so no range covers them. An event belongs to a part when it overlaps the
            // range, even if it starts before it.
            CEventList part;
            for (const auto& [tick, event] : committed)
                if (auto* e = static_cast<CMidiEvent*>(event); e->GetTick() <= range.to && EndOf(*e) >= range.from)
                    part.Insert(e, tick);
            m_pActiveDoc->CommitToTrack(&track, part, &range, TRUE);
        }
    }
    return dropped;
}
