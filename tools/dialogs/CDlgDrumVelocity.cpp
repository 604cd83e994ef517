/*
 * Adds a signed amount to the velocities of drum notes in a tick range. OnInitDialog works out the
 * range, the track and the note behind each box once and keeps them in members, and Apply relies
 * on those, so it needs OnInitDialog to have run first. The edit box, spin and slider all show one
 * amount, which m_slider keeps in step and Apply reads. Apply first gathers the notes that would
 * change, then writes them under one undo register and notifies the views.
 */
#include "CDlgDrumVelocity.h"

#include "CButton.h"
#include "CDrumAssign.h"
#include "CHintParam.h"
#include "CInstrument.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CSpinButtonCtrl.h"
#include "CStUndoRegister.h"
#include "CUpdateHint.h"
#include "EKivHint.h"
#include "ToneDefinitions.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr const char* kUnassigned = "未分配";
// The sound module of ports past INPUT: GM.
constexpr int kLastNamedPort = 2;
constexpr const char* kDefaultModule = "GM";

void BuildDlgDrumVelocityTemplate(CDialog& d)
{
    d.SetWindowText("变换鼓节拍");
    d.BeginGroup("影响的范围");
    d.AddButton(CDlgDrumVelocity::IDC_ALL, "所有鼓音色", DWORD(BS_AUTOCHECKBOX) | WS_GROUP);
    // Three columns of five, the top staff position first.
    for (int k = 0; k < CDlgDrumVelocity::kPositions; ++k) {
        // Starts a new row before boxes 0, 3, 6, 9 and 12, so the numbering runs across the rows.
        if (k % 3 == 0)
            d.NewRow();
        d.AddButton(CDlgDrumVelocity::IDC_NOTE_FIRST + UINT(k), FormatString("鼓音色%d", k + 1), BS_AUTOCHECKBOX, 170);
    }
    d.EndGroup();
    d.NewRow();
    d.AddStatic(CDlgDrumVelocity::IDC_CHANGE_LABEL, "节拍");
    d.AddEdit(CDlgDrumVelocity::IDC_CHANGE, "", 0, 56);
    d.AddSpin(CDlgDrumVelocity::IDC_SPIN, CDlgDrumVelocity::IDC_CHANGE);
    d.AddSlider(CDlgDrumVelocity::IDC_SLIDER, 0, 300);
    d.AddStretch();
    d.NewRow();
    d.AddStretch();
    d.AddButton(CDlgDrumVelocity::IDC_APPLY, "应用(&A)");
    d.AddOkCancel();
}

// The drum names of the kit in force at the tick; a note the kit does not name takes the name
// the standard kit of the bank gives it.
CString DrumNoteName(const CInstrument* instrument, const SToneChoice& kit, int note)
{
    if (!instrument)
        return {};
    // The bank number packs both bank bytes, MSB high: MSB 1 and LSB 2 give 258.
    const WORD bank = WORD(kit.bankMsb * 256 + kit.bankLsb);
    CString name = instrument->GetDrumToneName(bank, kit.program, note);
    // Program 0 of the same bank is the fallback, so the name can still be empty when that kit
    // does not name the note either.
    if (name.IsEmpty())
        name = instrument->GetDrumToneName(bank, 0, note);
    return ToneText(name);
}

}  // namespace

CDlgDrumVelocity::CDlgDrumVelocity(CKivDoc& document, CWnd* parent) : CToolTipDlg(IDD, parent), m_document(document)
{
    RegisterTemplate(IDD, BuildDlgDrumVelocityTemplate);
    HandleControl(BN_CLICKED, IDC_ALL, &CDlgDrumVelocity::OnAll);
    HandleControl(BN_CLICKED, IDC_APPLY, &CDlgDrumVelocity::OnApply);
    HandleControl(EN_CHANGE, IDC_CHANGE, &CDlgDrumVelocity::OnEditChange);
    // The member starts zero-filled, and 0 would pass as a real note. With -1 the boxes count as
    // empty until OnInitDialog fills them, also when it returns early.
    m_boxNotes.fill(-1);
}

BOOL CDlgDrumVelocity::OnInitDialog()
{
    CToolTipDlg::OnInitDialog();
    m_slider.SubclassDlgItem(IDC_SLIDER, this);
    m_slider.Init(static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_SPIN)), kMinChange, kMaxChange, 0, TRUE);

    CKivSong* song = m_document.GetSong();
    if (!song)
        return TRUE;
    // The selected range ends before its end position, as every range edit does.
    const int start = song->GetPosition(1), end = song->GetPosition(2);
    // Equal ends mean no selection, so the whole song is taken. Otherwise the ends may come in
    // either order: 960 and 480 give ticks 480 to 959.
    if (start == end) {
        m_nFrom = 0;
        m_nTo = song->GetSongEnd() - 1;
    } else {
        m_nFrom = std::min(start, end);
        m_nTo = std::max(start, end) - 1;
    }

    // The cast gives null both for a missing track and for one that is not a MIDI track. Apply
    // tests the same pointer, so OK then closes without changing anything.
    m_pTrack = dynamic_cast<CMidiTrack*>(song->FindTrack(kDrumTrackId));
    if (!m_pTrack) {
        GetDlgItem(IDC_APPLY)->EnableWindow(FALSE);
        return TRUE;
    }
    const int port = m_pTrack->GetPort();
    const CInstrument* instrument = LoadToneDefinition(port <= kLastNamedPort ? GetPortToneName(port) : CString(kDefaultModule), this);
    SToneChoice kit;
    // The first drum set's page number goes into the bank byte the definition varies, the MSB for
    // a horizontal one and the LSB otherwise. This is the kit handed to the search at the start of
    // the range; without a drum set it stays as SToneChoice initialises it.
    if (const CDrumSet* first = instrument ? instrument->GetFirstDrumSet() : nullptr)
        (instrument->IsHorizontal() ? kit.bankMsb : kit.bankLsb) = first->GetPageNumber();
    kit = FindToneChoiceAt(*m_pTrack, m_nFrom, kit);

    const auto* assign = dynamic_cast<const CDrumAssign*>(song->GetDrumAssign());
    for (int k = 0; k < kPositions; ++k) {
        // The assignment is indexed from the bottom of the staff and the boxes from the top, so
        // box 0 reads index 14 and box 14 reads index 0. Without an assignment every box gets -1.
        const int note = assign ? CDrumAssign::ValueToNote(assign->GetNote(kPositions - 1 - k)) : -1;
        m_boxNotes[std::size_t(k)] = note;
        SetDlgItemText(int(IDC_NOTE_FIRST) + k,
                       note < 0 ? CString(kUnassigned) : FormatString("%d:%s", note, DrumNoteName(instrument, kit, note).c_str()));
    }
    CheckDlgButton(IDC_ALL, BST_CHECKED);
    EnableBoxes();
    return TRUE;
}

void CDlgDrumVelocity::EnableBoxes()
{
    // A box can be ticked only while "all" is off and its position has a note. Disabling a box
    // leaves its tick in place, so the choice returns when "all" is switched off again.
    const bool all = IsDlgButtonChecked(IDC_ALL);
    for (int k = 0; k < kPositions; ++k)
        GetDlgItem(int(IDC_NOTE_FIRST) + k)->EnableWindow(!all && m_boxNotes[std::size_t(k)] >= 0);
}

void CDlgDrumVelocity::OnAll() { EnableBoxes(); }

void CDlgDrumVelocity::OnEditChange() { m_slider.SyncFromSpin(); }

void CDlgDrumVelocity::OnHScroll(UINT code, UINT pos, CWnd* scrollBar)
{
    if (scrollBar == &m_slider)
        m_slider.SyncFromSlider();
    CToolTipDlg::OnHScroll(code, pos, scrollBar);
}

void CDlgDrumVelocity::OnApply() { Apply(); }

bool CDlgDrumVelocity::Apply()
{
    CKivSong* song = m_document.GetSong();
    if (!m_pTrack || !song)
        return false;
    const bool all = IsDlgButtonChecked(IDC_ALL);
    std::vector<int> keys;
    // Ticks left on disabled boxes may be collected here too, but the keys are ignored while "all"
    // is on. With "all" off and nothing ticked, the list stays empty and no note matches.
    for (int k = 0; k < kPositions; ++k)
        if (m_boxNotes[std::size_t(k)] >= 0 && IsDlgButtonChecked(int(IDC_NOTE_FIRST) + k))
            keys.push_back(m_boxNotes[std::size_t(k)]);
    const int change = m_slider.GetPos();

    CEventList events;
    if (!song->CollectTrackRange(m_pTrack, m_nFrom, m_nTo, events))
        return false;
    // The notes that change and their new velocities, found before the undo step opens so that
    // an Apply that changes nothing leaves neither a step nor a modified document.
    std::vector<std::pair<CMidiEvent*, int>> changes;
    STickRange range{events.begin()->first, events.begin()->first};
    for (const auto& [tick, event] : events) {
        // The range for the views grows to the latest end among the collected events, whether or
        // not they change. An event without length counts as one tick: tick 960 with length 480
        // reaches 1440, with length 0 it reaches 961.
        range.to = std::max(range.to, tick + std::max(1, event->GetLength()));
        auto* note = event->GetType() == EET_MIDI ? static_cast<CMidiEvent*>(event) : nullptr;
        if (!note || note->GetKind() != MEK_NOTE)
            continue;
        if (!all && std::find(keys.begin(), keys.end(), note->GetA()) == keys.end())
            continue;
        // With a change of +20, velocity 120 becomes 127; with -30, velocity 10 becomes 1. A note
        // already at the limit comes out equal and is not recorded as a change.
        const int velocity = std::clamp(note->GetB() + change, 1, 127);
        if (velocity != note->GetB())
            changes.emplace_back(note, velocity);
    }
    if (changes.empty())
        return false;
    {
        // The register must exist before the first SetB, and the inner block ends it before the
        // views are told.
        const auto reg = MakeTrackRegister(m_document, *m_pTrack);
        for (auto& [note, velocity] : changes)
            note->SetB(velocity);
    }
    CUpdateHintTickRange hint(m_pTrack->GetId(), range);
    m_document.UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, m_pTrack->GetId()), &hint);
    return true;
}

void CDlgDrumVelocity::OnOK()
{
    // The amount is not reset after Apply, so Apply at +10 followed by OK raises a note by 20,
    // within the limits. The dialog closes whatever Apply returns.
    Apply();
    EndDialog(IDOK);
}
