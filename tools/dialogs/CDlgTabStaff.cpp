/*
 * Shows the song's TAB string order as two radio buttons with pictures, and on OK sends the choice
 * to the document's views as a hint. The dialog itself writes nothing to the song.
 */
#include "CDlgTabStaff.h"

#include "CButton.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "EKivHint.h"
#include "KivResourceIds.h"

namespace {

// These ids exist so that OnInitDialog can find the two picture controls, which the template
// creates empty.
constexpr UINT kPictureUp = 1285;
constexpr UINT kPictureDown = 1286;

void BuildDlgTabStaffTemplate(CDialog& d)
{
    d.SetWindowText("TAB 谱显示");
    d.AddButton(CDlgTabStaff::IDC_FIRST_STRING_UP, "上   &1", DWORD(BS_AUTORADIOBUTTON) | WS_GROUP);
    d.AddStatic(kPictureUp, "", SS_ICON);
    d.AddStretch();
    d.NewRow();
    d.AddButton(CDlgTabStaff::IDC_FIRST_STRING_DOWN, "下   &2", BS_AUTORADIOBUTTON);
    d.AddStatic(kPictureDown, "", SS_ICON);
    d.AddStretch();
    d.AddOkCancel();
}

}  // namespace

CDlgTabStaff::CDlgTabStaff(CKivDoc* document, CWnd* parent) : CDialog(IDD, parent), m_pDocument(document)
{
    RegisterTemplate(IDD, BuildDlgTabStaffTemplate);
}

BOOL CDlgTabStaff::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemIcon(kPictureUp, IDI_TAB_FIRST_STRING_UP);
    SetDlgItemIcon(kPictureDown, IDI_TAB_FIRST_STRING_DOWN);
    CKivSong* song = m_pDocument ? m_pDocument->GetSong() : nullptr;
    // Without a document or a song, and for a position other than kTabBelow, the top button is
    // checked.
    const bool below = song && song->GetTabPosition() == CKivSong::kTabBelow;
    CheckRadioButton(IDC_FIRST_STRING_UP, IDC_FIRST_STRING_DOWN, below ? IDC_FIRST_STRING_DOWN : IDC_FIRST_STRING_UP);
    return TRUE;
}

void CDlgTabStaff::OnOK()
{
    if (m_pDocument) {
        const bool below = IsDlgButtonChecked(IDC_FIRST_STRING_DOWN);
        // The null sender means that no view is left out of the update.
        m_pDocument->UpdateViews(nullptr, MakeHint(KIVHINT_TAB_POSITION, below ? 1 : 0));
    }
    EndDialog(IDOK);
}
