#include "CPianoForm.h"

#include "CPianoSplitView.h"
#include "CPianoTilingView.h"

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
