/*
 * Lets the user choose one of six table colours for ordinary notes and one for drum notes.
 * LoadFrom turns the song's two colours into table indices, OnInitDialog checks the radios at
 * those indices, OnOK reads the radios back into them, and ApplyTo turns them into song colours
 * again. The table row is the key that joins colour, swatch, shortcut and control id. LoadFrom
 * therefore has to run before the dialog opens, and ApplyTo after it closes.
 */
#include "CDlgPianoRollColor.h"

#include "CButton.h"
#include "CKivSong.h"
#include "KivResourceIds.h"

namespace {

struct SColor {
    const char* name;
    COLORREF color;
    UINT swatch;
};
// The row order matters: row i belongs to the radio first + i, and the fallbacks 2 and 5 must keep
// landing on red and aqua.
constexpr SColor kColourTable[CDlgPianoRollColor::kColors] = {
    {"绿", RGB(0, 255, 0), IDI_NOTE_BAR_GREEN},    {"橙", RGB(255, 130, 66), IDI_NOTE_BAR_ORANGE},
    {"红", RGB(255, 0, 0), IDI_NOTE_BAR_RED},      {"蓝", RGB(0, 0, 255), IDI_NOTE_BAR_BLUE},
    {"黄", RGB(255, 255, 0), IDI_NOTE_BAR_YELLOW}, {"水色", RGB(0, 255, 255), IDI_NOTE_BAR_AQUA},
};
// One key per column. Both groups share one dialog, so the two strings may have no key in common.
constexpr const char* kNoteKeys = "123456";
constexpr const char* kDrumKeys = "qwerty";

// Six columns, each a swatch over its radio.
void AddColorGroup(CDialog& d, const char* title, UINT firstRadio, const char* keys)
{
    d.BeginGroup(title);
    for (int i = 0; i < CDlgPianoRollColor::kColors; ++i) {
        const UINT radio = firstRadio + UINT(i);
        d.BeginColumn();
        d.AddStatic(radio + CDlgPianoRollColor::kSwatchOffset, "", SS_ICON);
        d.NewRow();
        // WS_GROUP on the first radio alone makes each six a group of its own; a click in one
        // group then leaves the other's choice standing.
        d.AddButton(radio, FormatString("%s  &%c", kColourTable[i].name, keys[i]), DWORD(BS_AUTORADIOBUTTON) | (i == 0 ? DWORD(WS_GROUP) : 0));
        d.EndColumn();
    }
    d.EndGroup();
}

void BuildDlgPianoRollColorTemplate(CDialog& d)
{
    d.SetWindowText("音符栏颜色设置");
    AddColorGroup(d, "栏色", CDlgPianoRollColor::IDC_NOTE_FIRST, kNoteKeys);
    d.NewRow();
    AddColorGroup(d, "栏色(鼓轨)", CDlgPianoRollColor::IDC_DRUM_FIRST, kDrumKeys);
    d.AddOkCancel();
}

}  // namespace

CDlgPianoRollColor::CDlgPianoRollColor(CWnd* parent) : CDialog(IDD, parent) { RegisterTemplate(IDD, BuildDlgPianoRollColorTemplate); }

COLORREF CDlgPianoRollColor::ColorOfIndex(int index) { return kColourTable[index >= 0 && index < kColors ? index : 0].color; }

int CDlgPianoRollColor::IndexOfColor(COLORREF color, int fallback)
{
    for (int i = 0; i < kColors; ++i)
        if (kColourTable[i].color == color)
            return i;
    return fallback;
}

void CDlgPianoRollColor::LoadFrom(const CKivSong& song)
{
    m_nNoteColor = IndexOfColor(song.GetNoteColor(), kNoteFallback);
    m_nDrumColor = IndexOfColor(song.GetDrumNoteColor(), kDrumFallback);
}

// Compares colours, not indices. A song colour outside the table was loaded as the fallback, so a
// plain OK replaces it with red or aqua and returns true.
bool CDlgPianoRollColor::ApplyTo(CKivSong& song) const
{
    bool changed = false;
    if (ColorOfIndex(m_nNoteColor) != song.GetNoteColor()) {
        song.SetNoteColor(ColorOfIndex(m_nNoteColor));
        changed = true;
    }
    if (ColorOfIndex(m_nDrumColor) != song.GetDrumNoteColor()) {
        song.SetDrumNoteColor(ColorOfIndex(m_nDrumColor));
        changed = true;
    }
    return changed;
}

BOOL CDlgPianoRollColor::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (int i = 0; i < kColors; ++i) {
        SetDlgItemIcon(int(IDC_NOTE_FIRST + kSwatchOffset) + i, kColourTable[i].swatch);
        SetDlgItemIcon(int(IDC_DRUM_FIRST + kSwatchOffset) + i, kColourTable[i].swatch);
    }
    CheckRadioButton(IDC_NOTE_FIRST, IDC_NOTE_LAST, int(IDC_NOTE_FIRST) + m_nNoteColor);
    CheckRadioButton(IDC_DRUM_FIRST, IDC_DRUM_LAST, int(IDC_DRUM_FIRST) + m_nDrumColor);
    return TRUE;
}

void CDlgPianoRollColor::OnOK()
{
    // With no radio checked the result is 0 and the index keeps its value; a checked 1348 gives
    // 1348 - 1346 = 2.
    if (const int note = GetCheckedRadioButton(IDC_NOTE_FIRST, IDC_NOTE_LAST))
        m_nNoteColor = note - int(IDC_NOTE_FIRST);
    if (const int drum = GetCheckedRadioButton(IDC_DRUM_FIRST, IDC_DRUM_LAST))
        m_nDrumColor = drum - int(IDC_DRUM_FIRST);
    EndDialog(IDOK);
}
