/*
 * Fills the device, module and reset lists from the ports and instruments at hand, selects the
 * stored settings in them, and on OK turns the selections back into text, stores it and puts it
 * into effect. The table of rows drives the template, the filling and the reading, so its order is
 * also the index into the setting vectors. Device entries carry their port pointer as item data,
 * which is how a selection leads back to a port id.
 */
#include "CDlgMidiPort.h"

#include "CComboBox.h"
#include "CDirectMusic.h"
#include "CDirectMusicPort.h"
#include "CException.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CStringTable.h"
#include "EKivHint.h"
#include "Guid.h"
#include "KivResourceIds.h"
#include "PortSetting.h"
#include "ShellUtils.h"
#include "ToneFiles.h"

#include <array>

namespace {

constexpr const char* kDuplicateDevice = "设备重复";
constexpr const char* kResetTexts[] = {CDlgMidiPort::kNotSet, "GM 系统开", "GS 重置", "XG 系统开"};

// The device, sound-module and reset lists of one row; 0 where the row has none.
struct SRow {
    const char* label;
    UINT device, module, reset;
};
// Order matters: row k reads and writes element k of the setting vectors, and rows 0 and 1 are
// also the output numbers passed to SetPortInstrument.
constexpr SRow kRows[] = {
    {"MIDI 输出 1", CDlgMidiPort::IDC_OUTPUT1, CDlgMidiPort::IDC_MODULE1, CDlgMidiPort::IDC_RESET1},
    {"MIDI 输出 2", CDlgMidiPort::IDC_OUTPUT2, CDlgMidiPort::IDC_MODULE2, CDlgMidiPort::IDC_RESET2},
    {"MIDI 输入", CDlgMidiPort::IDC_INPUT, 0, 0},
};
constexpr int kLabelWidth = 80, kDeviceWidth = 220, kModuleWidth = 150, kResetWidth = 110;

void BuildDlgMidiPortTemplate(CDialog& d)
{
    d.SetWindowText("MIDI 端口设置");
    d.AddStatic(0xFFFF, "", 0, kLabelWidth);
    d.AddStatic(0xFFFF, "设备", 0, kDeviceWidth);
    d.AddStatic(0xFFFF, "连接的音源", 0, kModuleWidth);
    d.AddStatic(0xFFFF, "初始化", 0, kResetWidth);
    d.AddStretch();
    for (const SRow& row : kRows) {
        d.NewRow();
        d.AddStatic(0xFFFF, row.label, 0, kLabelWidth);
        d.AddCombo(row.device, CBS_DROPDOWNLIST, kDeviceWidth);
        if (row.module) {
            d.AddCombo(row.module, CBS_DROPDOWNLIST, kModuleWidth);
            d.AddCombo(row.reset, CBS_DROPDOWNLIST, kResetWidth);
        }
        d.AddStretch();
    }
    d.AddOkCancel();
}

CComboBox* Combo(const CDialog& d, UINT id) { return static_cast<CComboBox*>(d.GetDlgItem(int(id))); }

// Selects the entry whose whole text is the stored one, ignoring case; none when no entry is.
void SelectExact(CComboBox* combo, const CString& text) { combo->SetCurSel(combo->FindStringExact(-1, text)); }

CString SelectedText(const CComboBox* combo) { return combo->GetLBText(combo->GetCurSel()); }

// The registry text of the selected port's id; empty for "未设置".
CString SelectedPortId(const CComboBox* combo)
{
    const int index = combo->GetCurSel();
    // Without a selection the index is negative and the item data is not asked for; the 0 stored
    // with the first entry gives a null port as well.
    auto* port = index >= 0 ? reinterpret_cast<CDirectMusicPort*>(combo->GetItemData(index)) : nullptr;
    return port ? CString(kiv::GuidToString(port->GetPortInfo().guidPort)) : CString();
}

}  // namespace

CDlgMidiPort::CDlgMidiPort(CKivDoc* document, CWnd* parent) : CDialog(IDD, parent), m_pDocument(document)
{
    RegisterTemplate(IDD, BuildDlgMidiPortTemplate);
}

BOOL CDlgMidiPort::OnInitDialog()
{
    CDialog::OnInitDialog();
    std::vector<CString> ports, modules, resets;
    ReadPortSetting(ports, modules, resets);

    for (const SRow& row : kRows) {
        CComboBox* devices = Combo(*this, row.device);
        const bool input = row.device == IDC_INPUT;
        devices->SetItemData(devices->AddString(kNotSet), 0);
        for (int i = 0; i < CDirectMusic::GetPortCount(); ++i) {
            // The input row lists only input ports and the output rows only output ports. Both
            // output rows run the same filter over the same ports, so equal positions mean the
            // same device, which OnOK relies on.
            CDirectMusicPort* port = CDirectMusic::GetPort(i);
            if (port && port->GetPortInfo().bInput == input)
                devices->SetItemData(devices->AddString(port->GetPortInfo().strDescription), DWORD_PTR(port));
        }
        devices->SetCurSel(0);
        if (!row.module)
            continue;
        CComboBox* moduleList = Combo(*this, row.module);
        for (const auto& instrument : g_instruments)
            moduleList->AddString(instrument->GetName());
        moduleList->SetCurSel(0);
        CComboBox* resetList = Combo(*this, row.reset);
        for (const char* text : kResetTexts)
            resetList->AddString(text);
        resetList->SetCurSel(0);
    }

    for (std::size_t k = 0; k < std::size(kRows); ++k) {
        GUID id;
        // Empty text, text that is no GUID, or an id whose port is not found gives null; the loop
        // below then does nothing and the first entry stays selected.
        CDirectMusicPort* port = !ports[k].IsEmpty() && kiv::GuidFromString(ports[k].c_str(), id) ? CDirectMusic::FindPort(id) : nullptr;
        // The entry of that very port: two ports may share a name, or one name begin another's.
        CComboBox* devices = Combo(*this, kRows[k].device);
        // Starts at 1 because entry 0 is the one without a port.
        for (int i = 1; port && i < devices->GetCount(); ++i)
            if (devices->GetItemData(i) == DWORD_PTR(port))
                devices->SetCurSel(i);
        if (kRows[k].module) {
            SelectExact(Combo(*this, kRows[k].module), modules[k]);
            SelectExact(Combo(*this, kRows[k].reset), resets[k]);
        }
    }
    return TRUE;
}

void CDlgMidiPort::OnOK()
{
    CComboBox* output1 = Combo(*this, IDC_OUTPUT1);
    // Comparing positions is enough since both lists hold the same entries in the same order; both
    // outputs may stay without a device.
    if (output1->GetCurSel() == Combo(*this, IDC_OUTPUT2)->GetCurSel() && SelectedText(output1) != kNotSet) {
        MessageBox(kDuplicateDevice, nullptr, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The input row fills no module or reset, so those elements stay empty.
    std::vector<CString> ports(PORT_SETTING_COUNT), modules(PORT_SETTING_COUNT), resets(PORT_SETTING_COUNT);
    for (std::size_t k = 0; k < std::size(kRows); ++k) {
        ports[k] = SelectedPortId(Combo(*this, kRows[k].device));
        if (kRows[k].module) {
            modules[k] = SelectedText(Combo(*this, kRows[k].module));
            resets[k] = SelectedText(Combo(*this, kRows[k].reset));
        }
    }
    WritePortSetting(ports, modules, resets);

    for (WORD output = 0; output < 2; ++output) {
        // Caught per output, so a failure on output 0 still lets output 1 load its module.
        try {
            SetPortInstrument(output, modules[output]);
        } catch (const CFileException& e) {
            // The module's tone file is there but cannot be read: the output keeps its old one.
            CString text = kiv::LoadResString(IDS_FILE_ACCESS_READ);
            text.Replace("%1", e.m_strFileName.c_str());
            MessageBox(text, nullptr, MB_OK | MB_ICONEXCLAMATION);
        }
    }
    // The binding is checked only once the ports are applied without failure, and either failure
    // shows the one message; the dialog closes all the same.
    if (!ApplyPortSetting(ports, modules, resets, FALSE) || !IsTrackBindingValid())
        MessageBoxById(IDS_NO_MIDI_OUTPUT);
    if (m_pDocument)
        m_pDocument->UpdateViews(nullptr, MakeHint(KIVHINT_MIDI_PORTS));
    EndDialog(IDOK);
}
