/*
 * Shows six note values as radio buttons plus two toggles, dotted and triplet, and turns the
 * combination into a length in ticks. The toggles exclude each other and enable or disable some
 * note values, while a click on a note value computes the length and closes the dialog at once. So
 * a toggle has to be set before the note is clicked, and by itself changes no length.
 */
#include "CDlgNoteRest.h"

#include "CButton.h"
#include "KivResourceIds.h"
#include "NoteValueTable.h"

namespace {

constexpr int kButtonWidth = 30;
constexpr COLORREF kKeyColour = RGB(192, 192, 192);

// The buttons in id order; the i-th shows cell i of the note symbols.
constexpr UINT kIds[CDlgNoteRest::kButtons] = {
    CDlgNoteRest::IDC_WHOLE,   CDlgNoteRest::IDC_HALF,          CDlgNoteRest::IDC_QUARTER, CDlgNoteRest::IDC_EIGHTH,
    CDlgNoteRest::IDC_SIXTEENTH, CDlgNoteRest::IDC_THIRTY_SECOND, CDlgNoteRest::IDC_DOTTED, CDlgNoteRest::IDC_TRIPLET,
};

// Plain, dotted and triplet lengths of each note value, whole first; 0 where the value has none.
struct SValue {
    int plain, dotted, triplet;
};
// Dotted is one and a half times plain and triplet two thirds: 480 gives 720 and 320.
constexpr SValue kValues[] = {
    {1920, 0, 0}, {960, 1440, 0}, {480, 720, 320}, {240, 360, 160}, {120, 180, 80}, {60, 90, 0},
};

void BuildDlgNoteRestTemplate(CDialog& d)
{
    d.SetWindowText("音符长度");
    for (UINT id = CDlgNoteRest::IDC_WHOLE; id <= CDlgNoteRest::IDC_THIRTY_SECOND; ++id)
        d.AddButton(id, "", DWORD(BS_AUTORADIOBUTTON) | BS_PUSHLIKE | (id == CDlgNoteRest::IDC_WHOLE ? DWORD(WS_GROUP) : 0),
                    kButtonWidth);
    // WS_GROUP ends the radio group, so the toggles stay out of it.
    d.AddButton(CDlgNoteRest::IDC_DOTTED, "", DWORD(BS_AUTOCHECKBOX) | BS_PUSHLIKE | WS_GROUP, kButtonWidth);
    d.AddButton(CDlgNoteRest::IDC_TRIPLET, "", DWORD(BS_AUTOCHECKBOX) | BS_PUSHLIKE, kButtonWidth);
}

}  // namespace

CDlgNoteRest::CDlgNoteRest(CWnd* parent) : CDialog(IDD, parent)
{
    RegisterTemplate(IDD, BuildDlgNoteRestTemplate);
    HandleControlRange(BN_CLICKED, IDC_WHOLE, IDC_THIRTY_SECOND, &CDlgNoteRest::OnNote);
    HandleControl(BN_CLICKED, IDC_DOTTED, &CDlgNoteRest::OnDotted);
    HandleControl(BN_CLICKED, IDC_TRIPLET, &CDlgNoteRest::OnTriplet);
}

UINT CDlgNoteRest::ButtonOfLength(int length)
{
    // Rows of the note-value table, whole first, to the button that shows them.
    constexpr UINT kRowButton[NoteValueTable::kRowCount] = {
        IDC_WHOLE,     IDC_HALF,      IDC_HALF,          IDC_QUARTER,       IDC_QUARTER,
        IDC_EIGHTH,    IDC_QUARTER,   IDC_EIGHTH,        IDC_SIXTEENTH,     IDC_EIGHTH,
        IDC_SIXTEENTH, IDC_THIRTY_SECOND, IDC_SIXTEENTH, IDC_THIRTY_SECOND, IDC_THIRTY_SECOND,
    };
    // A length that matches no row gives 0, which checks no button.
    const int row = NoteValueTable::FindRow(length);
    return row < 0 ? 0 : kRowButton[row];
}

int CDlgNoteRest::LengthOf(UINT button, bool dotted, bool triplet)
{
    if (button < IDC_WHOLE || button > IDC_THIRTY_SECOND)
        return 0;
    const SValue& v = kValues[button - IDC_WHOLE];
    // Dotted is tried first, and a value without the asked variant falls back to plain: a whole
    // note with dotted set gives 1920.
    if (dotted && v.dotted)
        return v.dotted;
    if (triplet && v.triplet)
        return v.triplet;
    return v.plain;
}

BOOL CDlgNoteRest::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Kept before the flags are derived from the length, so a cancel returns what the opener set.
    m_nGivenDotted = m_nDotted;
    m_nGivenTriplet = m_nTriplet;
    m_images.Create(IDB_NOTE_SYMBOLS, 16, 1, kKeyColour);
    for (int i = 0; i < kButtons; ++i) {
        m_buttons[std::size_t(i)].SubclassDlgItem(kIds[i], this);
        m_buttons[std::size_t(i)].SetIcon(m_images.ExtractIcon(i));
    }
    GetDlgItem(IDC_TRIPLET)->EnableWindow(TRUE);

    const int row = NoteValueTable::FindRow(m_nLength);
    if (m_nDeriveTriplet)
        m_nTriplet = NoteValueTable::IsTripletRow(row) ? 1 : 0;
    if (m_nDeriveDotted)
        m_nDotted = NoteValueTable::IsDottedRow(row) ? 1 : 0;
    CheckDlgButton(IDC_TRIPLET, m_nTriplet ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_DOTTED, m_nDotted ? BST_CHECKED : BST_UNCHECKED);

    const UINT shown = ButtonOfLength(m_nLength);
    for (UINT id = IDC_WHOLE; id <= IDC_THIRTY_SECOND; ++id)
        CheckDlgButton(int(id), id == shown ? BST_CHECKED : BST_UNCHECKED);
    m_nChosenId = int(shown);

    EnableTripletless(!m_nTriplet);
    EnableWhole();
    return TRUE;
}

void CDlgNoteRest::Release(UINT id) { CheckDlgButton(int(id), BST_UNCHECKED); }

void CDlgNoteRest::EnableTripletless(bool enable)
{
    // These two have no triplet length in kValues; a disabled button is also unchecked so that it
    // cannot remain as the choice.
    for (UINT id : {IDC_HALF, IDC_THIRTY_SECOND}) {
        GetDlgItem(int(id))->EnableWindow(enable);
        if (!enable)
            Release(id);
    }
}

// The whole note has neither a dotted nor a triplet length, so either toggle disables it.
void CDlgNoteRest::EnableWhole()
{
    const bool plain = !m_nDotted && !m_nTriplet;
    GetDlgItem(IDC_WHOLE)->EnableWindow(plain);
    if (!plain)
        Release(IDC_WHOLE);
}

void CDlgNoteRest::OnNote(UINT id)
{
    CheckRadioButton(IDC_WHOLE, IDC_THIRTY_SECOND, int(id));
    m_nLength = LengthOf(id, m_nDotted != 0, m_nTriplet != 0);
    OnOK();
}

void CDlgNoteRest::OnDotted()
{
    m_nDotted = IsDlgButtonChecked(IDC_DOTTED) ? 1 : 0;
    if (m_nDotted) {
        Release(IDC_TRIPLET);
        m_nTriplet = 0;
        // Triplet is off now, so the half and thirty-second notes are available again.
        EnableTripletless(true);
    }
    EnableWhole();
}

void CDlgNoteRest::OnTriplet()
{
    m_nTriplet = IsDlgButtonChecked(IDC_TRIPLET) ? 1 : 0;
    if (m_nTriplet) {
        Release(IDC_DOTTED);
        m_nDotted = 0;
    }
    EnableTripletless(!m_nTriplet);
    EnableWhole();
}

void CDlgNoteRest::OnCancel()
{
    // m_nLength needs no restoring, as only OnNote writes it.
    m_nDotted = m_nGivenDotted;
    m_nTriplet = m_nGivenTriplet;
    CDialog::OnCancel();
}

void CDlgNoteRest::OnDestroy()
{
    m_nChosenId = 0;
    // Read while the buttons still exist. Note values come before the toggles in kIds, so a
    // toggle's id is stored only when no note value is checked.
    for (UINT id : kIds)
        if (IsDlgButtonChecked(int(id))) {
            m_nChosenId = int(id);
            break;
        }
    CDialog::OnDestroy();
}
