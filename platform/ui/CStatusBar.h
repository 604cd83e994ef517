#pragma once
// The status bar: pane 0 stretches and shows messages; the others show indicator texts.
#include "CControlBar.h"

#include <vector>

class QLabel;
class QStatusBar;

enum : UINT { SBPS_NORMAL = 0, SBPS_STRETCH = 0x0800, SBPS_NOBORDERS = 0x0100 };

class CStatusBar : public CControlBar {
public:
    virtual BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT id = AFX_IDW_STATUS_BAR);
    // One pane per id; ID_SEPARATOR (0) is a message pane, other ids take their string's text.
    BOOL SetIndicators(const UINT* ids, int count);
    int GetCount() const { return int(m_panes.size()); }
    int CommandToIndex(UINT id) const;
    UINT GetItemID(int index) const;
    BOOL SetPaneText(int index, const char* text, BOOL update = TRUE);
    CString GetPaneText(int index) const;
    void GetItemRect(int index, RECT* r) const;
    void SetPaneInfo(int index, UINT id, UINT style, int width);
    // Whenever a pane's rectangle changes, the window hears the message (wParam: the pane's
    // index), for as long as it lives.
    void AddPaneLayoutListener(CWnd* listener, UINT message);
    void SetWindowText(const char* text) override { SetPaneText(0, text); }
    // The indicator panes (those with an id) update through the frame's route: a disabled pane
    // shows no text (CAPS while Caps Lock is off ...).
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;

private:
    struct Pane {
        UINT id;
        UINT style;
        QLabel* label;
        CString text;  // an indicator's own text, shown while it is enabled
    };
    friend class CStatusPaneCmdUI;
    void PaneMoved(const QLabel* label);
    std::vector<Pane> m_panes;
    std::vector<std::pair<HWND, UINT>> m_layoutListeners;
    QStatusBar* m_pStatusBar = nullptr;
};
