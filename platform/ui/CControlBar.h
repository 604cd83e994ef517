#pragma once
// A bar of a frame (toolbar, status bar). The frame asks it at idle time to update its items.
#include "CWnd.h"

class CFrameWnd;

enum : DWORD {
    CBRS_ALIGN_TOP = 0x1000, CBRS_ALIGN_BOTTOM = 0x4000, CBRS_TOP = 0x2000 | CBRS_ALIGN_TOP,
    CBRS_BOTTOM = 0x2000 | CBRS_ALIGN_BOTTOM, CBRS_TOOLTIPS = 0x0010, CBRS_FLYBY = 0x0800,
    CBRS_HIDE_INPLACE = 0x0008, CBRS_SIZE_DYNAMIC = 0x0400,
};

class CControlBar : public CWnd {
public:
    virtual void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) = 0;
    DWORD GetBarStyle() const { return m_dwBarStyle; }
    void SetBarStyle(DWORD style) { m_dwBarStyle = style; }
    void SetBorders(int left, int top, int right, int bottom) { m_borders = CRect(left, top, right, bottom); }
    CRect GetBorders() const { return m_borders; }
    CFrameWnd* GetDockingFrame() const { return m_pDockFrame; }

protected:
    void PostNcDestroy() override {}
    DWORD m_dwBarStyle = 0;
    CRect m_borders;
    CFrameWnd* m_pDockFrame = nullptr;
    friend class CFrameWnd;
};
