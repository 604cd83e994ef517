#pragma once
#include "CWnd.h"

class CStatic : public CWnd {
public:
    BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
    void SetWindowText(const char* text) override;
    CString GetText() const;
    CString GetWindowText() const override { return GetText(); }
};
