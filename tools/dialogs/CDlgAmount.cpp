/*
 * Builds a count dialog from a layout record and keeps its edit, spin and slider in step. A change
 * in the edit updates the slider, and a slider move updates the other two; OK reads the slider
 * alone.
 */
#include "CDlgAmount.h"

#include "CSpinButtonCtrl.h"

CDlgAmount::CDlgAmount(const SLayout& layout, CWnd* parent) : CDialog(layout.idd, parent), m_layout(layout)
{
    // The layout is captured and stored by reference, so it must outlive the dialog.
    RegisterTemplate(layout.idd, [&layout](CDialog& d) {
        d.SetWindowText(layout.caption);
        d.AddStatic(0xFFFF, layout.label);
        d.AddEdit(layout.edit, "", 0, 48);
        d.AddSpin(layout.spin, layout.edit);
        d.NewRow();
        d.AddSlider(layout.slider, 0, 200);
        d.AddOkCancel();
    });
    HandleControl(EN_CHANGE, layout.edit, &CDlgAmount::OnEditChange);
}

BOOL CDlgAmount::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_slider.SubclassDlgItem(m_layout.slider, this);
    m_slider.Init(static_cast<CSpinButtonCtrl*>(GetDlgItem(int(m_layout.spin))), 1, m_layout.maximum, m_nCount, TRUE);
    return TRUE;
}

void CDlgAmount::OnEditChange() { m_slider.SyncFromSpin(); }

void CDlgAmount::OnHScroll(UINT code, UINT pos, CWnd* scrollBar)
{
    // Other scroll bars go straight to the base handler.
    if (scrollBar == &m_slider)
        m_slider.SyncFromSlider();
    CDialog::OnHScroll(code, pos, scrollBar);
}

void CDlgAmount::OnOK()
{
    m_nCount = m_slider.GetPos();
    EndDialog(IDOK);
}
