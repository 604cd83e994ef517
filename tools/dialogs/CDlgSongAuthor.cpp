/*
 * Passes the title and author between two members and two edits, the base dialog's data exchange
 * doing the copying in both directions.
 */
#include "CDlgSongAuthor.h"

#include "CEdit.h"

namespace {

void BuildDlgSongAuthorTemplate(CDialog& d)
{
    d.SetWindowText("曲名与作者");
    d.AddStatic(0xFFFF, "曲名");
    d.AddEdit(CDlgSongAuthor::IDC_TITLE, "", 0, 280);
    d.NewRow();
    d.AddStatic(0xFFFF, "作者");
    d.AddEdit(CDlgSongAuthor::IDC_AUTHOR, "", 0, 280);
    d.AddOkCancel();
}

}  // namespace

CDlgSongAuthor::CDlgSongAuthor(CWnd* parent) : CDialog(IDD, parent)
{
    RegisterTemplate(IDD, BuildDlgSongAuthorTemplate);
}

BOOL CDlgSongAuthor::OnInitDialog()
{
    // An id whose control is missing or is not a CEdit fails the cast and is skipped.
    for (int id : {IDC_TITLE, IDC_AUTHOR})
        if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(id)))
            edit->LimitText(kMaxBytes);
    return CDialog::OnInitDialog();
}

void CDlgSongAuthor::DoDataExchange(CDataExchange* dx)
{
    // The direction is in dx, so the same two lines fill the edits and read them back.
    DDX_Text(dx, IDC_TITLE, m_strTitle);
    DDX_Text(dx, IDC_AUTHOR, m_strAuthor);
}
