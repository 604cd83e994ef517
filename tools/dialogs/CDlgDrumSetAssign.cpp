/*
 * Edits which drum note each staff position stands for, on a private copy of the assignment. The
 * slider picks a position, the preview shows it and the combo box shows its note; choosing another
 * note changes the copy and recolours the list. OnOK saves the copy to the user's file, hands it
 * to the song and tells the views, while OnCancel drops it. Item indexes in the combo box are note
 * numbers, and much of the code relies on that. Listening sends a note on the drum track's port
 * and ends it by timer.
 */
#include "CDlgDrumSetAssign.h"

#include "CDC.h"
#include "CDocModalScope.h"
#include "CDrumAssign.h"
#include "CHintParam.h"
#include "CInstrument.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPortEntry.h"
#include "CSliderCtrl.h"
#include "CStringTable.h"
#include "CUpdateHint.h"
#include "EKivHint.h"
#include "KivResourceIds.h"
#include "ShellUtils.h"
#include "ToneDefinitions.h"
#include "ToneFiles.h"

namespace {

constexpr int kNotes = 128;
constexpr int kDrumBassClef = 3;
// A staff position and its entry of the assignment.
constexpr int kLowestPosition = CDlgDrumSetAssign::kTopPosition - CDlgDrumSetAssign::kSliderMax;

void BuildDlgDrumSetAssignTemplate(CDialog& d)
{
    d.SetWindowText("分配鼓单元");
    d.BeginGroup("预览");
    d.AddCustom(std::make_unique<CWnd>(), CDlgDrumSetAssign::IDC_PREVIEW, 130, 150);
    d.AddSlider(CDlgDrumSetAssign::IDC_POSITION, TBS_VERT, 150);
    d.EndGroup();
    d.BeginColumn();
    d.AddStatic(0xFFFF, "被分配的音");
    d.NewRow();
    d.AddCombo(CDlgDrumSetAssign::IDC_NOTE, DWORD(CBS_DROPDOWNLIST) | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 220);
    d.NewRow();
    d.AddStatic(0xFFFF, "音源", 0, 50);
    d.AddStatic(CDlgDrumSetAssign::IDC_MODULE, "", 0, 170);
    d.NewRow();
    d.AddStatic(0xFFFF, "鼓单元", 0, 50);
    d.AddStatic(CDlgDrumSetAssign::IDC_KIT, "", 0, 170);
    d.NewRow();
    d.AddButton(CDlgDrumSetAssign::IDC_RESTORE, "还原为默认值");
    d.AddButton(CDlgDrumSetAssign::IDC_LISTEN, "试听");
    d.EndColumn();
    d.AddOkCancel();
}

}  // namespace

CDlgDrumSetAssign::CDlgDrumSetAssign(CKivDoc* document, CWnd* parent)
    : CDialog(IDD, parent), m_pDocument(document), m_pAssign(std::make_unique<CDrumAssign>())
{
    RegisterTemplate(IDD, BuildDlgDrumSetAssignTemplate);
    HandleControl(CBN_SELCHANGE, IDC_NOTE, &CDlgDrumSetAssign::OnNoteChosen);
    HandleControl(BN_CLICKED, IDC_LISTEN, &CDlgDrumSetAssign::OnListen);
    HandleControl(BN_CLICKED, IDC_RESTORE, &CDlgDrumSetAssign::OnRestore);
}

CDlgDrumSetAssign::~CDlgDrumSetAssign() = default;

// Loads the tone definition of port 0 as a starting point and asks for a kit search, which may
// replace it when the dialog opens. Without a definition it shows a message and returns IDCANCEL.
// A null document is accepted: the drum channel on port 0 is then used for listening.
INT_PTR CDlgDrumSetAssign::RunForDocument(CKivDoc* document, CWnd* parent)
{
    CDocModalScope scope(document);
    CInstrument* instrument = LoadToneDefinition(GetPortToneName(0), parent);
    if (!instrument) {
        MessageBoxById(IDS_NO_DRUM_TONE_DEFINITION);
        return IDCANCEL;
    }
    CDlgDrumSetAssign dialog(document, parent);
    dialog.SetToneMap(instrument, 0, 0, 0, TRUE);
    CKivSong* song = document ? document->GetSong() : nullptr;
    CMidiTrack* drums = song ? song->GetFirstDrumTrack() : nullptr;
    // Falls back to the track with the drum track id when the song reports no first drum track;
    // the cast gives null if that track is not a MIDI track.
    if (!drums && song)
        drums = dynamic_cast<CMidiTrack*>(song->FindTrack(kDrumTrackId));
    dialog.m_nPort = drums ? drums->GetPort() : 0;
    dialog.m_nChannel = drums ? drums->GetChannel() : kDrumChannel;
    return dialog.DoModal();
}

// Must be called before DoModal, as OnInitDialog reads these values. With searchKit set, the
// program and bank passed here are replaced by those found in the song.
void CDlgDrumSetAssign::SetToneMap(CInstrument* instrument, int kitProgram, int bankMsb, int bankLsb, BOOL searchKit)
{
    m_pInstrument = instrument;
    m_nKit = kitProgram;
    m_nBankMsb = bankMsb;
    m_nBankLsb = bankLsb;
    m_bSearchKit = searchKit != FALSE;
}

CColoredComboBox::SColors CDlgDrumSetAssign::DefaultColors()
{
    return {GetSysColor(COLOR_WINDOWTEXT), RGB(0, 0, 0), GetSysColor(COLOR_WINDOW), RGB(0, 255, 0)};
}

CColoredComboBox::SColors CDlgDrumSetAssign::AssignedColors()
{
    // Marks notes that some staff position already uses, in place of the default colours.
    return {GetSysColor(COLOR_WINDOWTEXT), RGB(0, 0, 0), RGB(255, 0, 0), RGB(255, 255, 0)};
}

CSliderCtrl* CDlgDrumSetAssign::Slider() const { return static_cast<CSliderCtrl*>(GetDlgItem(IDC_POSITION)); }

// The controls are attached first, then the kit is found, then the list is filled, and the note of
// position 0 is selected last.
BOOL CDlgDrumSetAssign::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_notes.SubclassDlgItem(IDC_NOTE, this);
    m_notes.SetDefaultColors(DefaultColors());
    MarkAssigned();

    m_preview.SubclassDlgItem(IDC_PREVIEW, this);
    m_preview.SetClef(kDrumBassClef);
    m_preview.SetDrumPosition(0);
    CSliderCtrl* slider = Slider();
    slider->SetRange(0, kSliderMax);
    slider->SetLineSize(1);
    slider->SetPageSize(1);
    // Slider values run against staff positions: value 0 is the top position and kSliderMax the
    // lowest, so the value kTopPosition stands for position 0, matching the preview.
    slider->SetPos(kTopPosition);

    // When a wanted search fails, the kit name and the note list stay empty. The list then has no
    // selection, so choosing and listening do nothing.
    if (!m_bSearchKit || SearchKit()) {
        if (m_pInstrument)
            SetDlgItemText(IDC_KIT, ToneText(m_pInstrument->GetDrumSetName(m_nBankMsb, m_nBankLsb, m_nKit)));
        FillNotes();
    }
    // Comes after the search, which may have switched to the instrument of the track's port.
    if (m_pInstrument)
        SetDlgItemText(IDC_MODULE, m_pInstrument->GetName());
    // Needs the filled list, since the note is checked against the item count.
    ShowPositionNote(0);
    return TRUE;
}

// Takes the kit in force at the song's position 0 value from the drum track. Returns false,
// leaving the members alone, when there is no document, song or MIDI drum track, or while the
// document is playing.
bool CDlgDrumSetAssign::SearchKit()
{
    CKivSong* song = m_pDocument ? m_pDocument->GetSong() : nullptr;
    auto* track = song ? dynamic_cast<CMidiTrack*>(song->FindTrack(kDrumTrackId)) : nullptr;
    if (!track || m_pDocument->IsBusy(CKivDoc::BUSY_PLAYING))
        return false;
    const SToneChoice kit = FindToneChoiceAt(*track, song->GetPosition(0), SToneChoice{});
    // Sends the bank and program found to the track's port entry, for the channel the drum track
    // uses.
    if (CPortEntry* entry = GetPortEntry(track->GetPort()))
        entry->SetBankProgram(track->GetChannel(), kit.bankMsb, kit.bankLsb, kit.program);
    // A port without a definition of its own keeps the one given.
    if (auto it = g_portInstruments.find(WORD(track->GetPort())); it != g_portInstruments.end() && it->second)
        m_pInstrument = it->second;
    m_nKit = kit.program;
    m_nBankMsb = kit.bankMsb;
    m_nBankLsb = kit.bankLsb;
    return true;
}

// Adds one item for every note number from 0 to 127, even where the name is empty, so that the
// index of an item is its note.
void CDlgDrumSetAssign::FillNotes()
{
    m_notes.ResetContent();
    // The most significant byte goes high: MSB 1 and LSB 2 give 258.
    const WORD bank = WORD(m_nBankMsb * 256 + m_nBankLsb);
    for (int n = 0; n < kNotes; ++n) {
        const CString name = m_pInstrument ? ToneText(m_pInstrument->GetDrumToneName(bank, m_nKit, n)) : CString();
        m_notes.AddString(FormatString("%d:%s", n, name.c_str()));
    }
}

// Starts from an empty colour map, so a note loses its mark when the last position using it is
// given another. Values that convert to no note in 0 to 127 are skipped.
void CDlgDrumSetAssign::MarkAssigned()
{
    m_notes.m_itemColors.clear();
    for (int value : m_pAssign->GetNotes()) {
        const int note = CDrumAssign::ValueToNote(value);
        if (note >= 0 && note < kNotes)
            m_notes.m_itemColors[note] = AssignedColors();
    }
    m_notes.Invalidate();
}

// The lowest staff position is entry 0 of the assignment, hence the subtraction. A note outside
// the list clears the selection.
void CDlgDrumSetAssign::ShowPositionNote(int staffPosition)
{
    const int note = CDrumAssign::ValueToNote(m_pAssign->GetNote(staffPosition - kLowestPosition));
    m_notes.SetCurSel(note >= 0 && note < m_notes.GetCount() ? note : -1);
}

void CDlgDrumSetAssign::OnVScroll(UINT code, UINT pos, CWnd* scrollBar)
{
    if (scrollBar && scrollBar == Slider()) {
        const int position = StaffPositionOfSlider(Slider()->GetPos());
        // Scrolling can report the same position repeatedly; only a real change redraws the
        // preview and reselects the note.
        if (position != m_preview.GetDrumPosition()) {
            m_preview.SetDrumPosition(position);
            ShowPositionNote(position);
        }
    }
    CDialog::OnVScroll(code, pos, scrollBar);
}

void CDlgDrumSetAssign::OnNoteChosen()
{
    const int note = m_notes.GetCurSel();
    if (note == CB_ERR)
        return;
    // The preview holds the current position, so the note goes to whichever position is on show.
    m_pAssign->SetNote(m_preview.GetDrumPosition() - kLowestPosition, note);
    MarkAssigned();
}

void CDlgDrumSetAssign::OnListen()
{
    const int note = m_notes.GetCurSel();
    if (note == CB_ERR)
        return;
    // Ends the note still sounding before m_nListenNote is overwritten, or its note-off would be
    // lost.
    StopListening();
    CPortEntry* entry = GetPortEntry(m_nPort);
    if (!entry)
        return;
    entry->Send(CMidiEvent(m_nPort, m_nChannel, 0, MEK_NOTE, note, kListenVelocity, 0, 10000));
    // Remembered apart from the combo box, because the selection may change before the timer
    // fires.
    m_nListenNote = note;
    SetTimer(kListenTimer, kListenMs);
}

// Does nothing when no note is sounding, marked by a negative m_nListenNote, so the timer, a new
// audition and closing can all call it. The timer is killed first, which makes it fire once per
// audition.
void CDlgDrumSetAssign::StopListening()
{
    if (m_nListenNote < 0)
        return;
    KillTimer(kListenTimer);
    if (CPortEntry* entry = GetPortEntry(m_nPort))
        entry->Send(CMidiEvent(m_nPort, m_nChannel, 0, MEK_NOTE_OFF, m_nListenNote, 0, 0, 0));
    m_nListenNote = -1;
}

void CDlgDrumSetAssign::OnTimer(UINT_PTR id)
{
    if (id == kListenTimer)
        StopListening();
    else
        CDialog::OnTimer(id);
}

void CDlgDrumSetAssign::OnDestroy()
{
    // Done while the window still exists, as the timer belongs to it; otherwise a note could go on
    // sounding after the dialog closes.
    StopListening();
    CDialog::OnDestroy();
}

void CDlgDrumSetAssign::OnRestore()
{
    // Without an instrument, or when RestoreDefaults reports failure, the display is left as it
    // is.
    if (!m_pInstrument || !m_pAssign->RestoreDefaults(*m_pInstrument, m_nBankMsb, m_nBankLsb, m_nKit))
        return;
    FillNotes();
    MarkAssigned();
    // FillNotes emptied the list and with it the selection, so the note of the current position is
    // selected again.
    ShowPositionNote(m_preview.GetDrumPosition());
}

// Saves first, because the result decides whether the song's copy may be marked clean. A failed
// save shows a message but does not keep the dialog open: the song still receives the assignment
// and the result is IDOK.
void CDlgDrumSetAssign::OnOK()
{
    const bool saved = m_pAssign->Save();
    if (!saved) {
        CString text = kiv::LoadResString(IDS_FILE_ACCESS_WRITE);
        text.Replace("%1", CDrumAssign::GetUserFilePath());
        MessageBox(text, nullptr, MB_OK | MB_ICONEXCLAMATION);
    }
    if (CKivSong* song = m_pDocument ? m_pDocument->GetSong() : nullptr) {
        // The song holds the new assignment even while no score shows it; when the file could
        // not be written the song's copy stays changed, so closing the song tries again.
        if (auto* songAssign = dynamic_cast<CDrumAssign*>(song->GetDrumAssign())) {
            *songAssign = *m_pAssign;
            // The flag is cleared only after a successful write.
            if (saved)
                songAssign->SetDirty(false);
        }
        // The hint spans the whole song and points at the dialog's own copy, which is alive during
        // UpdateViews.
        CUpdateHintDrumAssign hint({kDrumTrackId}, STickRange{0, song->GetSongEnd()}, m_pAssign.get());
        m_pDocument->UpdateViews(nullptr, MakeHint(KIVHINT_DRUM_ASSIGN, kDrumTrackId), &hint);
    }
    // Written, or left to the song: this copy never writes again.
    m_pAssign->SetDirty(false);
    EndDialog(IDOK);
}

void CDlgDrumSetAssign::OnCancel()
{
    // Clears the changed flag so that the discarded edits are not written later; the song and its
    // views were never touched.
    m_pAssign->SetDirty(false);
    EndDialog(IDCANCEL);
}
