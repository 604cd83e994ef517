#pragma once
// Push buttons, check boxes, radio buttons and group boxes, by the button style. A click on an
// automatic radio button checks it and unchecks the other automatic radio buttons of its group:
// the sibling controls from the nearest one with WS_GROUP at or before it up to the next one with
// WS_GROUP, in the order they were made. A click on a checked one leaves it checked; a plain
// radio button (BS_RADIOBUTTON) changes only when the program sets it.
#include "CWnd.h"
#include "IconHandle.h"

// An owner-drawn button (BS_OWNERDRAW) is a custom window: it asks its parent to draw it with
// WM_DRAWITEM, which by default comes back to its DrawItem. Its default processing is a push
// button's: a press takes the focus, captures the mouse and shows it pushed, a release over it
// sends BN_CLICKED. A click gives it the focus only through that processing.
enum : DWORD { BS_OWNERDRAW = 0xB };

class CButton : public CWnd {
public:
    BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    bool IsOwnerDrawn() const { return (GetStyle() & BS_TYPEMASK) == BS_OWNERDRAW; }
    virtual void DrawItem(DRAWITEMSTRUCT* item) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The caption the button (or group box) shows; '&' marks the key that presses it.
    void SetWindowText(const char* text) override;
    CString GetWindowText() const override;
    int GetCheck() const;
    void SetCheck(int check);
    // An owner-drawn button's state word (BST_PUSHED, BST_FOCUS) and its highlight: a pushed look
    // set by the program, which the default processing's press and release also set and clear.
    UINT GetState() { return UINT(SendMessage(BM_GETSTATE)); }
    void SetState(BOOL highlight) { SendMessage(BM_SETSTATE, WPARAM(highlight)); }
    // Shows the icon (not owned) and answers the one shown before.
    HICON SetIcon(HICON icon);
    HICON GetIcon() const { return m_hIcon; }

protected:
    void OnPaint() override;

private:
    BOOL CreateOwnerDrawn(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id);

    HICON m_hIcon = nullptr;
    bool m_bPushed = false;  // an owner-drawn button's own pressed look
};
