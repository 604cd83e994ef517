#pragma once
// How many blank bars to insert, 1 to 64 (m_nCount, 1 after construction).
#include "CDlgAmount.h"

class CDlgBlankBar : public CDlgAmount {
public:
    enum : UINT { IDD = 172, IDC_SLIDER = 1286, IDC_COUNT = 1287, IDC_SPIN = 1288 };
    static constexpr int kMaxBars = 64;

    explicit CDlgBlankBar(CWnd* parent = nullptr);
};
