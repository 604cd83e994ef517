#pragma once
// The score window's pane: a right-edge scroll form (its vertical bar and vertical zoom buttons)
// around the tiling view of the score view.
#include "CRuntimeClass.h"
#include "CScrlForm.h"

class CNotationView;
class CScoreTilingView;

class CScoreForm : public CVScrlForm {
    DECLARE_DYNCREATE(CScoreForm)
public:
    CScoreTilingView* GetTilingView() const;
    CNotationView* GetNotationView() const;

protected:
    const CRuntimeClass* GetChildViewClass() const override;
};

// The score window itself, the score template's view: a bottom-edge scroll form (the window's one
// horizontal bar and the horizontal zoom buttons) around the split view of its panes. It stands
// for the window toward the main frame: commands handed to the editor go on to the split view,
// its activation makes the score view the active view, and the main frame's request to clear the
// selection marks reaches the score view.
class CScoreSplitForm : public CHScrlForm {
    DECLARE_DYNCREATE(CScoreSplitForm)
public:
    CScoreSplitForm();
    CNotationView* GetNotationView() const;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;

protected:
    const CRuntimeClass* GetChildViewClass() const override;

private:
    LRESULT OnClearSelection(WPARAM, LPARAM);
};
