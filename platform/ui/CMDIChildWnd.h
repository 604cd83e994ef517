#pragma once
// A child frame inside the main frame's MDI area.
#include "CFrameWnd.h"

class CMDIFrameWnd;
class QMdiSubWindow;

class CMDIChildWnd : public CFrameWnd {
public:
    CMDIFrameWnd* GetMDIFrame() const;
    void MDIActivate();
    void MDIDestroy() { DestroyWindow(); }
    void ActivateFrame(int showCmd = -1) override;
    QMdiSubWindow* GetSubWindow() const { return m_pSubWindow; }

protected:
    BOOL CreateFrameWidget(CWnd* parent, DWORD style) override;
    // Tells the active view that its frame was activated or left (OnActivateView).
    void OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated) override;

private:
    QMdiSubWindow* m_pSubWindow = nullptr;
    CMDIFrameWnd* m_pMDIFrame = nullptr;
};
