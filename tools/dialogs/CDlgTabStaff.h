#pragma once
// Whether the guitar TAB staff shows its first string at the top (1283) or at the bottom (1284).
// On OK it tells the document's views (hint 20 with 0 for the top, 1 for the bottom), which
// store the choice in the song; without a document it only closes.
#include "CDialog.h"

class CKivDoc;

class CDlgTabStaff : public CDialog {
public:
    enum : UINT { IDD = 171, IDC_FIRST_STRING_UP = 1283, IDC_FIRST_STRING_DOWN = 1284 };

    explicit CDlgTabStaff(CKivDoc* document, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CKivDoc* m_pDocument;
};
