#pragma once
// Asks for a time signature: a numerator of 1 to 24 over 2, 4, 8 or 16. The caller sets both
// (the signature in force, or leaves 4/4), runs the dialog and on IDOK reads them back; the
// dialog writes nothing. A value without an item opens that list without a choice, and OK waits
// until one is made, so what comes back is always a signature the song can hold.
#include "CDialog.h"

class CDlgTimeSignature : public CDialog {
public:
    enum : UINT { IDD = 158, IDC_NUMERATOR = 1280, IDC_DENOMINATOR = 1281 };

    explicit CDlgTimeSignature(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    int m_nNumerator = 4;
    int m_nDenominator = 4;
};
