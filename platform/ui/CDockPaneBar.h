#pragma once
// A bar that holds one window (a tree, a list) in a pane of the frame, docked at a side or
// floating, with a title bar whose close button hides it. The user sizes it by its edges while
// docked and by its frame while floating; its size stays as the user left it (the frame's bar
// state keeps it between runs).
#include "CControlBar.h"
#include "CSize.h"

class QDockWidget;

class CDockPaneBar : public CControlBar {
public:
    // The pane, empty until SetContent; the style's CBRS_ALIGN_* bit says where it docks first.
    virtual BOOL Create(const char* title, CWnd* parent, UINT id, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_LEFT);
    // The window the pane shows (a child of the bar); it fills the pane.
    void SetContent(CWnd* content);
    CWnd* GetContent() const { return m_pContent; }
    void SetMinimumSize(int width, int height);
    // The least size docked at the top or bottom, at the left or right, and floating: the pane
    // keeps the one of where it is, from now on and whenever it moves.
    void SetMinimumSizes(CSize horizontal, CSize vertical, CSize floating);
    // The size the pane takes when DockControlBar docks it: its height at the top or bottom, its
    // width at a side.
    void SetDockedSizes(CSize horizontal, CSize vertical);
    void EnableDocking(DWORD style) override;
    BOOL IsFloating() const override;
    void SetWindowText(const char* text) override;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override {}
    QDockWidget* GetDockWidget() const { return m_pDock; }

protected:
    void DockInto(QMainWindow* window, UINT dockBarId) override;

private:
    void ApplyMinimumSize();

    QDockWidget* m_pDock = nullptr;
    CWnd* m_pContent = nullptr;
    bool m_bSizesFollowPlace = false;
    CSize m_minimum[3];  // docked horizontally, docked vertically, floating
    CSize m_docked[2];   // horizontally, vertically; 0 x 0: as Qt lays it out
};
