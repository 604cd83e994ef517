#pragma once
// An editor window's frame of one scroll bar and two small zoom buttons around one child view
// (id 1589) that fills the rest: CHScrlForm along the bottom edge, CVScrlForm along the right. The
// views inside find the form's bar by asking up the window chain (GetScrollBarCtrl): each form
// answers its own axis and passes the other to its parent. The bar's requests and the buttons'
// zoom commands go to the child view; nothing zooms without a document or while the player plays.
//
// Each window's form derives from one of the two and names its child's class
// (GetChildViewClass); the bases make no child. User-interface thread.
#include "COwnerDrawnButton.h"
#include "COwnerScrollBar.h"
#include "CRuntimeClass.h"
#include "CView.h"

struct CCreateContext;
class CKivDoc;
class CKivView;

class CScrlForm : public CView {
public:
    static constexpr UINT kChildId = 1589;

    virtual COwnerDrawnButton* GetZoomInButton() { return &m_zoomIn; }
    virtual COwnerDrawnButton* GetZoomOutButton() { return &m_zoomOut; }
    COwnerScrollBar* GetScrollBar() { return &m_bar; }
    CWnd* GetChildView() const { return GetDlgItem(int(kChildId)); }
    // Makes the child view (a child that has the id goes first). Without a context the document
    // of the frame's active view (or of this form) is given it and its initial update follows.
    // False when the class makes no view.
    BOOL CreateChildView(UINT id, const CRuntimeClass* viewClass, const CRect& rect, CCreateContext* context, DWORD style);

    CScrollBar* GetScrollBarCtrl(int bar) const override;
    void OnInitialUpdate() override;
    void OnDraw(CDC* dc) override {}
    void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;

protected:
    // What the form is: the axis of its bar and the ids of its controls.
    CScrlForm(bool vertical, UINT zoomInId, UINT zoomOutId, UINT barId);
    // The class of the child view; none in the bases.
    virtual const CRuntimeClass* GetChildViewClass() const { return nullptr; }
    // Places the buttons, the bar and the child for the client size.
    virtual void LayOut(int cx, int cy) = 0;
    // The document when zooming may go on: a document whose player neither plays nor records.
    CKivDoc* ZoomDocument() const;
    // Makes the child the frame's active view and gives it the focus.
    void ActivateChild(CWnd* child);

    int OnCreate(void* createStruct) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnHScroll(UINT code, UINT pos, CWnd* scrollBar) override;
    void OnVScroll(UINT code, UINT pos, CWnd* scrollBar) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void PassScroll(UINT message, UINT code, UINT pos, CWnd* scrollBar);

    COwnerDrawnButton m_zoomOut;
    COwnerDrawnButton m_zoomIn;
    COwnerScrollBar m_bar;
    const bool m_bVertical;
    const UINT m_nZoomInId;
    const UINT m_nZoomOutId;
    const UINT m_nBarId;
};

// The bottom-edge form: the horizontal bar (1587), zoom in 33083 "+" and zoom out 33084 "-".
class CHScrlForm : public CScrlForm {
public:
    static constexpr UINT kBarId = 1587;
    CHScrlForm();

protected:
    void LayOut(int cx, int cy) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnZoomIn();
    void OnZoomOut();
};

// An editor window itself, its template's view: a bottom-edge form around the split view of the
// window's panes. It stands for the window toward the main frame: commands handed to the editor go
// on to the split view (and its document), its activation makes the editor's main view the active
// view, and the main frame's request to clear the selection marks reaches that view.
class CEditorSplitForm : public CHScrlForm {
public:
    CEditorSplitForm();
    // The editor's main view (the piano roll, the score view), or null.
    virtual CKivView* GetEditorView() const = 0;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;

private:
    LRESULT OnClearSelection(WPARAM, LPARAM);
};

// The right-edge form: the vertical bar (1591), zoom in 33085 "+" and zoom out 33086 "-".
class CVScrlForm : public CScrlForm {
public:
    static constexpr UINT kBarId = 1591;
    CVScrlForm();

protected:
    void LayOut(int cx, int cy) override;
    BOOL OnEraseBkgnd(CDC* dc) override { return TRUE; }
    void OnZoom(UINT id);
};
