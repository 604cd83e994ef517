/*
 * Takes a child frame from creation to destruction. Loading lets the derived class caption or size
 * the window through a hook, then has the saver restore the stored placement. While the frame
 * lives, MDI activation passes its editor kind to the main frame, and closing searches the
 * document's views to decide between destroying one window and closing the document. Destruction
 * writes the placement back through the same saver.
 */
#include "CChildFrame.h"

#include "CDocument.h"
#include "CEventListView.h"
#include "CMDIFrameWnd.h"
#include "CMainFrameLink.h"
#include "CStringTable.h"
#include "CView.h"
#include "CWinApp.h"
#include "EEditorKind.h"
#include "KivResourceIds.h"

CChildFrame::CChildFrame(const char* placementSection, int editorKind)
    : m_saver(placementSection), m_nEditorKind(editorKind)
{
}

BOOL CChildFrame::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context)
{
    // The caption is the frame's own, not the document's added to it.
    if (!CMDIChildWnd::LoadFrame(resourceId, style & ~DWORD(FWS_ADDTOTITLE), parent, context))
        return FALSE;
    // The hook comes first so that the size it sets is only a default, which a placement restored
    // next can replace.
    OnFrameCreated();
    m_saver.Restore(this, GetParent(), nullptr);
    return TRUE;
}

void CChildFrame::ActivateFrame(int showCmd)
{
    // A frame hidden after it was shown (the document reopening its editors) comes back as it was
    // stored; a new one shows as it was made.
    if (showCmd == -1 && m_bShownOnce && !IsWindowVisible())
        showCmd = m_saver.GetStoredShowCmd();
    m_bShownOnce = true;
    CMDIChildWnd::ActivateFrame(showCmd);
}

void CChildFrame::OnClose()
{
    CDocument* doc = GetActiveDocument();
    if (!doc) {
        DestroyWindow();
        return;
    }
    // Views are compared by parent frame, not counted: two views inside this frame still leave the
    // flag false.
    bool otherFrame = false;
    for (CView* view : doc->GetViews())
        otherFrame = otherFrame || view->GetParentFrame() != this;
    if (otherFrame) {
        doc->PreCloseFrame(this);
        DestroyWindow();
        return;
    }
    // The last window of the song: closing it closes the song, after the save offer.
    if (!doc->SaveModified())
        return;
    doc->OnCloseDocument();
}

void CChildFrame::OnDestroy()
{
    m_saver.Save();
    CMDIChildWnd::OnDestroy();
}

void CChildFrame::OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated)
{
    CMDIChildWnd::OnMDIActivate(activate, activated, deactivated);
    // MDI notifies both the frame losing activation and the one gaining it; only the gaining frame
    // reports its kind.
    if (activate && activated == this && deactivated != this)
        if (auto* frame = dynamic_cast<CMainFrameLink*>(AfxGetMainWnd()))
            frame->SetEditorKind(m_nEditorKind);
}

CChildFrameScore::CChildFrameScore() : CChildFrame("Frame:Score", EDITOR_SCORE) {}

void CChildFrameScore::OnFrameCreated()
{
    if (auto* main = dynamic_cast<CMDIFrameWnd*>(GetParent())) {
        const CRect client = main->GetMDIClientRect();
        // Multiplying before dividing matters in integer arithmetic, as 90 / 100 alone is 0; a
        // client width of 1000 gives 900.
        MoveWindow(0, 0, client.Width() * 90 / 100, client.Height() * 90 / 100, FALSE);
    }
    SetWindowText(kiv::LoadResString(IDS_SCORE_FRAME));
}

CChildFramePiano::CChildFramePiano() : CChildFrame("Frame:Piano", EDITOR_PIANO_ROLL) {}

void CChildFramePiano::OnFrameCreated() { SetWindowText(kiv::LoadResString(IDS_PIANO_FRAME)); }

CChildFrameEvent::CChildFrameEvent() : CChildFrame("Frame:Event", EDITOR_EVENT_LIST) {}

void CChildFrameEvent::OnUpdateFrameTitle(BOOL addToTitle)
{
    // A list with a shown track writes the caption itself; without an active event list or a
    // track, the base does.
    if (auto* list = dynamic_cast<CEventListView*>(GetActiveView()); list && list->GetShownTrack())
        list->UpdateTitle();
    else
        CChildFrame::OnUpdateFrameTitle(addToTitle);
}
