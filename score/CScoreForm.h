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

// The score window itself, the score template's view: the editor window's form (the window's one
// horizontal bar and the horizontal zoom buttons) around the split view of its panes; the score
// view is its main view.
class CScoreSplitForm : public CEditorSplitForm {
    DECLARE_DYNCREATE(CScoreSplitForm)
public:
    CNotationView* GetNotationView() const;
    CKivView* GetEditorView() const override;

protected:
    const CRuntimeClass* GetChildViewClass() const override;
};
