#pragma once
// A trackbar kept in step with an up-down control (positions are 16-bit). The dialog forwards the
// trackbar's scroll notices (OnScrollSync) and the up-down control's (SyncFromSpin).
#include "CSliderCtrl.h"

class CSpinButtonCtrl;

class CSliderAndSpinCtrl : public CSliderCtrl {
public:
    void Init(CSpinButtonCtrl* spin, int min, int max, int pos, BOOL redraw);
    void SetPos(int pos);
    // The up-down position onto the trackbar; 0 without an up-down control.
    int SyncFromSpin();
    // The trackbar position onto the up-down control; 0 without an up-down control.
    int SyncFromSlider();
    int OnScrollSync(UINT code, UINT pos, CWnd* scrollBar);

private:
    CSpinButtonCtrl* m_pSpin = nullptr;
};
