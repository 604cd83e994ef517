/*
 * Offers numerators 1 to 24 and four denominators in two drop-down lists, selects the current
 * signature, and on OK parses the selected texts back into the two members.
 */
#include "CDlgTimeSignature.h"

#include "CComboBox.h"
#include "CString.h"

#include <cstdlib>

namespace {

constexpr int kMaxNumerator = 24;
constexpr const char* kDenominators[] = {"2", "4", "8", "16"};

void BuildDlgTimeSignatureTemplate(CDialog& d)
{
    d.SetWindowText("节拍设置");
    d.AddStatic(0xFFFF, "分子", 0, 40);
    d.AddCombo(CDlgTimeSignature::IDC_NUMERATOR, CBS_DROPDOWNLIST, 80);
    d.AddStretch();
    d.NewRow();
    d.AddStatic(0xFFFF, "分母", 0, 40);
    d.AddCombo(CDlgTimeSignature::IDC_DENOMINATOR, CBS_DROPDOWNLIST, 80);
    d.AddStretch();
    d.AddOkCancel();
}

}  // namespace

CDlgTimeSignature::CDlgTimeSignature(CWnd* parent) : CDialog(IDD, parent) { RegisterTemplate(IDD, BuildDlgTimeSignatureTemplate); }

BOOL CDlgTimeSignature::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto* numerators = static_cast<CComboBox*>(GetDlgItem(IDC_NUMERATOR));
    auto* denominators = static_cast<CComboBox*>(GetDlgItem(IDC_DENOMINATOR));
    for (int n = 1; n <= kMaxNumerator; ++n)
        numerators->AddString(FormatString("%d", n));
    for (const char* text : kDenominators)
        denominators->AddString(text);
    // The match is on the whole text, so 1 does not stop at 10. A value not in the list, such as
    // denominator 32, gives CB_ERR (-1), which leaves that list with no selection.
    numerators->SetCurSel(numerators->FindStringExact(-1, FormatString("%d", m_nNumerator)));
    denominators->SetCurSel(denominators->FindStringExact(-1, FormatString("%d", m_nDenominator)));
    return TRUE;
}

void CDlgTimeSignature::OnOK()
{
    // Both lists are checked before either member is written. An empty selection moves the focus
    // there and keeps the dialog open with the old signature intact.
    for (UINT id : {UINT(IDC_NUMERATOR), UINT(IDC_DENOMINATOR)}) {
        auto* combo = static_cast<CComboBox*>(GetDlgItem(int(id)));
        if (combo->GetCurSel() == CB_ERR) {
            combo->SetFocus();
            return;
        }
    }
    auto* numerators = static_cast<CComboBox*>(GetDlgItem(IDC_NUMERATOR));
    auto* denominators = static_cast<CComboBox*>(GetDlgItem(IDC_DENOMINATOR));
    // The text is parsed because an index is not the value: for 6/8 the selected indexes are 5 and
    // 2.
    m_nNumerator = std::atoi(numerators->GetLBText(numerators->GetCurSel()).c_str());
    m_nDenominator = std::atoi(denominators->GetLBText(denominators->GetCurSel()).c_str());
    EndDialog(IDOK);
}
