#pragma once
// A row of tabs drawn by us. A click or an arrow key asks the parent first (TCN_SELCHANGING
// through WM_NOTIFY; a non-zero answer refuses), then selects and announces TCN_SELCHANGE.
// Selection by program goes through the TCM_SETCURSEL message, so subclasses can filter it.
// With TCS_OWNERDRAWFIXED each tab is drawn by DrawItem.
#include "CWnd.h"

enum : UINT { TCM_GETCURSEL = 0x130B, TCM_SETCURSEL = 0x130C, TCM_GETITEMCOUNT = 0x1304 };
enum : DWORD { TCS_OWNERDRAWFIXED = 0x2000 };

class CTabCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int InsertItem(int index, const char* text, int image = -1);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    CString GetItemText(int index) const;
    int GetItemImage(int index) const;
    int GetCurSel() const;
    int SetCurSel(int index) { return int(SendMessage(TCM_SETCURSEL, WPARAM(index))); }
    BOOL GetItemRect(int index, RECT* r) const;
    int HitTest(CPoint p) const;
    void ModifyStyle(DWORD remove, DWORD add);
    // The images tabs show: an image index names a square cell of the strip.
    void SetImageStrip(const class CBitmap* strip, int cellSize);
    void DrawImage(CDC* dc, int image, int x, int y, BOOL disabled) const;
    int GetImageWidth() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual void DrawItem(DRAWITEMSTRUCT* dis);
    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint p) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    // Asks the parent whether the selection may change; TRUE when it may.
    BOOL NotifySelChanging();
    void NotifySelChange();

private:
    struct State;
    State* Data() const;
};
