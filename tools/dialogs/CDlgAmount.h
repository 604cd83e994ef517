#pragma once
// A count chosen with an edit, its up-down control and a slider kept in step, from 1 to a
// maximum: the base of the blank-bar and repeat-count dialogs. The opener sets m_nCount before
// DoModal and reads it after IDOK; OK takes the slider's position, which never leaves the range
// whatever the edit holds.
#include "CDialog.h"
#include "CSliderAndSpinCtrl.h"

class CDlgAmount : public CDialog {
public:
    BOOL OnInitDialog() override;
    void OnOK() override;

    int m_nCount = 1;

    // What a count dialog is made of.
    struct SLayout {
        UINT idd;
        const char* caption;
        const char* label;
        UINT edit, spin, slider;
        int maximum;
    };

protected:
    CDlgAmount(const SLayout& layout, CWnd* parent);
    void OnHScroll(UINT code, UINT pos, CWnd* scrollBar) override;

private:
    void OnEditChange();

    const SLayout& m_layout;
    CSliderAndSpinCtrl m_slider;
};
