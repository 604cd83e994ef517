#pragma once
// A label. With SS_ICON it shows an icon (not owned: the caller keeps and destroys it), with
// SS_BITMAP a copy of a bitmap, each at its own size; otherwise its text. A static object that
// takes over a custom window (a template's AddCustom) draws itself and keeps its text there.
#include "CWnd.h"
#include "IconHandle.h"

class CBitmap;

class CStatic : public CWnd {
public:
    BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
    void SetWindowText(const char* text) override;
    CString GetText() const;
    CString GetWindowText() const override { return GetText(); }
    // Shows the icon and answers the one shown before.
    HICON SetIcon(HICON icon);
    HICON GetIcon() const;
    // Shows a copy of the bitmap's picture (null: none).
    void SetBitmap(CBitmap* bitmap);

private:
    struct State;
    State* Data() const;
};
