// The settings all editors share (the grid, the score's input method) and the commands of the
// View and Settings menus that open no dialog: the grid, the folded score, the editors' own
// commands (the piano roll's colours, the split views' panes), and the states of the Settings
// menu and of the edit tools.
#include "CCmdUI.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMainFrameLink.h"
#include "EEditTool.h"
#include "EEditorKind.h"
#include "EKivHint.h"
#include "KivResourceIds.h"

namespace {

constexpr int kBusy = CKivDoc::BUSY_PLAYING | CKivDoc::BUSY_EDIT_LOCK | CKivDoc::BUSY_EDIT_REQUEST;
// The score view's layout modes: 2 is the folded one.
constexpr int kFoldedLayout = 2;
constexpr int kPlainLayout = 1;

// The grid kind of a grid command: 0 none, 1 to 4 the quarter to the thirty-second note, 5 to 7
// the triplets; -1 for another command.
int GridKindOf(UINT id)
{
    switch (id) {
    case ID_GRID_OFF: return 0;
    case ID_GRID_QUARTER: return 1;
    case ID_GRID_EIGHTH: return 2;
    case ID_GRID_SIXTEENTH: return 3;
    case ID_GRID_THIRTYSECOND: return 4;
    case ID_GRID_TRIPLET_QUARTER: return 5;
    case ID_GRID_TRIPLET_EIGHTH: return 6;
    case ID_GRID_TRIPLET_SIXTEENTH: return 7;
    default: return -1;
    }
}

bool HasSplitView(int kind) { return kind == EDITOR_SCORE || kind == EDITOR_PIANO_ROLL; }

}  // namespace

void CKivDoc::OnGrid(UINT id)
{
    const int kind = GridKindOf(id);
    if (kind < 0 || kind == m_nGridShown)
        return;
    m_nGridShown = kind;
    if (kind != 0)
        m_nGridSnap = kind;
    UpdateViews(nullptr, MakeHint(KIVHINT_GRID, kind));
}

void CKivDoc::OnUpdateGrid(CCmdUI* ui)
{
    ui->SetCheck(GridKindOf(ui->m_nID) == m_nGridShown ? 1 : 0);
    ui->Enable(TRUE);
}

void CKivDoc::SetScoreInputMethod(int method)
{
    if (method == m_nScoreInputMethod)
        return;
    m_nScoreInputMethod = method;
    UpdateViews(nullptr, MakeHint(KIVHINT_INPUT_METHOD, method));
    m_frame.SetPaletteScoreInputMethod(method);
}

void CKivDoc::OnFoldedDisplay()
{
    const int mode = m_frame.GetScoreLayoutMode();
    if (mode == 0 || IsBusy(kBusy))
        return;  // no score view
    SetEditTool(ID_EDIT_ARROW);
    m_frame.SetScoreLayoutMode(mode == kFoldedLayout ? kPlainLayout : kFoldedLayout);
}

bool CKivDoc::ForwardToEditor(int kind, UINT id)
{
    m_bForwarding = true;
    const bool taken = m_frame.SendToEditorView(kind, id);
    m_bForwarding = false;
    return taken;
}

BOOL CKivDoc::OnNoteBarColor(UINT id)
{
    // The piano roll's route ends here when the roll does not take the command itself.
    if (m_bForwarding)
        return FALSE;
    ForwardToEditor(EDITOR_PIANO_ROLL, id);
    return TRUE;
}

BOOL CKivDoc::OnViewPane(UINT id)
{
    if (m_bForwarding)
        return FALSE;
    const int active = m_frame.GetEditorKind();
    if (!HasSplitView(active))
        return TRUE;
    const int other = active == EDITOR_SCORE ? EDITOR_PIANO_ROLL : EDITOR_SCORE;
    // Whether each split view shows the pane: its own update handler checks it.
    CCmdUI activeState, otherState;
    activeState.m_nID = otherState.m_nID = id;
    m_bForwarding = true;
    const bool both = m_frame.UpdateEditorViewCommand(active, &activeState)
                      && m_frame.UpdateEditorViewCommand(other, &otherState);
    m_bForwarding = false;
    if (both && activeState.m_nCheck == 0 && otherState.m_nCheck != 0) {
        ForwardToEditor(active, id);
        ForwardToEditor(other, id);
        return TRUE;
    }
    ForwardToEditor(active, id);
    return TRUE;
}

void CKivDoc::OnUpdateViewPane(CCmdUI* ui)
{
    if (m_bForwarding) {
        ui->m_bContinueRouting = TRUE;
        return;
    }
    const int active = m_frame.GetEditorKind();
    m_bForwarding = true;
    const bool answered = HasSplitView(active) && m_frame.UpdateEditorViewCommand(active, ui);
    m_bForwarding = false;
    if (answered)
        return;
    ui->SetCheck(0);
    ui->Enable(FALSE);
}

void CKivDoc::OnUpdateSettingsCommand(CCmdUI* ui)
{
    if (IsBusy(kBusy)) {
        ui->Enable(FALSE);
        return;
    }
    const int editor = m_frame.GetEditorKind();
    switch (ui->m_nID) {
    case ID_PORT_PER_TRACK:
    case ID_SONG_AUTHOR:
        ui->Enable(TRUE);
        break;
    case ID_FOLDED_DISPLAY: {
        const int mode = m_frame.GetScoreLayoutMode();
        ui->SetCheck(mode == kFoldedLayout ? 1 : 0);
        ui->Enable(editor == EDITOR_SCORE && mode != 0);
        break;
    }
    case ID_NOTE_BAR_COLOR:
        ui->Enable(editor == EDITOR_PIANO_ROLL);
        break;
    default:  // the drum set assignment, lyric lines, input method, staff setup, TAB staff
        ui->Enable(editor == EDITOR_SCORE);
        break;
    }
}

void CKivDoc::OnUpdateEditCommands(CCmdUI* ui)
{
    const bool busy = IsBusy(kBusy);
    const UINT id = ui->m_nID;
    if (id >= ID_EDIT_ARROW && id <= ID_EDIT_TRACK_UNIT) {
        ui->SetRadio(m_nEditTool == int(id - ID_EDIT_ARROW));
        ui->Enable(!busy);
    } else if (id == ID_EDIT_INSERT_BARS) {
        ui->Enable(!busy && m_nEditTool == EDIT_TOOL_BAR_UNIT);
    } else if (id == ID_EDIT_UNDO) {
        OnUpdateEditUndo(ui);
    } else if (id == ID_EDIT_REDO) {
        OnUpdateEditRedo(ui);
    }
}

void CKivDoc::MarkChangedWithoutUndo()
{
    SetModifiedFlag(TRUE);
    m_bSavedModified = true;
}
