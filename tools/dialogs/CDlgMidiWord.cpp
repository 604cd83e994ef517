/*
 * Shows two radio buttons, opens with the first checked, and on OK stores the id of the checked
 * one, so the result is a control id such as 1294 rather than a position.
 */
#include "CDlgMidiWord.h"

#include "CButton.h"

namespace {

void BuildDlgMidiWordTemplate(CDialog& d)
{
    d.SetWindowText("MIDI");
    d.AddButton(CDlgMidiWord::IDC_FIRST, "选项 1   &1", DWORD(BS_AUTORADIOBUTTON) | WS_GROUP);
    d.NewRow();
    d.AddButton(CDlgMidiWord::IDC_SECOND, "选项 2   &2", BS_AUTORADIOBUTTON);
    d.AddOkCancel();
}

}  // namespace

CDlgMidiWord::CDlgMidiWord(CWnd* parent) : CDialog(IDD, parent) { RegisterTemplate(IDD, BuildDlgMidiWordTemplate); }

BOOL CDlgMidiWord::OnInitDialog()
{
    CDialog::OnInitDialog();
    CheckRadioButton(IDC_FIRST, IDC_SECOND, IDC_FIRST);
    return TRUE;
}

void CDlgMidiWord::OnOK()
{
    m_nChoice = GetCheckedRadioButton(IDC_FIRST, IDC_SECOND);
    EndDialog(IDOK);
}
