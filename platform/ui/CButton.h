#pragma once
// Push buttons, check boxes, radio buttons and group boxes, by the button style. A click on an
// automatic radio button checks it and unchecks the other automatic radio buttons of its group:
// the sibling controls from the nearest one with WS_GROUP at or before it up to the next one with
// WS_GROUP, in the order they were made. A click on a checked one leaves it checked; a plain
// radio button (BS_RADIOBUTTON) changes only when the program sets it.
#include "CWnd.h"
#include "IconHandle.h"

class CButton : public CWnd {
public:
    BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The caption the button (or group box) shows; '&' marks the key that presses it.
    void SetWindowText(const char* text) override;
    CString GetWindowText() const override;
    int GetCheck() const;
    void SetCheck(int check);
    // Shows the icon (not owned) and answers the one shown before.
    HICON SetIcon(HICON icon);
    HICON GetIcon() const { return m_hIcon; }

private:
    HICON m_hIcon = nullptr;
};
