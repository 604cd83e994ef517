/*
 * Edits the program-wide loop setting in place. OnInitDialog shows the setting's mode and measure,
 * OnMode lets the measure be typed only for the third choice, and OnOK checks mode and measure
 * before it stores anything. An entry that fails a check keeps the dialog open.
 */
#include "CDlgQuestoria.h"

#include "CButton.h"
#include "CGameLoopSetting.h"
#include "CSpinButtonCtrl.h"
#include "KivResourceIds.h"
#include "CModalRunner.h"
#include "CStringTable.h"

namespace {

void BuildDlgQuestoriaTemplate(CDialog& d)
{
    d.SetWindowText("Questoria 的循环设置");
    d.AddButton(CDlgQuestoria::IDC_NO_LOOP, "不循环    &1", DWORD(BS_AUTORADIOBUTTON) | WS_GROUP);
    d.NewRow();
    d.AddButton(CDlgQuestoria::IDC_WHOLE_SONG, "循环播放整首曲子   &2", BS_AUTORADIOBUTTON);
    d.NewRow();
    d.AddButton(CDlgQuestoria::IDC_FROM_MEASURE, "循环指定小节   &3", BS_AUTORADIOBUTTON);
    // WS_GROUP on the edit field ends the group of the three radios before it.
    d.AddEdit(CDlgQuestoria::IDC_MEASURE, "", WS_GROUP, 56);
    d.AddSpin(CDlgQuestoria::IDC_MEASURE_SPIN, CDlgQuestoria::IDC_MEASURE);
    d.AddStretch();
    d.AddOkCancel();
}

}  // namespace

CDlgQuestoria::CDlgQuestoria() : CDialog(IDD, nullptr)
{
    RegisterTemplate(IDD, BuildDlgQuestoriaTemplate);
    HandleControlRange(BN_CLICKED, IDC_NO_LOOP, IDC_FROM_MEASURE, &CDlgQuestoria::OnMode);
}

BOOL CDlgQuestoria::OnInitDialog()
{
    CDialog::OnInitDialog();
    const CGameLoopSetting& setting = g_gameLoopSetting;
    // The mode is the radio's distance from the first one: mode 1 checks 3277.
    CheckRadioButton(IDC_NO_LOOP, IDC_FROM_MEASURE, IDC_NO_LOOP + setting.mode);
    GetDlgItem(IDC_MEASURE)->EnableWindow(setting.mode == CGameLoopSetting::MODE_FROM_MEASURE);
    auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_MEASURE_SPIN));
    spin->SetRange(1, kMaxMeasure);
    // The setting counts measures from 0, the field from 1, so a stored 0 shows as 1.
    spin->SetPos(setting.measure + 1);
    AfxMessageBox(kiv::LoadResString(IDS_GAME_LOOP_PRODUCTS), MB_OK | MB_ICONEXCLAMATION);
    return TRUE;
}

void CDlgQuestoria::OnMode(UINT id) { GetDlgItem(IDC_MEASURE)->EnableWindow(id == IDC_FROM_MEASURE); }

void CDlgQuestoria::OnOK()
{
    const int mode = GetCheckedRadioButton(IDC_NO_LOOP, IDC_FROM_MEASURE) - IDC_NO_LOOP;
    // With no radio checked the mode comes out as 0 - 3276, which is refused here.
    if (mode < CGameLoopSetting::MODE_NONE || mode > CGameLoopSetting::MODE_FROM_MEASURE)
        return;
    auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_MEASURE_SPIN));
    // The position with its error word: text that is no measure in range reads as far too big.
    const long measure = long(spin->GetPos()) - 1;
    if (measure < 0) {
        spin->SetPos(0);
        return;
    }
    // A typed 999 gives 998 and passes; 1000 gives 999, is cut to 999 in the field and waits for
    // another OK. The check runs for every mode.
    if (measure >= kMaxMeasure) {
        spin->SetPos(kMaxMeasure);
        return;
    }
    // The setting is written only after the last early return, so a refused entry leaves it whole.
    g_gameLoopSetting.enabled = 1;
    g_gameLoopSetting.measure = int(measure);
    g_gameLoopSetting.mode = mode;
    EndDialog(IDOK);
}
