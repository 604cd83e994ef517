#pragma once
// The container that stacks an editor window's panes one above the other, each across its whole
// width, with a gap between neighbours in which a raised splitter bar is drawn (the bars are not
// dragged: heights change only through the layout operations). The piano and score windows derive
// from it and make their own panes (CreateDefaultPane, CreateEqualPanes).
//
// It owns the editor window's tracking tool tip, which the editor views fill (CKivView's tool
// tip), lends its panes the horizontal scroll bar of its parent form, and hands each horizontal
// scroll request to every pane, last to first, each pane starting from the position the bar had
// before the request, so that they all scroll alike; an expression strip (CExpressionStrip)
// hears it after them all, with the bar where they left it.
//
// Panes are child views with the ids 0xE900 + index. User-interface thread.
#include "CRuntimeClass.h"
#include "CToolTipCtrl.h"
#include "CView.h"

#include <functional>
#include <vector>

struct CCreateContext;
class CChordPane;
class CCmdUI;
class CExpressionStrip;
class CKivView;
class COwnerDrawnButton;

class CSplitView : public CView {
    DECLARE_DYNCREATE(CSplitView)
public:
    static constexpr UINT kFirstPaneId = 0xE900;
    static constexpr UINT kLastPaneId = 0xE9FF;

    // One pane: its window (a child destroyed with the split view or by DeletePane) and whether
    // it may be resized (a pane that may not keeps its height when the panes are laid out).
    struct SViewInfo {
        CWnd* m_pWnd = nullptr;
        bool m_bResizable = true;
    };

    CSplitView();

    virtual CToolTipCtrl* GetToolTipCtrl() { return &m_toolTip; }
    virtual CWnd* GetPane(int index) const;
    virtual int GetPaneCount() const { return int(m_panes.size()); }
    // Shares the client height equally among the panes that may be resized (the last takes the
    // rest; the others keep their heights), top to bottom with the gap between; with renumber
    // each pane's id becomes that of its index.
    virtual void RecalcLayout(bool renumber);
    // Destroys the pane's window and lays the rest out; answers the pane count.
    virtual int DeletePane(int index);
    // Inserts the window as the pane at the index (past the end: appended) and lays out.
    virtual int InsertPane(int index, CWnd* wnd, bool resizable);
    // The frame's active view, or else the focus window, when it is a pane of this view.
    virtual CWnd* GetActivePane() const;
    virtual void CreatePanes(int count);
    virtual void CreateEqualPanes(int count);
    virtual int DeleteAllPanes();
    // Makes a view of the class as a child with the first free id from the index's; without a
    // context the document of the active pane (or of this view) is given it and the initial
    // update follows. Answers the id, or 0 when the class makes no view.
    virtual UINT CreateView(int index, const CRuntimeClass* viewClass, int width, int height,
                            CCreateContext* context = nullptr, bool sendInitialUpdate = true);
    // The base makes none: each window's split view makes its own panes.
    virtual CWnd* CreateDefaultPane(int index, int width, int height);
    // Kind 0: the raised box of a splitter bar; without a context only invalidates.
    virtual void DrawSplitter(CDC* dc, int kind, const CRect& rect);
    virtual void DrawAllSplitters(CDC* dc, int width, int height);
    virtual void GetInsideRect(CRect& rect) const;
    virtual bool IsChildPane(const CWnd* wnd, int& index) const;
    virtual void FillCreateContext(CCreateContext& context, const CRuntimeClass* viewClass) const;
    virtual void InitToolTips();
    static UINT IdFromIndex(int index) { return kFirstPaneId + UINT(index); }

    // Lays the panes out keeping their heights (the last stretched to the bottom).
    void RestackPanes();
    // The zoom buttons of the form that holds this view.
    COwnerDrawnButton* GetZoomInButton() const;
    COwnerDrawnButton* GetZoomOutButton() const;
    int GetPaneGap() const { return m_nPaneGap; }

    // The expression editor when it is pane 0, else null.
    CExpressionStrip* GetExpressionStrip() const;
    // The chord tools form when it is pane 0, else null.
    CChordPane* GetChordPane() const;

    CScrollBar* GetScrollBarCtrl(int bar) const override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnDraw(CDC* dc) override;

protected:
    // The expression editor (display settings, 33109) shown as pane 0, made by its class name and
    // attached to the window's main view, which keeps its scroll position (laid out again first
    // when asked); false when the strip cannot be made.
    bool ShowExpressionStrip(CKivView* owner, bool relayout);
    // Takes pane 0 away when it is the expression editor, the main view made active again at its
    // scroll position; false when pane 0 is no expression editor.
    bool HideExpressionStrip(CKivView* owner, bool relayout);
    // 33109's state: checked while shown; enabled then, or while the player plays, or while no
    // edit is under way, when the strip can be made.
    void UpdateExpressionToggle(CCmdUI* ui, bool shown) const;
    // The chord tools form (chord judgement, 33108) as pane 0 the same way, its strip starting at
    // stripLeft and following the main view; and taken away again.
    bool ShowChordPanel(CKivView* owner, int stripLeft, bool relayout);
    bool HideChordPanel(CKivView* owner, bool relayout);
    // 33108's state: checked while shown; enabled then, or while nothing plays and no edit is
    // under way, when the form can be made.
    void UpdateChordToggle(CCmdUI* ui, bool shown) const;
    // The one road of the optional panels: the class made as pane 0 (not resizable: a panel
    // keeps its own height), attach binding it to the main view before its initial update (false
    // drops it), the main view kept at its scroll position and laid out again when asked.
    bool ShowPanel(const char* className, CKivView* owner, bool relayout, const std::function<bool(CWnd*)>& attach);
    // Pane 0 taken away, the main view made active again at its scroll position.
    void HidePanel(CKivView* owner, bool relayout);

    int OnCreate(void* createStruct) override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnHScroll(UINT code, UINT pos, CWnd* scrollBar) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    BOOL OnEraseBkgnd(CDC* dc) override { return TRUE; }

    std::vector<SViewInfo> m_panes;
    int m_nBorderX = 1;
    int m_nBorderY = 1;
    int m_nPaneGap = 6;
    CToolTipCtrl m_toolTip;
};
