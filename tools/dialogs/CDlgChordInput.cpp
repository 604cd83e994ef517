/*
 * Lets the user pick the target track for chord tones and whether to write them. Both choices live
 * in static members, so a new dialog starts from the last ones. The check box writes its member at
 * once and enables the track list; the track is stored only by OnOK.
 */
#include "CDlgChordInput.h"

#include "CButton.h"
#include "CComboBox.h"

bool CDlgChordInput::s_bSaveChordTones = false;
int CDlgChordInput::s_nTargetTrackId = CDlgChordInput::kStartTargetTrackId;

namespace {

void BuildDlgChordInputTemplate(CDialog& d)
{
    d.SetWindowText("输入判断代码");
    d.AddStatic(0xFFFF, "要保存的音轨");
    d.AddCombo(CDlgChordInput::IDC_TARGET_TRACK, CBS_DROPDOWNLIST, 120);
    d.AddStretch();
    d.NewRow();
    d.AddButton(CDlgChordInput::IDC_SAVE_CHORD_TONES, "将音轨作为代码构成音保存", DWORD(BS_AUTOCHECKBOX) | WS_GROUP);
    d.AddOkCancel();
}

CComboBox* TargetList(const CDialog& d) { return static_cast<CComboBox*>(d.GetDlgItem(CDlgChordInput::IDC_TARGET_TRACK)); }

}  // namespace

CDlgChordInput::CDlgChordInput(CWnd* parent) : CDialog(IDD, parent)
{
    RegisterTemplate(IDD, BuildDlgChordInputTemplate);
    HandleControl(BN_CLICKED, IDC_SAVE_CHORD_TONES, &CDlgChordInput::OnSaveChordTones);
}

void CDlgChordInput::ResetChoices()
{
    s_bSaveChordTones = false;
    s_nTargetTrackId = kStartTargetTrackId;
}

BOOL CDlgChordInput::OnInitDialog()
{
    CDialog::OnInitDialog();
    CComboBox* list = TargetList(*this);
    // Item order must match ItemOfTrack and TrackOfItem: ids 0 to 8 keep their number, while id
    // 10, shown as TRACK11, is item 9.
    for (int id = 0; id < kTrackCount; ++id)
        if (id != kDrumTrackId)
            list->AddString(FormatString("TRACK%d", id + 1));
    // The drum track has no item, and ItemOfTrack would give 9, the item of TRACK11, so nothing is
    // selected instead.
    list->SetCurSel(s_nTargetTrackId == kDrumTrackId ? -1 : ItemOfTrack(s_nTargetTrackId));
    CheckDlgButton(IDC_SAVE_CHORD_TONES, s_bSaveChordTones ? BST_CHECKED : BST_UNCHECKED);
    list->EnableWindow(s_bSaveChordTones);
    return TRUE;
}

void CDlgChordInput::OnSaveChordTones()
{
    s_bSaveChordTones = IsDlgButtonChecked(IDC_SAVE_CHORD_TONES) != 0;
    TargetList(*this)->EnableWindow(s_bSaveChordTones);
}

void CDlgChordInput::OnOK()
{
    const int item = TargetList(*this)->GetCurSel();
    // Without a selected track the dialog stays open and the stored track is unchanged.
    if (item == CB_ERR)
        return;
    // Stored even when the box is clear and the list disabled.
    s_nTargetTrackId = TrackOfItem(item);
    s_bSaveChordTones = IsDlgButtonChecked(IDC_SAVE_CHORD_TONES) != 0;
    EndDialog(IDOK);
}
