#pragma once
// Push buttons, check boxes, radio buttons and group boxes, by the button style.
#include "CWnd.h"
#include "IconHandle.h"

class CButton : public CWnd {
public:
    BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetCheck() const;
    void SetCheck(int check);
    // Shows the icon (not owned) and answers the one shown before.
    HICON SetIcon(HICON icon);
    HICON GetIcon() const { return m_hIcon; }

private:
    HICON m_hIcon = nullptr;
};
