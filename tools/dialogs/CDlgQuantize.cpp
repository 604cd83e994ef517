/*
 * Offers three note units as radio buttons and leaves the chosen one in m_nUnit as ticks. The
 * table kChoices supplies the rows of the template and their pictures, while OnOK translates the
 * checked id to ticks by itself.
 */
#include "CDlgQuantize.h"

#include "CButton.h"
#include "KivResourceIds.h"

namespace {

constexpr UINT kQuantizePictureFirst = 2353;  // the note pictures beside the choices

struct SChoice {
    UINT id;
    const char* text;
    UINT icon;
    int unit;
};
constexpr SChoice kChoices[] = {
    {CDlgQuantize::IDC_EIGHTH, "&8分音符", IDI_NOTE_EIGHTH, 240},
    {CDlgQuantize::IDC_SIXTEENTH, "&16分音符", IDI_NOTE_16TH, 120},
    {CDlgQuantize::IDC_THIRTY_SECOND, "&32分音符", IDI_NOTE_32ND, 60},
};

void BuildDlgQuantizeTemplate(CDialog& d)
{
    d.SetWindowText("音符单位");
    d.BeginGroup("最小单位的音符");
    for (const SChoice& c : kChoices) {
        // The picture ids follow the radio ids in the same order: the sixteenth, 2351, has its
        // picture at 2353 + 1 = 2354.
        d.AddStatic(kQuantizePictureFirst + (c.id - CDlgQuantize::IDC_EIGHTH), "", SS_ICON);
        d.AddButton(c.id, c.text, DWORD(BS_AUTORADIOBUTTON) | (c.id == CDlgQuantize::IDC_EIGHTH ? DWORD(WS_GROUP) : 0));
        d.AddStretch();
        d.NewRow();
    }
    d.EndGroup();
    d.AddOkCancel();
}

}  // namespace

CDlgQuantize::CDlgQuantize(CWnd* parent) : CDialog(IDD, parent) { RegisterTemplate(IDD, BuildDlgQuantizeTemplate); }

BOOL CDlgQuantize::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (const SChoice& c : kChoices)
        SetDlgItemIcon(int(kQuantizePictureFirst + (c.id - IDC_EIGHTH)), c.icon);
    CheckRadioButton(IDC_EIGHTH, IDC_THIRTY_SECOND, IDC_SIXTEENTH);
    // Set together with the radio, so a value the caller put in before is overwritten.
    m_nUnit = 120;
    return TRUE;
}

void CDlgQuantize::OnOK()
{
    const int checked = GetCheckedRadioButton(IDC_EIGHTH, IDC_THIRTY_SECOND);
    // Whatever is not one of the first two ids gives 60, also the 0 returned when nothing is
    // checked.
    m_nUnit = checked == IDC_EIGHTH ? 240 : checked == IDC_SIXTEENTH ? 120 : 60;
    EndDialog(IDOK);
}
