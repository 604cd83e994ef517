#pragma once
// A drop-down list; a choice by the user sends CBN_SELCHANGE to the parent.
#include "CWnd.h"

enum : int { CB_ERR = -1 };

class CComboBox : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int AddString(const char* text);
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    void GetLBText(int index, CString& text) const;
    void ResetContent();
};
