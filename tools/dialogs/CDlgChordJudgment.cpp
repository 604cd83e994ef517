/*
 * Offers two radio buttons and turns the checked one into m_nResult. The static selection flag
 * must be set before the dialog opens, since OnInitDialog reads it once to choose the starting
 * button and to enable the range button.
 */
#include "CDlgChordJudgment.h"

#include "CButton.h"
#include "KivResourceIds.h"

bool CDlgChordJudgment::s_bHasSelection = false;

namespace {

void BuildDlgChordJudgmentTemplate(CDialog& d)
{
    d.SetWindowText("代码判断");
    d.AddStatic(CDlgChordJudgment::IDC_SELECTED_RANGE_ICON, "", SS_ICON);
    d.AddButton(CDlgChordJudgment::IDC_SELECTED_RANGE, "以被选择的范围判断   &1", DWORD(BS_AUTORADIOBUTTON) | WS_GROUP);
    d.AddStretch();
    d.NewRow();
    d.AddStatic(CDlgChordJudgment::IDC_WHOLE_SONG_ICON, "", SS_ICON);
    d.AddButton(CDlgChordJudgment::IDC_WHOLE_SONG, "按整首曲子判断   &2", BS_AUTORADIOBUTTON);
    d.AddStretch();
    d.AddOkCancel();
}

}  // namespace

CDlgChordJudgment::CDlgChordJudgment(CWnd* parent) : CDialog(IDD, parent) { RegisterTemplate(IDD, BuildDlgChordJudgmentTemplate); }

BOOL CDlgChordJudgment::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemIcon(IDC_SELECTED_RANGE_ICON, IDI_CHORD_SELECTED_RANGE);
    SetDlgItemIcon(IDC_WHOLE_SONG_ICON, IDI_CHORD_WHOLE_SONG);
    // Both calls treat the ids from first to last as one group, so the two radio ids must stay
    // adjacent, with the icon ids outside them.
    CheckRadioButton(IDC_SELECTED_RANGE, IDC_WHOLE_SONG, s_bHasSelection ? IDC_SELECTED_RANGE : IDC_WHOLE_SONG);
    GetDlgItem(IDC_SELECTED_RANGE)->EnableWindow(s_bHasSelection);
    return TRUE;
}

void CDlgChordJudgment::OnOK()
{
    // Whatever is not the range button counts as the whole song, including no button checked.
    m_nResult = GetCheckedRadioButton(IDC_SELECTED_RANGE, IDC_WHOLE_SONG) == IDC_SELECTED_RANGE ? RESULT_SELECTED_RANGE : RESULT_WHOLE_SONG;
    EndDialog(IDOK);
}
