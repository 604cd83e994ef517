#pragma once
// The note unit of a quantize: the eighth (240 ticks), the sixteenth (120) or the thirty-second
// (60), each beside its note picture. It always opens on the sixteenth; m_nUnit holds the unit
// after IDOK.
#include "CDialog.h"

class CDlgQuantize : public CDialog {
public:
    enum : UINT { IDD = 146, IDC_EIGHTH = 2350, IDC_SIXTEENTH = 2351, IDC_THIRTY_SECOND = 2352 };

    explicit CDlgQuantize(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    int m_nUnit = 0;
};
