#pragma once
// The piano window's pane: a right-edge scroll form (its vertical bar and vertical zoom buttons)
// around the tiling view of the keyboard, the roll and the lanes above it.
#include "CRuntimeClass.h"
#include "CScrlForm.h"

class CMidiTrack;
class CPianoTilingView;
class CPianoView;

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
// It stands for the window toward the main frame: commands handed to the editor go on to the split
// view and the roll, its activation makes the roll the active view, and the main frame's request
// to clear the selection marks reaches the roll.
class CPianoSplitForm : public CHScrlForm {
    DECLARE_DYNCREATE(CPianoSplitForm)
public:
    CPianoSplitForm();
    // The roll of the first piano form, or null.
    CPianoView* GetPianoView() const;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;

protected:
    const CRuntimeClass* GetChildViewClass() const override;

private:
    LRESULT OnClearSelection(WPARAM, LPARAM);
};
