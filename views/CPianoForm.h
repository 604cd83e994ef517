#pragma once
// The piano window's pane: a right-edge scroll form (its vertical bar and vertical zoom buttons)
// around the tiling view of the keyboard, the roll and the lanes above it.
#include "CRuntimeClass.h"
#include "CScrlForm.h"

class CMidiTrack;
class CPianoTilingView;

class CPianoForm : public CVScrlForm {
    DECLARE_DYNCREATE(CPianoForm)
public:
    // The tiling view inside, or null.
    CPianoTilingView* GetTilingView() const;
    void SetTrack(CMidiTrack* track);

protected:
    const CRuntimeClass* GetChildViewClass() const override;
};

// The piano window itself, the piano-roll template's view: a bottom-edge scroll form (the
// window's one horizontal bar and the horizontal zoom buttons) around the split view of its panes.
class CPianoSplitForm : public CHScrlForm {
    DECLARE_DYNCREATE(CPianoSplitForm)
protected:
    const CRuntimeClass* GetChildViewClass() const override;
};
