#pragma once
// A dialog whose controls show tooltips from the string table: the string with the control's id,
// the part before its first line break as the tip and the part after it in the main status bar.
#include "CDialog.h"

class CToolTipDlg : public CDialog {
public:
    CToolTipDlg(UINT idd, CWnd* parent);
    BOOL OnInitDialog() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // The parts of the last looked-up text, kept for the whole process.
    static CString s_strToolTip;
    static CString s_strStatus;

private:
    BOOL OnToolTipText(NMTTDISPTEXT* info);
};
