#include "CPianoForm.h"

#include "CPianoSplitView.h"
#include "CFrameWnd.h"
#include "CMainFrameLink.h"
#include "CPianoTilingView.h"
#include "CPianoView.h"

IMPLEMENT_DYNCREATE(CPianoForm)
IMPLEMENT_DYNCREATE(CPianoSplitForm)

const CRuntimeClass* CPianoForm::GetChildViewClass() const { return RUNTIME_CLASS(CPianoTilingView); }

CPianoTilingView* CPianoForm::GetTilingView() const { return dynamic_cast<CPianoTilingView*>(GetChildView()); }

void CPianoForm::SetTrack(CMidiTrack* track)
{
    if (CPianoTilingView* tiling = GetTilingView())
        tiling->SetTrack(track);
}

CPianoSplitForm::CPianoSplitForm() { HandleMessage(WM_KIV_CLEAR_SELECTION, &CPianoSplitForm::OnClearSelection); }

const CRuntimeClass* CPianoSplitForm::GetChildViewClass() const { return RUNTIME_CLASS(CPianoSplitView); }

CPianoView* CPianoSplitForm::GetPianoView() const
{
    auto* split = dynamic_cast<CPianoSplitView*>(GetChildView());
    CPianoForm* form = split ? split->GetPianoForm() : nullptr;
    CPianoTilingView* tiling = form ? form->GetTilingView() : nullptr;
    return tiling ? tiling->GetPianoView() : nullptr;
}

BOOL CPianoSplitForm::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // Its own buttons first; the rest through the split view (and its document).
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWnd* split = GetChildView())
        return split->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    return CHScrlForm::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CPianoSplitForm::OnActivateView(BOOL activate, CView* activated, CView*)
{
    if (!activate || activated != this)
        return;
    if (CPianoView* roll = GetPianoView())
        if (CFrameWnd* frame = GetParentFrame())
            frame->SetActiveView(roll);
}

LRESULT CPianoSplitForm::OnClearSelection(WPARAM, LPARAM)
{
    if (CPianoView* roll = GetPianoView()) {
        roll->ClearSelection();
        roll->Redraw(false);
    }
    return 0;
}
