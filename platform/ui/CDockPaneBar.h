#pragma once
// A bar that holds one window (a tree, a list) in a pane of the frame, docked at a side or
// floating, with a title bar whose close button hides it. Its size stays as the user left it
// (the frame's bar state keeps it between runs).
#include "CControlBar.h"

class QDockWidget;

class CDockPaneBar : public CControlBar {
public:
    // The pane, empty until SetContent; the style's CBRS_ALIGN_* bit says where it docks first.
    virtual BOOL Create(const char* title, CWnd* parent, UINT id, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_LEFT);
    // The window the pane shows (a child of the bar); it fills the pane.
    void SetContent(CWnd* content);
    CWnd* GetContent() const { return m_pContent; }
    void SetMinimumSize(int width, int height);
    void EnableDocking(DWORD style) override;
    BOOL IsFloating() const override;
    void SetWindowText(const char* text) override;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override {}
    QDockWidget* GetDockWidget() const { return m_pDock; }

protected:
    void DockInto(QMainWindow* window, UINT dockBarId) override;

private:
    QDockWidget* m_pDock = nullptr;
    CWnd* m_pContent = nullptr;
};
