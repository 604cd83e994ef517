#pragma once
// The main frame of a multi-document interface: its client area holds the child frames.
// Commands go to the active child frame first (its view and document), then to this frame.
// When another child frame becomes the active one, the one left and the one activated each hear
// WM_MDIACTIVATE (OnMDIActivate); the area losing the focus to another window changes nothing.
#include "CFrameWnd.h"

class CMDIChildWnd;
class QMdiArea;

class CMDIFrameWnd : public CFrameWnd {
public:
    BOOL OnCreateClient(CCreateContext* context) override;
    CMDIChildWnd* MDIGetActive() const;
    void MDIActivate(CMDIChildWnd* child);
    std::vector<CMDIChildWnd*> GetChildFrames() const;
    // The client area the child frames live in (its own coordinates: the origin is its top left).
    CRect GetMDIClientRect() const;
    CFrameWnd* GetActiveFrame() override;
    CDocument* GetActiveDocument() override;
    void OnIdleUpdateCmdUI() override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    QMdiArea* GetMdiArea() const { return m_pMdiArea; }

private:
    void OnSubWindowActivated(CWnd* child);
    QMdiArea* m_pMdiArea = nullptr;
    HWND m_hActiveChild = nullptr;
};
