/*
 * Shows the note-entry method as two radio buttons and, on OK, turns the checked button back into
 * a method number by its distance from the first button's id.
 */
#include "CDlgScoreInputSystem.h"

#include "CButton.h"

namespace {

void BuildDlgScoreInputSystemTemplate(CDialog& d)
{
    d.SetWindowText("谱面的输入方法");
    d.AddButton(CDlgScoreInputSystem::IDC_FROM_LEFT, "从左开始     &1", DWORD(BS_AUTORADIOBUTTON) | WS_GROUP);
    d.NewRow();
    d.AddButton(CDlgScoreInputSystem::IDC_WHERE_CLICKED, "在需要处点击开始   &2", BS_AUTORADIOBUTTON);
    d.AddOkCancel();
}

}  // namespace

CDlgScoreInputSystem::CDlgScoreInputSystem(CWnd* parent) : CDialog(IDD, parent) { RegisterTemplate(IDD, BuildDlgScoreInputSystemTemplate); }

BOOL CDlgScoreInputSystem::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Method 1 checks 1292 + 1 = 1293. The two ids must stay consecutive and in method order,
    // because OnOK subtracts the same base.
    CheckRadioButton(IDC_FROM_LEFT, IDC_WHERE_CLICKED, IDC_FROM_LEFT + m_nMethod);
    return TRUE;
}

void CDlgScoreInputSystem::OnOK()
{
    // With no choice (a method outside 0 and 1 opened) the method stays.
    if (int checked = GetCheckedRadioButton(IDC_FROM_LEFT, IDC_WHERE_CLICKED))
        m_nMethod = checked - IDC_FROM_LEFT;
    EndDialog(IDOK);
}
