#pragma once
// A document's window. Painting prepares the context (OnPrepareDC) and draws (OnDraw) into the
// client image; commands the view does not take go on to its document.
#include "CWnd.h"

class CDocument;
class CObject;
class CFrameWnd;

struct CPrintInfo;

class CView : public CWnd {
public:
    CDocument* GetDocument() const { return m_pDocument; }
    virtual void OnDraw(CDC* dc) = 0;
    virtual void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) {}
    virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
    virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) { Invalidate(TRUE); }
    virtual void OnActivateView(BOOL activate, CView* activated, CView* deactivated) {}
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // WM_INITIALUPDATE (sent to a frame's views and their nested views) runs OnInitialUpdate.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnPaint() override;
    void OnDestroy() override;
    // A click in the view makes it its frame's active view (and the frame the active child).
    int OnMouseActivate(CWnd* topParent, UINT hitTest, UINT message) override;
    // Views are made with new by their frame and delete themselves with their window.
    void PostNcDestroy() override { delete this; }

private:
    friend class CDocument;
    CDocument* m_pDocument = nullptr;
};
