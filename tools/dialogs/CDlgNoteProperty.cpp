/*
 * Sets length, key and velocity on many notes at once, in two stages. EditNoteProperties compares
 * the notes with the clicked one to preset the switches, runs the dialog under the document's edit
 * lock and hands the confirmed values to ApplyNoteProperties. That function opens the undo
 * register before its first write, changes the notes, thins the selection, refits the parts and
 * only then looks for covered notes, because each step works on what the previous one left. It
 * ends either in an edit request that takes over the register or in a direct commit followed by a
 * view update.
 */
#include "CDlgNoteProperty.h"

#include "CBeatMap.h"
#include "CButton.h"
#include "CDlgNoteRest.h"
#include "CEditRequest.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CModalRunner.h"
#include "CSpinButtonCtrl.h"
#include "CStUndoRegister.h"
#include "CStringTable.h"
#include "CUpdateHint.h"
#include "CWaitCursor.h"
#include "EKivHint.h"
#include "EventUtils.h"
#include "KivResourceIds.h"
#include "NoteValueTable.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

namespace {

// One row of the dialog: its four control ids and the inclusive value range.
struct SGroupIds {
    UINT check, edit, spin, slider;
    int min, max;
};
// In the order of EGroup, since the handlers use a group number as the index here and into
// m_sliders.
constexpr SGroupIds kGroups[] = {
    {CDlgNoteProperty::IDC_GATE_CHECK, CDlgNoteProperty::IDC_GATE_EDIT, CDlgNoteProperty::IDC_GATE_SPIN,
     CDlgNoteProperty::IDC_GATE_SLIDER, CDlgNoteProperty::kMinGateTime, CDlgNoteProperty::kMaxGateTime},
    {CDlgNoteProperty::IDC_KEY_CHECK, CDlgNoteProperty::IDC_KEY_EDIT, CDlgNoteProperty::IDC_KEY_SPIN,
     CDlgNoteProperty::IDC_KEY_SLIDER, 0, 127},
    {CDlgNoteProperty::IDC_VELOCITY_CHECK, CDlgNoteProperty::IDC_VELOCITY_EDIT, CDlgNoteProperty::IDC_VELOCITY_SPIN,
     CDlgNoteProperty::IDC_VELOCITY_SLIDER, CDlgNoteProperty::kMinVelocity, 127},
};
constexpr int kSliderLength = 240;
constexpr int kEditWidth = 56;
constexpr int kCheckWidth = 84;

void BuildDlgNotePropertyTemplate(CDialog& d)
{
    d.SetWindowText("音符属性");
    const char* labels[] = {"&GT", "基调(&K)", "节拍(&V)"};
    for (std::size_t g = 0; g < std::size(kGroups); ++g) {
        const SGroupIds& ids = kGroups[g];
        if (g > 0)
            d.NewRow();
        d.AddButton(ids.check, labels[g], BS_AUTOCHECKBOX, kCheckWidth);
        d.AddEdit(ids.edit, "", ES_NUMBER, kEditWidth);
        d.AddSpin(ids.spin, ids.edit);
        d.AddSlider(ids.slider, 0, kSliderLength);
        if (ids.check == CDlgNoteProperty::IDC_GATE_CHECK)
            d.AddButton(CDlgNoteProperty::IDC_CHOOSE_LENGTH, "?", 0, 28);
        d.AddStretch();
    }
    d.NewRow();
    d.AddStretch();
    d.AddOkCancel();
}

CMidiEvent* AsNote(CMusicEvent* event)
{
    auto* midi = event && event->GetType() == EET_MIDI ? static_cast<CMidiEvent*>(event) : nullptr;
    return midi && midi->GetKind() == MEK_NOTE ? midi : nullptr;
}

// The note of two overlapping notes of one key that leaves the selection: the later, then the
// shorter, then the quieter; at a full tie the second.
CMidiEvent* LoserOf(CMidiEvent* first, CMidiEvent* second)
{
    if (first->GetTick() != second->GetTick())
        return first->GetTick() > second->GetTick() ? first : second;
    if (first->GetLength() != second->GetLength())
        return first->GetLength() < second->GetLength() ? first : second;
    if (first->GetB() != second->GetB())
        return first->GetB() < second->GetB() ? first : second;
    return second;
}

// No two selected notes of one key in one track overlap afterwards.
void ThinSelection(const CEventList& selection)
{
    for (const auto& entry : selection) {
        CMidiEvent* note = AsNote(entry.second);
        if (!note || !note->IsSelected())
            continue;
        // The last tick the note covers: length 480 at tick 960 gives 960 to 1439, so a note
        // starting at 1440 does not count as overlapping. A length of 0 or less still covers its
        // start tick.
        const int from = note->GetTick(), to = from + std::max(note->GetLength() - 1, 0);
        const int track = note->GetOwnerId();
        // Only notes starting inside this one are looked up. A note that starts earlier and
        // reaches into this one meets it on its own turn, so that pair is not missed.
        for (auto it = selection.lower_bound(from), end = selection.upper_bound(to); it != end; ++it) {
            CMidiEvent* other = AsNote(it->second);
            if (!other || other == note || !other->IsSelected() || other->GetA() != note->GetA() || other->GetOwnerId() != track)
                continue;
            CMidiEvent* loser = LoserOf(note, other);
            loser->SetSelected(false);
            // A deselected note must not push out further notes.
            if (loser == note)
                break;
        }
    }
}

// From the first tick to the end of the event that ends last (lengths below 1 count as 1). The
// edit moves no event, so the list's keys are the events' ticks.
STickRange SpanOf(const CEventList& list)
{
    // The list must not be empty, since its first entry is read unconditionally. The end is
    // exclusive: a single note at 960 of length 480 gives 960 to 1440.
    STickRange span{list.begin()->first, list.begin()->first};
    for (const auto& [tick, event] : list)
        span.to = std::max(span.to, tick + std::max(event->GetLength(), 1));
    return span;
}

}  // namespace

CDlgNoteProperty::CDlgNoteProperty(CWnd* parent) : CToolTipDlg(IDD, parent)
{
    RegisterTemplate(IDD, BuildDlgNotePropertyTemplate);
    // The id ranges interleave edits, spins, sliders and boxes; the notification code and the id
    // comparison in the handlers pick out the right controls.
    HandleControlRange(BN_CLICKED, IDC_GATE_CHECK, IDC_VELOCITY_CHECK, &CDlgNoteProperty::OnCheck);
    HandleControlRange(EN_CHANGE, IDC_GATE_EDIT, IDC_VELOCITY_EDIT, &CDlgNoteProperty::OnEditChange);
    HandleControl(BN_CLICKED, IDC_CHOOSE_LENGTH, &CDlgNoteProperty::OnChooseLength);
}

BOOL CDlgNoteProperty::OnInitDialog()
{
    CToolTipDlg::OnInitDialog();
    const int values[GROUPS] = {m_nGateTime, m_nKey, m_nVelocity};
    const int applies[GROUPS] = {m_nApplyGateTime, m_nApplyKey, m_nApplyVelocity};
    for (int g = 0; g < GROUPS; ++g) {
        const SGroupIds& ids = kGroups[g];
        CSliderAndSpinCtrl& slider = m_sliders[std::size_t(g)];
        slider.SubclassDlgItem(ids.slider, this);
        // A value outside the range shows as the nearest limit: a note of 3840 ticks opens at
        // 1920, and OK writes 1920 if the box is ticked.
        slider.Init(static_cast<CSpinButtonCtrl*>(GetDlgItem(int(ids.spin))), ids.min, ids.max,
                    std::clamp(values[g], ids.min, ids.max), TRUE);
        // The box must be set first, because EnableGroup reads it.
        CheckDlgButton(int(ids.check), applies[g] ? BST_CHECKED : BST_UNCHECKED);
        EnableGroup(g);
    }
    return TRUE;
}

void CDlgNoteProperty::EnableGroup(int group)
{
    const SGroupIds& ids = kGroups[group];
    const BOOL on = IsDlgButtonChecked(int(ids.check)) ? TRUE : FALSE;
    for (UINT id : {ids.edit, ids.spin, ids.slider})
        GetDlgItem(int(id))->EnableWindow(on);
    if (group == GATE)
        GetDlgItem(IDC_CHOOSE_LENGTH)->EnableWindow(on);
}

void CDlgNoteProperty::OnCheck(UINT id)
{
    int* applies[GROUPS] = {&m_nApplyGateTime, &m_nApplyKey, &m_nApplyVelocity};
    for (int g = 0; g < GROUPS; ++g)
        if (kGroups[g].check == id) {
            *applies[g] = IsDlgButtonChecked(int(id)) ? 1 : 0;
            EnableGroup(g);
        }
}

void CDlgNoteProperty::OnEditChange(UINT id)
{
    // A change that arrives before the slider is attached to its window is ignored.
    for (int g = 0; g < GROUPS; ++g)
        if (kGroups[g].edit == id && m_sliders[std::size_t(g)].m_hWnd)
            m_sliders[std::size_t(g)].SyncFromSpin();
}

void CDlgNoteProperty::OnHScroll(UINT code, UINT pos, CWnd* scrollBar)
{
    // SyncFromSlider runs only for the slider that sent the message, found by its address.
    for (CSliderAndSpinCtrl& slider : m_sliders)
        if (scrollBar == &slider)
            slider.SyncFromSlider();
    CToolTipDlg::OnHScroll(code, pos, scrollBar);
}

void CDlgNoteProperty::OnChooseLength()
{
    CSliderAndSpinCtrl& gate = m_sliders[GATE];
    CDlgNoteRest picker(this);
    picker.m_nLength = gate.GetPos();
    // The result of DoModal is not needed: the picker changes m_nLength only when a note is
    // clicked, so after a cancel the lengths are equal and nothing is set.
    picker.DoModal();
    if (picker.m_nLength != gate.GetPos())
        gate.SetPos(picker.m_nLength);
}

bool CDlgNoteProperty::FitsBarLimit(int gateTime) const
{
    if (!m_pNotes)
        return CheckRangeMeasureLimit(m_nTick, gateTime);
    for (const auto& entry : *m_pNotes) {
        const CMidiEvent* note = AsNote(entry.second);
        // Only a note that grows is checked, so one that already reaches past the limit can still
        // be shortened or left as it is.
        if (note && gateTime > note->GetLength() && !CheckRangeMeasureLimit(note->GetTick(), gateTime))
            return false;
    }
    return true;
}

void CDlgNoteProperty::OnOK()
{
    if (!m_pSong) {
        EndDialog(IDCANCEL);
        return;
    }
    m_nGateTime = m_sliders[GATE].GetPos();
    m_nKey = m_sliders[KEY].GetPos();
    m_nVelocity = m_sliders[VELOCITY].GetPos();
    // An unticked gate time is not checked, as it will not be written.
    if (IsDlgButtonChecked(IDC_GATE_CHECK) && !FitsBarLimit(m_nGateTime)) {
        AfxMessageBox(kiv::LoadResString(IDS_BAR_LIMIT), MB_ICONHAND);
        return;
    }
    EndDialog(IDOK);
}

int EditNoteProperties(CKivDoc* document, CMusicEvent* event, CEventList* selection)
{
    CMidiEvent* note = AsNote(event);
    CKivSong* song = document ? document->GetSong() : nullptr;
    // A running edit request would refuse the edit's own request and lose its undo step.
    if (!song || !note || document->IsBusy(CKivDoc::BUSY_EDIT_REQUEST))
        return IDCANCEL;

    CDlgNoteProperty dialog;
    dialog.m_pSong = song;
    dialog.m_nTick = note->GetTick();
    dialog.m_nGateTime = note->GetLength();
    dialog.m_nKey = note->GetA();
    dialog.m_nVelocity = note->GetB();

    CEventList collected;
    CEventList& list = selection ? *selection : collected;
    if (!selection)
        document->CollectTrackEvents(collected, TRUE);
    // One differing note is enough to clear a switch, and the search ends once all three are off.
    for (const auto& entry : list) {
        const CMidiEvent* other = AsNote(entry.second);
        if (!other)
            continue;
        if (other->GetLength() != note->GetLength())
            dialog.m_nApplyGateTime = 0;
        if (other->GetA() != note->GetA())
            dialog.m_nApplyKey = 0;
        if (other->GetB() != note->GetB())
            dialog.m_nApplyVelocity = 0;
        if (!dialog.m_nApplyGateTime && !dialog.m_nApplyKey && !dialog.m_nApplyVelocity)
            break;
    }
    // Without this the values would miss the clicked note. It stays selected even when the dialog
    // is cancelled.
    if (!note->IsSelected()) {
        note->SetSelected(true);
        list.Insert(note, note->GetTick());
    }
    dialog.m_pNotes = &list;

    // Taken before any change, so that ApplyNoteProperties can tell whether the edit moved the
    // song end.
    const int songEnd = song->GetSongEnd();
    document->SetEditLock(1, FALSE);
    const INT_PTR result = dialog.DoModal();
    // Released before the result is looked at, so a cancel does not leave the document locked.
    document->SetEditLock(0, FALSE);
    if (result != IDOK)
        return IDCANCEL;

    CWaitCursor wait;
    SNoteProperties values;
    values.gateTime = dialog.m_nGateTime;
    values.key = dialog.m_nKey;
    values.velocity = dialog.m_nVelocity;
    values.applyGateTime = dialog.m_nApplyGateTime != 0;
    values.applyKey = dialog.m_nApplyKey != 0;
    values.applyVelocity = dialog.m_nApplyVelocity != 0;
    ApplyNoteProperties(*document, *note, list, values, songEnd);
    return IDOK;
}

void ApplyNoteProperties(CKivDoc& document, CMidiEvent& clicked, const CEventList& selection,
                         const SNoteProperties& values, int songEndBefore)
{
    CKivSong& song = *document.GetSong();
    // A selection in one track (the piano roll's, the event list's) changes that track alone, and
    // its snapshots cost that track instead of the whole song.
    std::vector<int> owners;
    selection.GetTrackIds(owners, false);
    auto* only = owners.size() == 1 ? dynamic_cast<CMidiTrack*>(song.FindTrack(owners.front())) : nullptr;
    std::unique_ptr<CStUndoRegister> reg;
    // A selection over several tracks, or an owner that is not a MIDI track or has a negative id,
    // falls back to the whole song.
    if (only && owners.front() >= 0)
        reg = MakeTrackRegister(document, *only);
    else
        reg = MakeSongRegister(document);

    bool gateChanged = false, keyChanged = false;
    if (values.applyGateTime || values.applyKey || values.applyVelocity) {
        for (const auto& entry : selection) {
            CMidiEvent* note = AsNote(entry.second);
            if (!note)
                continue;
            if (values.applyGateTime) {
                gateChanged = gateChanged || note->GetLength() != values.gateTime;
                note->SetLength(values.gateTime);
            }
            if (values.applyKey) {
                keyChanged = keyChanged || note->GetA() != values.key;
                note->SetA(values.key);
                note->SetEnh(0);  // the old spelling may name another pitch
            }
            if (values.applyVelocity)
                note->SetB(values.velocity);
            // The triplet mark stays only on a length the score draws as a triplet.
            if (gateChanged && HasNoteAttribute7(note) &&
                !NoteValueTable::IsTripletRow(NoteValueTable::FindRow(note->GetLength())))
                RemoveNoteAttribute7(note);
        }
    }
    // Runs after all values are written, since overlaps depend on the new keys and lengths.
    ThinSelection(selection);
    song.FitTrackPartsToMeasures(owners);

    auto overlapped = std::make_unique<CEventList>();
    if (gateChanged || keyChanged) {
        std::unordered_set<int> known;
        for (const auto& entry : selection) {
            CMidiEvent* note = AsNote(entry.second);
            if (note && note->IsSelected())
                FindOverlappingEvent(note, *overlapped, nullptr, &known);
        }
        // The clicked note, while still selected, is taken off the list of notes to delete even if
        // another changed note covers it.
        if (clicked.IsSelected()) {
            if (auto it = overlapped->FindBySerial(clicked.GetSerial()); it != overlapped->end()) {
                overlapped->EraseAt(it);
                clicked.SetState(0);
            }
        }
    }

    STickRange range = SpanOf(selection);
    if (!overlapped->empty()) {
        const STickRange theirs = SpanOf(*overlapped);
        // Both spans end exclusively, the request's range on its last tick: 960 to 1440 joined
        // with 1200 to 1680 gives 960 to 1679.
        const STickRange deleted{std::min(range.from, theirs.from), std::max(range.to, theirs.to) - 1};
        auto request = std::make_unique<CEditRequest>(&document);
        request->SetInsert(nullptr, 0, TRUE);
        request->SetDelete(std::move(overlapped), &deleted, TRUE);
        // The request now owns the register, so this path must return before the Commit below.
        request->SetRegister(std::move(reg));
        document.SubmitEditRequest(std::move(request));
        return;
    }
    reg->Commit();

    if (keyChanged) {
        // After a key change the range is widened outward to the beat map's boundaries on both
        // sides.
        const CBeatMap& beats = *CBeatMap::GetGlobal();
        range = {beats.SnapDown(range.from, 0), beats.SnapUp(range.to + 1, 0)};
    }
    std::vector<int> tracks;
    const int songEnd = song.GetSongEnd();
    if (songEnd != songEndBefore) {
        // When the end moves, everything from the start of the edit to the later of the two ends
        // is reported for all tracks: an edit at 4800 that moves the end from 9600 to 7680 gives
        // 4800 to 9600.
        range = {std::min({range.from, songEnd, songEndBefore}), std::max(songEnd, songEndBefore)};
        tracks.push_back(KIVHINT_ALL_TRACKS);
    } else {
        selection.GetTrackIds(tracks, false);
    }
    CUpdateHintTickRange hint(std::move(tracks), range);
    document.UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, KIVHINT_ALL_TRACKS), &hint);
}
