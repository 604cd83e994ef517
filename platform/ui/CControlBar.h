#pragma once
// A bar of a frame (toolbar, status bar, docking pane). The frame asks it at idle time to update
// its items. Toolbars and panes dock at the sides their style allows (EnableDocking) and float
// when dragged off; the frame keeps their layout (SaveBarState / LoadBarState).
#include "CWnd.h"

class CFrameWnd;
class QMainWindow;

enum : DWORD {
    CBRS_ALIGN_TOP = 0x1000, CBRS_ALIGN_BOTTOM = 0x4000, CBRS_ALIGN_LEFT = 0x8000, CBRS_ALIGN_RIGHT = 0x0100,
    CBRS_ALIGN_ANY = CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM | CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT,
    CBRS_TOP = 0x2000 | CBRS_ALIGN_TOP, CBRS_BOTTOM = 0x2000 | CBRS_ALIGN_BOTTOM,
    CBRS_LEFT = 0x2000 | CBRS_ALIGN_LEFT, CBRS_RIGHT = 0x2000 | CBRS_ALIGN_RIGHT,
    // Tool tips for the buttons, and their prompt in the status bar while the mouse is over one.
    CBRS_TOOLTIPS = 0x0010, CBRS_FLYBY = 0x0800,
    CBRS_HIDE_INPLACE = 0x0008, CBRS_SIZE_DYNAMIC = 0x0400, CBRS_FLOAT_MULTI = 0x0040,
    CBRS_GRIPPER = 0x00400000,
};

class CControlBar : public CWnd {
public:
    virtual void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) = 0;
    DWORD GetBarStyle() const { return m_dwBarStyle; }
    virtual void SetBarStyle(DWORD style) { m_dwBarStyle = style; }
    void SetBorders(int left, int top, int right, int bottom) { m_borders = CRect(left, top, right, bottom); }
    CRect GetBorders() const { return m_borders; }
    CFrameWnd* GetDockingFrame() const { return m_pDockFrame; }
    // The sides (CBRS_ALIGN_*) the bar may dock at; 0: it stays where it is.
    virtual void EnableDocking(DWORD style) { m_dwDockStyle = style; }
    DWORD GetDockStyle() const { return m_dwDockStyle; }
    virtual BOOL IsFloating() const { return FALSE; }

protected:
    friend class CFrameWnd;
    // Puts the bar into the frame's window at the side (a dock bar id, AFX_IDW_DOCKBAR_*), after
    // the bars already there.
    virtual void DockInto(QMainWindow* window, UINT dockBarId) {}
    void PostNcDestroy() override {}
    DWORD m_dwBarStyle = 0;
    DWORD m_dwDockStyle = 0;
    CRect m_borders;
    CFrameWnd* m_pDockFrame = nullptr;
};
