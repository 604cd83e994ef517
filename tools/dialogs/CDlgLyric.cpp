/*
 * Lets the user pick one of four consecutive radio buttons and turns its id into a number and
 * back. Filling the dialog maps 3 to id 2106 + 3 - 1 = 2108, and OK maps 2108 back to 3, so the
 * four ids must stay contiguous.
 */
#include "CDlgLyric.h"

#include "CButton.h"
#include "KivResourceIds.h"

namespace {

constexpr UINT kPictureFirst = 2110;  // the pictures above the choices

void BuildDlgLyricTemplate(CDialog& d)
{
    d.SetWindowText("显示歌词行数");
    for (int lines = 1; lines <= 4; ++lines) {
        d.BeginColumn();
        d.AddStatic(kPictureFirst + UINT(lines - 1), "", SS_ICON);
        d.NewRow();
        const CString text = FormatString("&%d行", lines);
        // Only the first button starts a group, so the four radios exclude one another.
        d.AddButton(CDlgLyric::IDC_LINES_1 + UINT(lines - 1), text, DWORD(BS_AUTORADIOBUTTON) | (lines == 1 ? DWORD(WS_GROUP) : 0));
        d.EndColumn();
    }
    d.AddOkCancel();
}

}  // namespace

CDlgLyric::CDlgLyric(CWnd* parent) : CDialog(IDD, parent) { RegisterTemplate(IDD, BuildDlgLyricTemplate); }

BOOL CDlgLyric::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (UINT i = 0; i < 4; ++i)
        SetDlgItemIcon(int(kPictureFirst + i), IDI_LYRIC_LINES_1 + i);
    if (m_nLines >= 1 && m_nLines <= 4)
        CheckRadioButton(IDC_LINES_1, IDC_LINES_4, IDC_LINES_1 + m_nLines - 1);
    return TRUE;
}

void CDlgLyric::OnOK()
{
    // With no choice the value lies below 1 (the checked id is 0).
    m_nLines = GetCheckedRadioButton(IDC_LINES_1, IDC_LINES_4) - (IDC_LINES_1 - 1);
    EndDialog(IDOK);
}
