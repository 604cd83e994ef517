#pragma once
// Keeps one window's placement in the profile: the 44-byte placement record as the byte block
// "WindowPlacement" of the saver's section. Embedded in the child frames and tool windows.
#include "CRect.h"
#include "CString.h"
#include "WinUi.h"

class CWnd;

class CWindowPlacementSaver {
public:
    explicit CWindowPlacementSaver(const char* section);
    // Binds the window and moves it to the stored normal rectangle. FALSE without a window, or when
    // nothing valid is stored, or the stored rectangle is not wholly inside the work area. TRUE at
    // once (nothing read) with Shift and Ctrl held down, or once a save has happened. Without flags
    // the window is moved without repainting; a window without a parent is then kept on screen.
    BOOL Restore(CWnd* wnd, CWnd* parent, const UINT* flags);
    void Save();
    int GetStoredShowCmd() const { return m_nShowCmd; }

private:
    CString m_strSection;
    CRect m_rcLast;  // the window rectangle at the last save, empty before
    int m_nReserved = 0;
    CWnd* m_pWnd = nullptr;
    int m_nShowCmd = SW_SHOWMAXIMIZED;  // read from the profile, never applied
};
