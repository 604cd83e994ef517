/*
 * Both forms name the view class to be made as their child, then reach the notation view by
 * casting that child and asking it in turn.
 */
#include "CScoreForm.h"

#include "CNotationView.h"
#include "CScoreSplitView.h"
#include "CScoreTilingView.h"

IMPLEMENT_DYNCREATE(CScoreForm)
IMPLEMENT_DYNCREATE(CScoreSplitForm)

const CRuntimeClass* CScoreForm::GetChildViewClass() const { return RUNTIME_CLASS(CScoreTilingView); }

CScoreTilingView* CScoreForm::GetTilingView() const { return dynamic_cast<CScoreTilingView*>(GetChildView()); }

CNotationView* CScoreForm::GetNotationView() const
{
    // The result is null while the child is absent or of another class, so callers must test it.
    CScoreTilingView* tiling = GetTilingView();
    return tiling ? tiling->GetNotationView() : nullptr;
}

const CRuntimeClass* CScoreSplitForm::GetChildViewClass() const { return RUNTIME_CLASS(CScoreSplitView); }

CNotationView* CScoreSplitForm::GetNotationView() const
{
    auto* split = dynamic_cast<CScoreSplitView*>(GetChildView());
    return split ? split->GetNotationView() : nullptr;
}

CKivView* CScoreSplitForm::GetEditorView() const { return GetNotationView(); }
