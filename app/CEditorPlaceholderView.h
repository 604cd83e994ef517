#pragma once
// Stands in a frame for an editor view that is not built yet: it says which editor will show
// there. The templates make one per editor kind until the real view takes its place.
#include "CView.h"

class CEditorPlaceholderView : public CView {
public:
    explicit CEditorPlaceholderView(int editorKind) : m_nEditorKind(editorKind) {}
    void OnDraw(CDC* dc) override;
    int GetEditorKind() const { return m_nEditorKind; }
    // The text shown for the kind.
    static CString TextFor(int editorKind);

private:
    int m_nEditorKind;
};
