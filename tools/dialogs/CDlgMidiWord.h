#pragma once
// A choice between two answers that nothing reads: the main frame's command 32982, which no
// menu, button or key carries, runs it.
#include "CDialog.h"

class CDlgMidiWord : public CDialog {
public:
    enum : UINT { IDD = 179, IDC_FIRST = 1294, IDC_SECOND = 1295 };

    explicit CDlgMidiWord(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    // The id of the radio checked at OK, 0 for none.
    int m_nChoice = 0;
};
