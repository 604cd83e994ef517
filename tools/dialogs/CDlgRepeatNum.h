#pragma once
// The repeat count of an end-repeat mark, 1 to 7 (m_nCount, 1 after construction).
#include "CDlgAmount.h"

class CDlgRepeatNum : public CDlgAmount {
public:
    enum : UINT { IDD = 173, IDC_COUNT = 1289, IDC_SPIN = 1290, IDC_SLIDER = 1291 };
    static constexpr int kMaxRepeats = 7;

    explicit CDlgRepeatNum(CWnd* parent = nullptr);
};
