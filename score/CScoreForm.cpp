#include "CScoreForm.h"

#include "CFrameWnd.h"
#include "CMainFrameLink.h"
#include "CNotationView.h"
#include "CScoreSplitView.h"
#include "CScoreTilingView.h"

IMPLEMENT_DYNCREATE(CScoreForm)
IMPLEMENT_DYNCREATE(CScoreSplitForm)

const CRuntimeClass* CScoreForm::GetChildViewClass() const { return RUNTIME_CLASS(CScoreTilingView); }

CScoreTilingView* CScoreForm::GetTilingView() const { return dynamic_cast<CScoreTilingView*>(GetChildView()); }

CNotationView* CScoreForm::GetNotationView() const
{
    CScoreTilingView* tiling = GetTilingView();
    return tiling ? tiling->GetNotationView() : nullptr;
}

CScoreSplitForm::CScoreSplitForm() { HandleMessage(WM_KIV_CLEAR_SELECTION, &CScoreSplitForm::OnClearSelection); }

const CRuntimeClass* CScoreSplitForm::GetChildViewClass() const { return RUNTIME_CLASS(CScoreSplitView); }

CNotationView* CScoreSplitForm::GetNotationView() const
{
    auto* split = dynamic_cast<CScoreSplitView*>(GetChildView());
    return split ? split->GetNotationView() : nullptr;
}

BOOL CScoreSplitForm::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // Its own buttons first; the rest through the split view (and its document).
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWnd* split = GetChildView())
        return split->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    return CHScrlForm::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CScoreSplitForm::OnActivateView(BOOL activate, CView* activated, CView*)
{
    if (!activate || activated != this)
        return;
    if (CNotationView* score = GetNotationView())
        if (CFrameWnd* frame = GetParentFrame())
            frame->SetActiveView(score);
}

LRESULT CScoreSplitForm::OnClearSelection(WPARAM, LPARAM)
{
    if (CNotationView* score = GetNotationView()) {
        score->ClearSelection();
        score->Redraw(false);
    }
    return 0;
}
