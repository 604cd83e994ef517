#pragma once
// The player's notices for a window: posted to the window's handle, so they arrive as window
// messages on the user-interface thread. A notice posted after the window is gone is dropped.
// PostNotify runs on the broadcasting thread; the handle is fixed before the target registers.
#include "CNotifyTarget.h"
#include "CWnd.h"

class CWndNotifyTarget final : public CNotifyTarget {
public:
    explicit CWndNotifyTarget(HWND hwnd) : m_hWnd(hwnd) {}
    BOOL PostNotify(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        return PostMessageToHandle(m_hWnd, message, wParam, lParam);
    }

private:
    const HWND m_hWnd;
};
