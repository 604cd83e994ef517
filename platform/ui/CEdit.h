#pragma once
// A one-line edit; a change by the user sends EN_CHANGE to the parent.
#include "CWnd.h"

class CEdit : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetWindowText(const char* text) override;
    CString GetText() const;
    CString GetWindowText() const override { return GetText(); }
    void SetSel(int start, int end);
    CString GetClassName() const override { return "Edit"; }
};
