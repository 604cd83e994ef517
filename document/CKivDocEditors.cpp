// The document's editor windows (score, piano roll, event list: one MDI child frame each, made
// from the application's document templates) and printing through the score editor.
#include "CKivDoc.h"

#include "CCmdUI.h"
#include "CDocTemplate.h"
#include "CKivDocSettings.h"
#include "CKivSong.h"
#include "CMDIChildWnd.h"
#include "CMDIFrameWnd.h"
#include "CMainFrameLink.h"
#include "CHintParam.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CRecordablePlayer.h"
#include "CView.h"
#include "CWinApp.h"
#include "EEditTool.h"
#include "EEditorKind.h"
#include "EKivHint.h"
#include "KivResourceIds.h"

namespace {

CMDIFrameWnd* MainFrame() { return dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd()); }

UINT TemplateOfKind(int kind)
{
    switch (kind) {
    case EDITOR_SCORE: return IDR_SCORE_TEMPLATE;
    case EDITOR_PIANO_ROLL: return IDR_PIANO_TEMPLATE;
    default: return IDR_EVENT_TEMPLATE;
    }
}

}  // namespace

int CKivDoc::EditorKindOfTemplate(UINT templateId)
{
    switch (templateId) {
    case IDR_SCORE_TEMPLATE: return EDITOR_SCORE;
    case IDR_PIANO_TEMPLATE: return EDITOR_PIANO_ROLL;
    case IDR_EVENT_TEMPLATE: return EDITOR_EVENT_LIST;
    default: return EDITOR_NONE;
    }
}

int CKivDoc::EditorKindOf(const CView* view)
{
    const CFrameWnd* frame = view ? view->GetParentFrame() : nullptr;
    return frame ? EditorKindOfTemplate(frame->GetResourceId()) : EDITOR_NONE;
}

BOOL CKivDoc::CreateEditorFrame(UINT templateId, BOOL visible)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return FALSE;
    for (const auto& docTemplate : app->GetDocTemplates())
        if (docTemplate->GetResourceId() == templateId)
            return CreateEditorFrameFrom(docTemplate.get(), visible);
    return FALSE;
}

BOOL CKivDoc::CreateEditorFrameFrom(CDocTemplate* docTemplate, BOOL visible)
{
    CFrameWnd* frame = docTemplate ? docTemplate->CreateNewFrame(this, nullptr) : nullptr;
    if (!frame)
        return FALSE;
    docTemplate->InitialUpdateFrame(frame, this, visible);
    return TRUE;
}

CView* CKivDoc::FindEditorView(int kind) const
{
    for (CView* view : GetViews())
        if (EditorKindOf(view) == kind)
            return view;
    return nullptr;
}

CView* CKivDoc::GetActiveEditorView(CFrameWnd** frame) const
{
    const int kind = m_frame.GetEditorKind();
    CView* view = kind == EDITOR_SCORE || kind == EDITOR_PIANO_ROLL ? FindEditorView(kind) : nullptr;
    if (frame)
        *frame = view ? view->GetParentFrame() : nullptr;
    return view;
}

void CKivDoc::OnViewEditor(UINT id)
{
    int kind = EDITOR_EVENT_LIST;
    if (id == ID_VIEW_SCORE) {
        kind = EDITOR_SCORE;
    } else if (id == ID_VIEW_PIANO) {
        kind = EDITOR_PIANO_ROLL;
    } else if ((m_nEditTool == EDIT_TOOL_BAR_UNIT || m_nEditTool == EDIT_TOOL_TRACK_UNIT) && !IsPlayerBusy()) {
        // The event list has no bar or track selection.
        m_frame.PostCommand(ID_EDIT_ARROW);
    }
    CView* view = FindEditorView(kind);
    if (!view) {
        CreateEditorFrame(TemplateOfKind(kind), TRUE);
        return;
    }
    CFrameWnd* frame = view->GetParentFrame();
    CMDIFrameWnd* main = MainFrame();
    if (main && main->MDIGetActive() == frame) {
        int open = 0;
        for (int k = EDITOR_SCORE; k <= EDITOR_EVENT_LIST; ++k)
            open += FindEditorView(k) != nullptr;
        if (open >= 2)
            frame->DestroyWindow();  // its views leave the document with it
        return;
    }
    frame->ActivateFrame();
    view->SetFocus();
    if (auto* child = dynamic_cast<CMDIChildWnd*>(frame))
        child->MDIActivate();
    if (kind != EDITOR_EVENT_LIST)
        m_frame.RefreshEditorScrollBars(kind);
}

void CKivDoc::OnUpdateViewEditor(CCmdUI* ui)
{
    const int kind = ui->m_nID == ID_VIEW_SCORE ? EDITOR_SCORE : ui->m_nID == ID_VIEW_PIANO ? EDITOR_PIANO_ROLL : EDITOR_EVENT_LIST;
    CView* view = FindEditorView(kind);
    // The piano roll counts once it exists; the others while they show.
    ui->SetCheck(view && (kind == EDITOR_PIANO_ROLL || view->IsWindowVisible()) ? 1 : 0);
    ui->Enable(!(IsBusy(BUSY_EDIT_REQUEST | BUSY_EDIT_LOCK) && !IsPlayerBusy()));
}

void CKivDoc::RestoreEditors()
{
    const CKivDocSettings& record = g_kivDocSettings;
    if (record.scoreEditorOpen)
        OnViewEditor(ID_VIEW_SCORE);
    if (record.pianoRollEditorOpen)
        OnViewEditor(ID_VIEW_PIANO);
    if (record.eventListEditorOpen)
        OnViewEditor(ID_VIEW_EVENT_LIST);
    const int kind = record.activeEditorKind == EDITOR_SCORE || record.activeEditorKind == EDITOR_PIANO_ROLL
                         ? record.activeEditorKind
                         : EDITOR_EVENT_LIST;
    CView* view = FindEditorView(kind);
    if (!view)
        return;
    CFrameWnd* frame = view->GetParentFrame();
    frame->ShowWindow(SW_HIDE);
    if (record.paletteCreated) {
        // The command shows a palette that has no window and closes one that has: a song opened
        // over another keeps the palette shown, and the pencil with it.
        if (CWnd* main = AfxGetMainWnd(); main && !m_frame.IsPaletteCreated())
            main->SendMessage(WM_COMMAND, ID_VIEW_PALETTE);
    } else {
        // Announced: the editors that keep the tool (the event list's grid) take it too.
        SetEditTool(kEditModeFirstCommand + EDIT_TOOL_ARROW);
    }
    if (record.keyboardToolOpen && kind != EDITOR_EVENT_LIST)
        m_frame.ShowKeyboardTool();
    frame->ActivateFrame();  // the frame's own stored show command
    view->SetFocus();
    if (auto* child = dynamic_cast<CMDIChildWnd*>(frame))
        child->MDIActivate();
}

CView* CKivDoc::FindScorePrinter(UINT commandId) const
{
    // The score window nests its views: the one that prints is the one whose own handler takes
    // the command (the others hand it on to this document).
    for (CView* view : GetViews()) {
        AFX_CMDHANDLERINFO info;
        if (EditorKindOf(view) == EDITOR_SCORE && view->OnCmdMsg(commandId, CN_COMMAND, nullptr, &info) && info.pTarget == view)
            return view;
    }
    return nullptr;
}

CView* CKivDoc::ActivateScoreView(UINT commandId)
{
    if (!FindEditorView(EDITOR_SCORE) || m_frame.GetEditorKind() != EDITOR_SCORE)
        OnViewEditor(ID_VIEW_SCORE);
    CView* score = FindScorePrinter(commandId);
    if (score)
        if (CFrameWnd* frame = score->GetParentFrame())
            frame->SetActiveView(score);
    return score;
}

void CKivDoc::OnFilePrint()
{
    if (CView* score = ActivateScoreView(ID_FILE_PRINT))
        score->SendMessage(WM_COMMAND, ID_FILE_PRINT);
}

bool CKivDoc::ScoreViewPrints(UINT commandId) const { return FindScorePrinter(commandId) != nullptr; }

bool CKivDoc::PrintDirect()
{
    CView* score = ActivateScoreView(ID_FILE_PRINT_DIRECT);
    if (!score)
        return false;
    m_bDirectPrint = true;
    score->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
    m_bDirectPrint = false;
    return score->LastJobPrinted();
}

void CKivDoc::OnFilePrintDirect()
{
    if (CView* score = FindScorePrinter(ID_FILE_PRINT_DIRECT))
        score->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
}
