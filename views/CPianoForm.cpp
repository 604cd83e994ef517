/*
 * Gives two nested forms their child view classes and finds the roll through them: the outer
 * form's split view holds the inner form, whose tiling view holds the roll.
 */
#include "CPianoForm.h"

#include "CPianoSplitView.h"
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

const CRuntimeClass* CPianoSplitForm::GetChildViewClass() const { return RUNTIME_CLASS(CPianoSplitView); }

CPianoView* CPianoSplitForm::GetPianoView() const
{
    // Each link may be null, when the child is missing or of another class, and null then passes
    // on.
    auto* split = dynamic_cast<CPianoSplitView*>(GetChildView());
    CPianoForm* form = split ? split->GetPianoForm() : nullptr;
    CPianoTilingView* tiling = form ? form->GetTilingView() : nullptr;
    return tiling ? tiling->GetPianoView() : nullptr;
}

CKivView* CPianoSplitForm::GetEditorView() const { return GetPianoView(); }
