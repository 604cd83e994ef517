/*
 * Maps fifteen radio buttons to key numbers from -7 to 7 and draws the chosen signature.
 * RadioOfKey and KeyOfRadio are inverses over that range; the first sets the opening choice, the
 * second turns a click into m_nKey, which the preview then follows.
 */
#include "CDlgKey.h"

#include "CButton.h"

namespace {

// The radios in the order of the group: C/Am, the sharp keys, the flat keys.
constexpr const char* kKeyTexts[] = {
    "C/Am   &a",  "G/Em   &w",   "D/Bm   &e",   "A/F#m   &r",  "E/C#m   &t",   "B/G#m   &y",  "F#/D#m   &u", "C#/A#m   &i",
    "F/Dm   &z",  "Bb/Gm   &x",  "Eb/Cm   &c",  "Ab/Fm   &v",  "Db/Bbm   &b",  "Gb/Ebm   &n", "Cb/Abm   &m",
};
constexpr int kRadioWidth = 90;

void AddKeyRadio(CDialog& d, UINT id)
{
    // The id's offset from the first radio picks its text, so ids and texts must keep the same
    // order. Only the first radio starts a group, which makes all fifteen exclude each other
    // across the columns.
    d.AddButton(id, kKeyTexts[id - CDlgKey::IDC_KEY_FIRST],
                DWORD(BS_AUTORADIOBUTTON) | (id == CDlgKey::IDC_KEY_FIRST ? DWORD(WS_GROUP) : 0), kRadioWidth);
}

// The sharp keys above the flat keys, C/Am at the left between them, the preview under them.
void BuildDlgKeyTemplate(CDialog& d)
{
    d.SetWindowText("基调设置");
    d.BeginColumn();
    AddKeyRadio(d, CDlgKey::IDC_KEY_FIRST);
    d.EndColumn();
    d.BeginColumn();
    for (UINT id = CDlgKey::IDC_KEY_FIRST + 1; id < CDlgKey::IDC_KEY_FLAT_FIRST; ++id)
        AddKeyRadio(d, id);
    d.NewRow();
    for (UINT id = CDlgKey::IDC_KEY_FLAT_FIRST; id <= CDlgKey::IDC_KEY_LAST; ++id)
        AddKeyRadio(d, id);
    d.EndColumn();
    d.NewRow();
    d.AddStretch();
    d.AddCustom(std::make_unique<CWnd>(), CDlgKey::IDC_PREVIEW, 220, 110);
    d.AddStretch();
    d.AddOkCancel();
}

}  // namespace

CDlgKey::CDlgKey(CWnd* parent) : CDialog(IDD, parent)
{
    RegisterTemplate(IDD, BuildDlgKeyTemplate);
    HandleControlRange(BN_CLICKED, IDC_KEY_FIRST, IDC_KEY_LAST, &CDlgKey::OnKeyRadio);
}

int CDlgKey::RadioOfKey(int key)
{
    if (key >= 0 && key <= 7)
        return int(IDC_KEY_FIRST) + key;
    // Flat keys count upward from 1048: key -3 gives 1048 - 1 + 3 = 1050, and KeyOfRadio turns
    // 1050 back into -3.
    if (key >= -7 && key < 0)
        return int(IDC_KEY_FLAT_FIRST) - 1 - key;
    return 0;
}

int CDlgKey::KeyOfRadio(int radio)
{
    // There is no range check; the click handler is registered only for ids within the group.
    return radio < int(IDC_KEY_FLAT_FIRST) ? radio - int(IDC_KEY_FIRST) : int(IDC_KEY_FLAT_FIRST) - 1 - radio;
}

BOOL CDlgKey::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_preview.SubclassDlgItem(IDC_PREVIEW, this);
    const int radio = RadioOfKey(m_nKey);
    // For a key out of range the radio is 0, which matches no button, so none is checked and
    // m_nKey stays as given.
    CheckRadioButton(IDC_KEY_FIRST, IDC_KEY_LAST, radio);
    if (radio)
        m_preview.SetKeySignature(m_nKey);
    return TRUE;
}

void CDlgKey::OnKeyRadio(UINT id)
{
    // Only the radio that ends up checked may set the key.
    if (!IsDlgButtonChecked(int(id)))
        return;
    m_nKey = KeyOfRadio(int(id));
    m_preview.SetKeySignature(m_nKey);
}
