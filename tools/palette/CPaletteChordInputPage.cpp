/*
 * Builds a chord from the root radios, accidental boxes and type list, and sounds it or writes it
 * into the song. The controls hold the root and type, while the inversion lives in the preview
 * control, which hands out the actual notes; handlers that start a new chord or invert it change
 * the preview first and then call UpdateChord to reread the root and refresh the bass name.
 * Audition and Save both take their notes from the preview. Audition keeps the sounding notes with
 * their port and channel until the note-offs are due; Save gathers its insertions under one undo
 * register that is committed or cancelled.
 */
#include "CPaletteChordInputPage.h"

#include "CButton.h"
#include "CCodeNameTrack.h"
#include "CComboBox.h"
#include "CDlgNoteRest.h"
#include "CDocModalScope.h"
#include "CEventList.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CKivView.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CNoteItem.h"
#include "CPaletteSheet.h"
#include "CPortEntry.h"
#include "CRecordablePlayer.h"
#include "CStUndoRegister.h"
#include "CUpdateHint.h"
#include "EEditTool.h"
#include "EKivHint.h"
#include "KivResourceIds.h"
#include "MusicUtils.h"
#include "NoteValueTable.h"
#include "PaletteRequests.h"

#include <algorithm>

namespace {

using P = CPaletteChordInputPage;

constexpr int kMiddleC = 60;
constexpr int kVelocity = 100;
constexpr int kCodeNameTrackId = -7;
// The root radios' semitones above C and letters.
constexpr int kRootSemitones[] = {0, 2, 4, 5, 7, 9, 11};
constexpr const char* kRootLetters[] = {"C", "D", "E", "F", "G", "A", "B"};
// The chord types in list order: their text and their ChordToneTable row.
struct SChordType {
    const char* text;
    int row;
};
// The type list is filled in this order, so its selection index is an index here and not a
// ChordToneTable row: entry 2, aug, stands for row 13. Inserting an entry before add9 shifts the
// two indices named below the table.
constexpr SChordType kChordTypes[kChordTypeCount] = {
    {"(maj)", 0}, {"m", 5},   {"aug", 13}, {"sus4", 11}, {"dim", 15}, {"7", 1},   {"m7", 6},    {"m7b5", 10},
    {"aug7", 14}, {"7sus4", 12}, {"M7", 4}, {"mM7", 9},  {"6", 2},    {"m6", 7},  {"add9", 3},  {"madd9", 8},
};
// The list entries whose notes may stand a semitone apart: add9 and madd9.
constexpr int kAdd9 = 14, kMinorAdd9 = 15;

// The length picker's icon of a length: whole to thirty-second by the note-value row.
int IconOfLength(int length)
{
    // Several rows share an icon, rows 1 and 2 both giving icon 1; a length the table does not
    // know falls back to icon 0.
    constexpr int kRowIcon[NoteValueTable::kRowCount] = {0, 1, 1, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 5};
    const int row = NoteValueTable::FindRow(length);
    return row < 0 ? 0 : kRowIcon[row];
}

void BuildTemplate(CDialog& d)
{
    d.SetWindowText("输入代码");
    d.BeginColumn();
    d.BeginGroup("循环");
    for (UINT id = P::IDC_ROOT_C; id <= P::IDC_ROOT_B; ++id) {
        const std::string text = std::string("&") + kRootLetters[id - P::IDC_ROOT_C];
        d.AddButton(id, text.c_str(), DWORD(BS_AUTORADIOBUTTON) | (id == P::IDC_ROOT_C ? DWORD(WS_GROUP) : 0));
    }
    d.NewRow();
    d.AddButton(P::IDC_SHARP, "#   &1", DWORD(BS_AUTOCHECKBOX) | WS_GROUP);
    d.AddButton(P::IDC_FLAT, "b  &2", BS_AUTOCHECKBOX);
    d.EndGroup();
    d.NewRow();
    d.BeginGroup("代码类型");
    CComboBox* types = d.AddCombo(P::IDC_TYPE, CBS_DROPDOWNLIST | WS_VSCROLL, 80);
    for (const SChordType& type : kChordTypes)
        types->AddString(type.text);
    d.EndGroup();
    d.BeginGroup("基础音");
    d.AddStatic(P::IDC_BASS, "C", 0, 36);
    d.EndGroup();
    d.BeginGroup("转换");
    d.AddButton(P::IDC_UP, "↑\n&,", BS_PUSHBUTTON, 30);
    d.AddButton(P::IDC_DOWN, "↓\n&.", BS_PUSHBUTTON, 30);
    d.EndGroup();
    d.EndColumn();
    // A plain window that holds the place and the id; OnInitDialog attaches the preview control to
    // it.
    d.AddCustom(std::make_unique<CWnd>(), P::IDC_PREVIEW, 150, 120);
    d.BeginColumn();
    d.AddStatic(0, "音符种类");
    d.AddButton(P::IDC_LENGTH, "", BS_PUSHBUTTON, 40);  // the icon of the length
    d.NewRow();
    d.AddButton(P::IDC_SAVE_NAME, "保存代码名称", BS_AUTOCHECKBOX);
    d.NewRow();
    d.AddButton(P::IDC_SAVE, "保存", BS_PUSHBUTTON);
    d.NewRow();
    d.AddButton(P::IDC_AUDITION, "试听", BS_PUSHBUTTON);
    d.EndColumn();
}

}  // namespace

CPaletteChordInputPage::CPaletteChordInputPage() : CPalettePage(IDD, "输入代码")
{
    RegisterTemplate(IDD, BuildTemplate);
    HandleMessage(WM_KIV_PALETTE, &CPaletteChordInputPage::OnPaletteRequest);
    HandleMessage(WM_ENABLE, &CPaletteChordInputPage::OnEnable);
    // The range handlers cover the ids from the first to the last one given, so the root,
    // accidental and arrow ids have to stay consecutive in the enum.
    HandleControlRange(BN_CLICKED, IDC_ROOT_C, IDC_ROOT_B, &CPaletteChordInputPage::OnRoot);
    HandleControlRange(BN_CLICKED, IDC_SHARP, IDC_FLAT, &CPaletteChordInputPage::OnAccidental);
    HandleControlRange(BN_CLICKED, IDC_UP, IDC_DOWN, &CPaletteChordInputPage::OnInvert);
    HandleControl(CBN_SELCHANGE, IDC_TYPE, &CPaletteChordInputPage::OnTypeChange);
    HandleControl(BN_CLICKED, IDC_LENGTH, &CPaletteChordInputPage::OnLength);
    HandleControl(BN_CLICKED, IDC_SAVE, &CPaletteChordInputPage::OnSave);
    HandleControl(BN_CLICKED, IDC_AUDITION, &CPaletteChordInputPage::OnAudition);
}

// After a normal close OnDestroy has already emptied the list of sounding notes, and this call
// sends nothing.
CPaletteChordInputPage::~CPaletteChordInputPage() { EndAudition(); }

// ---- The window ----

BOOL CPaletteChordInputPage::OnInitDialog()
{
    CPalettePage::OnInitDialog();
    // Both controls must be attached before ResetInput, which fills the preview and sets the
    // button's icon.
    m_preview.SubclassDlgItem(IDC_PREVIEW, this);
    m_lengthButton.SubclassDlgItem(IDC_LENGTH, this);
    if (GetSong())
        ResetInput();
    return TRUE;
}

// The note length is left as it was: the icon and the preview are set from m_nLength, which this
// does not touch. UpdateChord comes last because it reads the root and type from the controls set
// here.
void CPaletteChordInputPage::ResetInput()
{
    m_images.Create(IDB_NOTE_SYMBOLS, 16, 1, RGB(192, 192, 192));
    SetLengthIcon();
    CheckDlgButton(IDC_SHARP, BST_UNCHECKED);
    CheckDlgButton(IDC_FLAT, BST_UNCHECKED);
    CheckDlgButton(IDC_SAVE_NAME, BST_CHECKED);
    SetDlgItemText(IDC_BASS, "");
    static_cast<CComboBox*>(GetDlgItem(IDC_TYPE))->SetCurSel(0);
    CheckRadioButton(IDC_ROOT_C, IDC_ROOT_B, IDC_ROOT_C);
    m_preview.SetGrandStaff(TRUE);
    m_preview.SetNoteLength(m_nLength);
    m_preview.SetChord(m_nRoot, GetChordType());
    UpdateChord();
}

void CPaletteChordInputPage::SetLengthIcon() { m_lengthButton.SetIcon(m_images.ExtractIcon(IconOfLength(m_nLength))); }

void CPaletteChordInputPage::OnDestroy()
{
    EndAudition();
    CPalettePage::OnDestroy();
}

BOOL CPaletteChordInputPage::OnSetActive()
{
    if (!CPalettePage::OnSetActive())
        return FALSE;
    if (m_hWnd) {
        SendToolCommand(kEditModeFirstCommand + EDIT_TOOL_ARROW);
        if (CKivDoc* doc = GetDocument())
            doc->UpdateViews(nullptr, MakeHint(KIVHINT_PALETTE_PAGE, CPaletteSheet::PAGE_CHORDS));
    }
    return TRUE;
}

int CPaletteChordInputPage::OnMouseActivate(CWnd* topParent, UINT hitTest, UINT message)
{
    // The sheet may be showing another page; the arrow tool is chosen here when this page is the
    // active one.
    if (GetSheet() && GetSheet()->GetActivePage() == this)
        SendToolCommand(kEditModeFirstCommand + EDIT_TOOL_ARROW);
    return CPalettePage::OnMouseActivate(topParent, hitTest, message);
}

LRESULT CPaletteChordInputPage::OnPaletteRequest(WPARAM request, LPARAM value)
{
    switch (int(request)) {
    case PR_ENABLE: {
        const bool on = value != 0;
        // On a change of state Windows answers this with WM_ENABLE, where OnEnable covers the
        // remaining controls; the loop below runs even when the state stays the same.
        EnableWindow(on);
        for (UINT id : {UINT(IDC_UP), UINT(IDC_DOWN), UINT(IDC_SHARP), UINT(IDC_FLAT), UINT(IDC_SAVE_NAME), UINT(IDC_TYPE)})
            EnableItem(id, on);
        break;
    }
    case PR_GET_INPUT_ITEM:
        if (auto** out = reinterpret_cast<CMidiEvent**>(value))
            *out = nullptr;
        break;
    default: break;
    }
    return 1;
}

LRESULT CPaletteChordInputPage::OnEnable(WPARAM enable, LPARAM)
{
    if (!m_hWnd)
        return 0;
    for (UINT id : {UINT(IDC_LENGTH), UINT(IDC_UP), UINT(IDC_DOWN), UINT(IDC_SHARP), UINT(IDC_FLAT),
                    UINT(IDC_SAVE_NAME), UINT(IDC_TYPE), UINT(IDC_BASS), UINT(IDC_SAVE), UINT(IDC_AUDITION)})
        EnableItem(id, enable != 0);
    for (UINT id = IDC_ROOT_C; id <= IDC_ROOT_B; ++id)
        EnableItem(id, enable != 0);
    return 0;
}

// ---- The chord ----

int CPaletteChordInputPage::ReadRoot() const
{
    // F with the sharp gives 5 + 1 = 6, C with the flat 0 - 1 = -1, and B with the sharp 11 + 1 =
    // 12; the result is not wrapped into the octave.
    const int checked = GetCheckedRadioButton(IDC_ROOT_C, IDC_ROOT_B);
    int root = checked ? kRootSemitones[checked - IDC_ROOT_C] : 0;
    if (IsDlgButtonChecked(IDC_SHARP) == BST_CHECKED)
        root += 1;
    else if (IsDlgButtonChecked(IDC_FLAT) == BST_CHECKED)
        root -= 1;
    return root;
}

int CPaletteChordInputPage::GetChordType() const
{
    const int index = m_hWnd ? static_cast<const CComboBox*>(GetDlgItem(IDC_TYPE))->GetCurSel() : -1;
    return index >= 0 && index < kChordTypeCount ? kChordTypes[index].row : 0;
}

void CPaletteChordInputPage::UpdateChord()
{
    // The root is stored before GetBassName runs, which compares the lowest note with it.
    m_nRoot = ReadRoot();
    m_preview.RebuildNotes(m_nRoot, GetChordType());
    SetDlgItemText(IDC_BASS, GetBassName());
}

std::vector<int> CPaletteChordInputPage::GetChordNotes() const
{
    std::vector<int> notes;
    m_preview.GetChordNotes(notes);
    return notes;
}

CString CPaletteChordInputPage::GetBassName() const
{
    // For C with E lowest, note 64 is compared with 0 + 60 and "E" is returned; in root position
    // both names are the same and the result is empty, which blanks the bass field and leaves the
    // slash out of the chord name.
    const CString lowest = GetNoteName(m_preview.GetLowestNote(), false);
    return lowest == GetNoteName(m_nRoot + kMiddleC, false) ? CString() : lowest;
}

CString CPaletteChordInputPage::GetChordName() const
{
    const int checked = GetCheckedRadioButton(IDC_ROOT_C, IDC_ROOT_B);
    CString name = kRootLetters[checked ? checked - IDC_ROOT_C : 0];
    if (IsDlgButtonChecked(IDC_SHARP) == BST_CHECKED)
        name += "#";
    else if (IsDlgButtonChecked(IDC_FLAT) == BST_CHECKED)
        name += "b";
    const int index = static_cast<const CComboBox*>(GetDlgItem(IDC_TYPE))->GetCurSel();
    // Entry 0, (maj), adds no text, and neither does a missing selection, -1. F, sharp and entry 6
    // make F#m7.
    if (index > 0)
        name += kChordTypes[index].text;
    if (const CString bass = GetBassName(); !bass.IsEmpty())
        name += "/" + bass;
    return name;
}

void CPaletteChordInputPage::OnRoot(UINT)
{
    // The chord is set anew here; OnAccidental leaves this call out to keep the inversion.
    m_preview.SetChord(ReadRoot(), GetChordType());
    UpdateChord();
}

void CPaletteChordInputPage::OnTypeChange()
{
    m_preview.SetChord(ReadRoot(), GetChordType());
    UpdateChord();
}

void CPaletteChordInputPage::OnAccidental(UINT id)
{
    const UINT other = id == IDC_SHARP ? IDC_FLAT : IDC_SHARP;
    // Kept so that a refused accidental can put back the pair of boxes as it was, not just the one
    // clicked.
    const UINT otherBefore = IsDlgButtonChecked(int(other));
    if (IsDlgButtonChecked(int(id)) == BST_CHECKED)
        CheckDlgButton(int(other), BST_UNCHECKED);
    // The inversion stays: a tone it carried to the edge of the notes must not go past it.
    const int root = ReadRoot();
    for (int tone : m_preview.GetTones()) {
        const int note = root + tone + kMiddleC;
        // A G chord with a tone 60 above its root reaches 7 + 60 + 60 = 127; the sharp would make
        // that 128, so it is refused. Slots holding kNoTone carry no interval and are passed over.
        if (tone != kNoTone && (note < 0 || note > 127)) {
            // The box has toggled itself by the time the click arrives, so toggling it once more
            // undoes the click. The stored root and the preview have not been changed yet.
            CheckDlgButton(int(id), IsDlgButtonChecked(int(id)) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
            CheckDlgButton(int(other), otherBefore);
            return;
        }
    }
    UpdateChord();
}

void CPaletteChordInputPage::OnInvert(UINT id)
{
    const bool up = id == IDC_UP;
    const BOOL ok = m_preview.InvertChord(m_nRoot, GetChordType(), up ? 1 : -1);
    // The arrow that met the limit goes grey, and the opposite one comes back, since a step that
    // way can be possible again.
    EnableItem(id, ok != FALSE);
    EnableItem(up ? IDC_DOWN : IDC_UP, true);
    UpdateChord();
}

void CPaletteChordInputPage::OnLength()
{
    CDocModalScope modal(GetDocument());
    CDlgNoteRest picker(this);
    picker.m_nLength = m_nLength;
    picker.m_nChosenId = m_nChosenId;
    picker.m_nDotted = m_nDotted;
    picker.m_nTriplet = m_nTriplet;
    picker.m_nDeriveDotted = 0;
    picker.m_nDeriveTriplet = 0;
    if (picker.DoModal() != IDOK)
        return;
    if (picker.m_nLength != m_nLength) {
        m_nLength = picker.m_nLength;
        // A dotted value keeps the icon shown before: the strip has no dotted notes.
        if (!NoteValueTable::IsDottedRow(NoteValueTable::FindRow(m_nLength)))
            SetLengthIcon();
        m_preview.SetNoteLength(m_nLength);
        UpdateChord();
    }
    // Stored even when the length is unchanged, so that the picker reopens with the same choice.
    m_nDotted = picker.m_nDotted;
    m_nTriplet = picker.m_nTriplet;
    m_nChosenId = picker.m_nChosenId;
}

// ---- Audition ----

void CPaletteChordInputPage::OnAudition()
{
    // The chord still sounding is ended first, because its note-offs need the port and channel
    // that the next lines overwrite.
    EndAudition();
    CKivSong* song = GetSong();
    const CMidiTrack* track = song ? song->GetActiveTrack() : nullptr;
    m_nSoundPort = track ? track->GetPort() : 0;
    m_nSoundChannel = track ? track->GetChannel() : 0;
    CPortEntry* entry = GetPortEntry(m_nSoundPort);
    if (!entry)
        return;
    m_sounding = GetChordNotes();
    for (int note : m_sounding)
        entry->Send(CMidiEvent(m_nSoundPort, m_nSoundChannel, 0, MEK_NOTE, note, kVelocity, 0, m_nLength));
    // A second of sound, whatever the length, without holding the window up.
    SetTimer(kAuditionTimer, kAuditionMs, nullptr);
}

void CPaletteChordInputPage::OnTimer(UINT_PTR id)
{
    if (id != kAuditionTimer) {
        CPalettePage::OnTimer(id);
        return;
    }
    // Ending the audition also kills the timer, so it fires once for a chord.
    EndAudition();
}

void CPaletteChordInputPage::EndAudition()
{
    if (m_hWnd)
        KillTimer(kAuditionTimer);
    if (m_sounding.empty())
        return;
    if (CPortEntry* entry = GetPortEntry(m_nSoundPort))
        for (int note : m_sounding)
            entry->Send(CMidiEvent(m_nSoundPort, m_nSoundChannel, 0, MEK_NOTE_OFF, note, 0, 0, 0));
    // Cleared even when the port has gone, so a second call does nothing.
    m_sounding.clear();
}

// ---- Save ----

void CPaletteChordInputPage::OnSave()
{
    CKivDoc* doc = GetDocument();
    CKivSong* song = GetSong();
    CMidiTrack* track = song ? song->GetActiveTrack() : nullptr;
    if (!track || track->GetKind() < 0 || track->GetKind() > 2)
        return;
    const int tick = song->GetPosition(0);
    CEventList notes;
    for (int note : GetChordNotes()) {
        auto* event = new CMidiEvent(track->GetPort(), track->GetChannel(), tick, MEK_NOTE, note, kVelocity, 0, m_nLength);
        event->SetTrack(track, false);
        notes.Insert(event, tick);
    }
    if (notes.empty())
        return;
    const int typeIndex = static_cast<CComboBox*>(GetDlgItem(IDC_TYPE))->GetCurSel();
    if (typeIndex == kAdd9 || typeIndex == kMinorAdd9) {
        // The later of two notes a semitone apart is written as the flat of the step above when
        // its pitch class is a sharp one, so that the two stand on different steps.
        int previous = -1;
        for (const auto& entry : notes) {
            auto* note = static_cast<CMidiEvent*>(entry.second);
            // Notes 62 and 63 in a row differ by 1 and 63 has a sharp pitch class, so it is marked
            // -1 and written as the flat of E rather than the sharp of D.
            if (previous >= 0 && note->GetA() - previous < 2 && CNoteItem::IsSharpPitchClass(note->GetA()))
                note->SetEnh(BYTE(-1));
            previous = note->GetA();
        }
    }
    std::vector<int> ids{track->GetId()};
    // Opened before the first insertion, so that the notes and the chord name undo together; a
    // refused insertion of the notes cancels it.
    std::unique_ptr<CStUndoRegisterSong> reg = MakeSongRegister(*doc);
    const int endBefore = song->GetSongEnd();
    const int start = notes.begin()->first;
    const auto* last = static_cast<const CMidiEvent*>(notes.rbegin()->second);
    // A chord of length 1920 at tick 960 gives a span of 1920 and an inclusive range of 960 to
    // 2879. The minimum of 1 keeps the range from turning empty.
    const int span = notes.size() > 1 ? std::max(last->GetLength(), 1) + last->GetTick() - start : std::max(last->GetLength(), 1);
    if (!doc->InsertEventsAtTick(notes, track, tick, FALSE, FALSE)) {
        reg->Cancel();
        return;
    }
    STickRange range{start, start + span - 1};
    auto* names = dynamic_cast<CCodeNameTrack*>(song->FindTrack(kCodeNameTrackId));
    if (IsDlgButtonChecked(IDC_SAVE_NAME) == BST_CHECKED && names) {
        InsertChordName(tick, names);
        ids.push_back(kCodeNameTrackId);
    }
    const int endAfter = song->GetSongEnd();
    if (endAfter != endBefore) {
        // When the song's end moved, the redraw has to reach the farther of the old and new ends,
        // and the song is asked for its track ids as well.
        range.to = std::max(range.to, std::max(endBefore, endAfter));
        song->GetTrackIds(ids, false);
    }
    CUpdateHintTickRange hint(ids, range);
    doc->UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, KIVHINT_ALL_TRACKS), &hint);
    CRecordablePlayer* player = doc->GetPlayer();
    if (CKivView* score = GetPalette()->GetScoreView(); player && score) {
        // The next chord's place: this one's end on the grid the score shows.
        int next = start + std::max(span, 1);
        // Rounds up: an end at 980 on a grid of 480 gives (980 + 479) / 480 = 3, so 1440, while an
        // end at 960 stays.
        if (const int grid = score->GetGridTicks(false); grid > 0)
            next = (next + grid - 1) / grid * grid;
        player->Locate(next, true);
    }
    reg->Commit();
}

void CPaletteChordInputPage::InsertChordName(int tick, CCodeNameTrack* track)
{
    CEventList list;
    // Runs inside OnSave's undo register, so it opens none of its own.
    AddMetaTextEvent(list, track, tick, GetChordName());
    GetDocument()->InsertEventsAtTick(list, track, tick, FALSE, FALSE);
    list.RemoveAll();
}
