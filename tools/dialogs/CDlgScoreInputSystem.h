#pragma once
// How notes are entered in the score: from the left (method 0) or where the user clicks (1). The
// opener sets m_nMethod and reads it after IDOK.
#include "CDialog.h"

class CDlgScoreInputSystem : public CDialog {
public:
    enum : UINT { IDD = 177, IDC_FROM_LEFT = 1292, IDC_WHERE_CLICKED = 1293 };

    explicit CDlgScoreInputSystem(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    int m_nMethod = 0;
};
