/*
 * Shows one track's staff, octave sign and TAB grouping as buttons, and writes the checked buttons
 * back to that track. Two constant tables drive the template, the preview and the writing, so a
 * choice's label and its effect stay in one row. Selecting a track loads its state through
 * ShowTrack; a click on a choice only enables Apply, and the song changes in Write, which Apply
 * and OK share. The combo's item data ties each entry to a track id, and m_nTrackId carries the
 * written track to the view hint and to the opener.
 */
#include "CDlgStaffSetup.h"

#include "CButton.h"
#include "CComboBox.h"
#include "CHintParam.h"
#include "CKivCmdStack.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMainFrameLink.h"
#include "CMidiTrack.h"
#include "EKivHint.h"
#include "EventUtils.h"
#include "MusicUtils.h"

#include <iterator>

namespace {

// Stored as the second clef's code for every choice that has a single staff.
constexpr int kNoClef = -1;

// What each staff choice writes into the track and shows in the preview.
struct SStaff {
    UINT radio;
    const char* text;
    int firstClef;
    int secondClef;
    bool twoStaves;
    int kind;
};
// Row order matters. ShowTrack takes the first single MIDI staff whose clef is high enough, so
// those rows must keep rising clef codes (0, 3, 9, 10, 12). The first row also starts the radio
// group in the template.
constexpr SStaff kStaves[] = {
    {CDlgStaffSetup::IDC_GRAND_STAFF, "五线谱   &4", 0, 3, true, TK_MIDI},
    {CDlgStaffSetup::IDC_TREBLE, "高音谱表   &5", 0, kNoClef, false, TK_MIDI},
    {CDlgStaffSetup::IDC_BASS, "低音谱表   &6", 3, kNoClef, false, TK_MIDI},
    {CDlgStaffSetup::IDC_MEZZO_SOPRANO, "次高音谱表   &7", 9, kNoClef, false, TK_MIDI},
    {CDlgStaffSetup::IDC_ALTO, "中音谱表   &8", 10, kNoClef, false, TK_MIDI},
    {CDlgStaffSetup::IDC_TENOR, "次中音谱表   &9", 12, kNoClef, false, TK_MIDI},
    {CDlgStaffSetup::IDC_DRUM, "鼓谱表   &0", 3, kNoClef, false, TK_DRUM},
};

// The octave choices and the octave sign each writes (-1 8va, +1 8vb).
struct SOctave {
    UINT radio;
    const char* text;
    int shift;
};
constexpr SOctave kOctaves[] = {
    {CDlgStaffSetup::IDC_OCTAVE_NONE, "默认   &1", 0},
    {CDlgStaffSetup::IDC_OCTAVE_UP, "8va(上升)   &2", -1},
    {CDlgStaffSetup::IDC_OCTAVE_DOWN, "8vb(下降)   &3", 1},
};

// Null when the id is in no row, which includes the 0 that stands for no checked button; callers
// then leave the staff or preview alone.
const SStaff* FindStaff(UINT radio)
{
    for (const SStaff& staff : kStaves)
        if (staff.radio == radio)
            return &staff;
    return nullptr;
}

void BuildDlgStaffSetupTemplate(CDialog& d)
{
    d.SetWindowText("音谱设置");
    d.AddStatic(0xFFFF, "要配置的音轨");
    d.AddCombo(CDlgStaffSetup::IDC_TRACK, CBS_DROPDOWNLIST, 240);
    d.AddStretch();
    d.NewRow();
    d.BeginGroup("音谱类型");
    for (const SStaff& staff : kStaves) {
        // Only the first row gets WS_GROUP, so the staff buttons exclude one another without
        // touching the octave buttons, which start a group of their own.
        d.AddButton(staff.radio, staff.text, DWORD(BS_AUTORADIOBUTTON) | (&staff == kStaves ? DWORD(WS_GROUP) : 0));
        d.NewRow();
    }
    d.EndGroup();
    d.BeginColumn();
    d.BeginGroup("八度音");
    for (const SOctave& octave : kOctaves) {
        d.AddButton(octave.radio, octave.text, DWORD(BS_AUTORADIOBUTTON) | (&octave == kOctaves ? DWORD(WS_GROUP) : 0));
        d.NewRow();
    }
    d.EndGroup();
    d.NewRow();
    // A plain window holds the place in the layout; OnInitDialog subclasses it with m_preview,
    // which does the drawing.
    d.AddCustom(std::make_unique<CWnd>(), CDlgStaffSetup::IDC_PREVIEW, 150, 120);
    d.EndColumn();
    d.NewRow();
    d.AddButton(CDlgStaffSetup::IDC_TAB_GROUP, "这里将把 6 根音轨做为 TAB 谱表", DWORD(BS_AUTOCHECKBOX) | WS_GROUP);
    d.NewRow();
    d.AddStretch();
    d.AddButton(IDOK, "确定", BS_DEFPUSHBUTTON);
    d.AddButton(IDCANCEL, "取消");
    d.AddButton(CDlgStaffSetup::IDC_APPLY, "应用(&A)");
}

}  // namespace

CDlgStaffSetup::CDlgStaffSetup(CKivDoc& document, CWnd* parent) : CDialog(IDD, parent), m_document(document)
{
    RegisterTemplate(IDD, BuildDlgStaffSetupTemplate);
    HandleControl(CBN_SELCHANGE, IDC_TRACK, &CDlgStaffSetup::OnTrackChange);
    // The range handlers take in every id between the two ends, so the staff ids must stay
    // consecutive, as must the octave ids.
    HandleControlRange(BN_CLICKED, IDC_GRAND_STAFF, IDC_DRUM, &CDlgStaffSetup::OnStaff);
    HandleControlRange(BN_CLICKED, IDC_OCTAVE_NONE, IDC_OCTAVE_DOWN, &CDlgStaffSetup::OnChoice);
    // A range of one id, because OnChoice takes the control's id and is registered the same way as
    // for the octave buttons.
    HandleControlRange(BN_CLICKED, IDC_TAB_GROUP, IDC_TAB_GROUP, &CDlgStaffSetup::OnChoice);
    HandleControl(BN_CLICKED, IDC_APPLY, &CDlgStaffSetup::OnApply);
}

BOOL CDlgStaffSetup::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_preview.SubclassDlgItem(IDC_PREVIEW, this);
    CKivSong* song = m_document.GetSong();
    if (!song)
        return TRUE;
    // The TAB staff itself stands for the first of its string tracks.
    if (CTrack* given = song->FindTrack(m_nTrackId); given && given->GetKind() == TK_TAB) {
        // Without a TAB group the dialog falls back to track 0.
        const int first = song->GetTabFirstTrackId();
        m_nTrackId = first == CKivSong::kNoTrackId ? 0 : first;
    }
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_TRACK));
    // Stays 0 when the wanted track is not listed, so the first entry is selected instead.
    int selected = 0;
    for (int id : song->GetDisplayOrder()) {
        CTrack* track = id >= 0 ? song->FindTrack(id) : nullptr;
        if (!track || !IsMidiKind(track->GetKind()) || !dynamic_cast<CMidiTrack*>(track))
            continue;
        const int index = combo->AddString(FormatTrackCaption(id + 1, track->GetKind(), track->GetName()));
        // The list follows the display order and leaves out tracks, so an entry's index says
        // nothing about the id. SelectedTrack reads the id back from here. The caption shows id +
        // 1: track 9 is listed as 10.
        combo->SetItemData(index, DWORD_PTR(id));
        if (id == m_nTrackId)
            selected = index;
    }
    combo->SetCurSel(combo->GetCount() ? selected : -1);
    ShowTrack(true);
    return TRUE;
}

// Looks the track up afresh on each call; null without a song, without a selection, or when the id
// no longer gives a MIDI track.
CMidiTrack* CDlgStaffSetup::SelectedTrack() const
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_TRACK));
    const int index = combo ? combo->GetCurSel() : CB_ERR;
    CKivSong* song = m_document.GetSong();
    if (index == CB_ERR || !song)
        return nullptr;
    return dynamic_cast<CMidiTrack*>(song->FindTrack(int(combo->GetItemData(index))));
}

void CDlgStaffSetup::ShowTrack(bool opening)
{
    CMidiTrack* track = SelectedTrack();
    CKivSong* song = m_document.GetSong();
    if (!track || !song)
        return;
    UINT staff = 0;
    if (IsStaffSettingValid(*track)) {
        staff = IDC_GRAND_STAFF;
    } else if (track->GetKind() == TK_DRUM) {
        staff = IDC_DRUM;
    } else {
        // The first clef of the list at or above the track's; none above 12.
        const int clef = track->GetClef(0).GetCode();
        // The !staff test keeps the first match. Clef 3 passes over treble (0) and stops at bass
        // (3); clef 5 goes on to mezzo-soprano (9); clef 13 matches nothing, so staff stays 0 and
        // no staff button is checked.
        for (const SStaff& s : kStaves)
            if (!staff && !s.twoStaves && s.kind == TK_MIDI && s.firstClef >= clef)
                staff = s.radio;
    }
    CheckRadioButton(IDC_GRAND_STAFF, IDC_DRUM, int(staff));
    ShowPreview(int(staff));

    const int shift = track->GetStaffOption();
    CheckRadioButton(IDC_OCTAVE_NONE, IDC_OCTAVE_DOWN, shift == -1 ? IDC_OCTAVE_UP : shift == 1 ? IDC_OCTAVE_DOWN : IDC_OCTAVE_NONE);

    const bool firstOfGroup = song->GetTabFirstTrackId() == track->GetId();
    CheckDlgButton(IDC_TAB_GROUP, (opening ? track->GetKind() == TK_TAB_STRING : firstOfGroup) ? BST_CHECKED : BST_UNCHECKED);
    // The box is usable on the first track of an existing group, so that the group can be taken
    // apart, or where a new group can be made.
    GetDlgItem(IDC_TAB_GROUP)->EnableWindow(firstOfGroup || CanGroupTracks(*song, track));
    GetDlgItem(IDC_DRUM)->EnableWindow(track->GetId() == kDrumTrackId);
    // The controls now agree with the track, so there is nothing to apply until the next click.
    GetDlgItem(IDC_APPLY)->EnableWindow(FALSE);
}

// With an id outside the table the preview keeps its last picture.
void CDlgStaffSetup::ShowPreview(int staffRadio)
{
    const SStaff* staff = FindStaff(UINT(staffRadio));
    if (!staff)
        return;
    m_preview.SetGrandStaff(staff->twoStaves);
    m_preview.SetClef(staff->firstClef);
}

void CDlgStaffSetup::OnTrackChange() { ShowTrack(false); }

void CDlgStaffSetup::OnStaff(UINT id)
{
    ShowPreview(int(id));
    GetDlgItem(IDC_APPLY)->EnableWindow(TRUE);
}

void CDlgStaffSetup::OnChoice(UINT) { GetDlgItem(IDC_APPLY)->EnableWindow(TRUE); }

bool CDlgStaffSetup::Write()
{
    CKivSong* song = m_document.GetSong();
    CMidiTrack* track = SelectedTrack();
    // The change has no undo: the history goes, and the document stays modified without it.
    m_document.SetSavedModified(true);
    m_document.GetUndoStack()->Clear();
    if (!song || !track)
        return false;
    m_document.SetModifiedFlag(TRUE);
    // Set before any early return below, since OnApply's hint and GetTrack need the track that was
    // written.
    m_nTrackId = track->GetId();
    const bool tabBox = IsDlgButtonChecked(IDC_TAB_GROUP);
    // Read before SetKind can overwrite it. When the box is cleared on a string track, the staff
    // choice may already have made the kind TK_MIDI, and only this copy still shows that a group
    // has to be taken apart.
    const int kindBefore = track->GetKind();
    bool grouped = false;
    bool regrouped = false;
    {
        // One lock covers kind, clefs, octave and grouping, so other holders of the lock never see
        // them half changed. The block ends before the frame is called.
        CSongLock lock = song->Lock();
        // With the TAB box on the track is (or becomes) a string track: its staff stays.
        const SStaff* staff = FindStaff(UINT(GetCheckedRadioButton(IDC_GRAND_STAFF, IDC_DRUM)));
        // The drum staff is written even with the TAB box on; the drum test below then returns
        // before any grouping.
        if (staff && (!tabBox || staff->kind == TK_DRUM)) {
            track->SetKind(staff->kind);
            track->ModifyClef(0).SetCode(staff->firstClef);
            track->ModifyClef(1).SetCode(staff->secondClef);
            track->SetStaffMode(staff->twoStaves ? 1 : 0);
        }
        for (const SOctave& octave : kOctaves)
            if (IsDlgButtonChecked(int(octave.radio)))
                track->SetStaffOption(octave.shift);
        if (track->GetKind() == TK_DRUM)
            return false;
        // A group is made from an ordinary track and taken apart only from a string track: any
        // other group of the song stays as it is.
        if (tabBox && kindBefore != TK_TAB_STRING && CanGroupTracks(*song, track)) {
            MakeTrackGroup(*song, track, true);
            regrouped = true;
        } else if (!tabBox && kindBefore == TK_TAB_STRING) {
            ClearTrackGroup(*song, track, true);
            regrouped = true;
        }
        // Reads the kind after the grouping, so it is true both for a group just made and for a
        // track that already was a string track.
        grouped = tabBox && track->GetKind() == TK_TAB_STRING;
    }
    if (regrouped)
        m_document.GetFrame().RefreshTrackList(true);
    return grouped;
}

// Write comes first because it sets the m_nTrackId that the hint carries.
void CDlgStaffSetup::OnApply()
{
    Write();
    m_document.UpdateViews(nullptr, MakeHint(KIVHINT_STAFF_LAYOUT, m_nTrackId));
    m_document.GetFrame().RefreshTrackList(true);
    m_document.GetFrame().RelayoutMixer(true);
    GetDlgItem(IDC_APPLY)->EnableWindow(FALSE);
}

// Writes whether or not Apply was pressed before, and the result decides which tool window is
// shown: the guitar tool replaces the keyboard tool for a TAB group.
void CDlgStaffSetup::OnOK()
{
    CMainFrameLink& frame = m_document.GetFrame();
    if (Write()) {
        frame.CloseKeyboardTool();
        frame.OpenGuitarTool();
    } else {
        frame.CloseGuitarTool();
    }
    EndDialog(IDOK);
}
