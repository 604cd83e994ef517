/*
 * Moves controller values between the dialog's records and the MIDI tracks at the song's current
 * position. The boxes and the direction go straight into one shared SChoices, which Apply reads
 * after the dialog has closed to pick a write or a read path. Writing marks the unticked values,
 * places the rest as control changes and commits one undo register, or cancels it when nothing was
 * placed. Reading searches each track backwards from the position, fills the records and sends the
 * values to the track's port. MidiTrackAt guards both paths, so absent and non-MIDI tracks are
 * passed over.
 */
#include "CDlgCopyValues.h"

#include "CButton.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CPortEntry.h"
#include "CStUndoRegister.h"
#include "CUpdateHint.h"
#include "CVolumeEvent.h"
#include "CVolumeTrack.h"
#include "EKivHint.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The record's values in the order they are written into a track, with their boxes.
struct SValueBox {
    int value;
    UINT box;
};
// This order is not that of EValue, where pan comes last, so records are indexed by the value
// field and never by the position in this table.
constexpr SValueBox kWriteOrder[] = {
    {CDlgCopyValues::VALUE_VOLUME, CDlgCopyValues::IDC_TRACK_VOLUME}, {CDlgCopyValues::VALUE_PAN, CDlgCopyValues::IDC_PAN},
    {CDlgCopyValues::VALUE_REVERB, CDlgCopyValues::IDC_REVERB},       {CDlgCopyValues::VALUE_CHORUS, CDlgCopyValues::IDC_CHORUS},
    {CDlgCopyValues::VALUE_DELAY, CDlgCopyValues::IDC_DELAY},
};
// Indexed by EValue like kDefaults below; a change to the enum's order must be made in both
// tables.
constexpr int kControllers[CDlgCopyValues::VALUE_COUNT] = {7, 91, 93, 94, 10};
// What a channel has before any controller was sent: the General MIDI defaults.
constexpr int kDefaults[CDlgCopyValues::VALUE_COUNT] = {100, 40, 0, 0, 64};
// The port whose master volume ReadAllTracks reads and sets.
constexpr int kFirstCopyOutput = 0;

void BuildDlgCopyValuesTemplate(CDialog& d)
{
    d.SetWindowText("支持");
    d.BeginGroup("要反映的信息");
    d.AddButton(CDlgCopyValues::IDC_MASTER_VOLUME, "&MasterVolume", BS_AUTOCHECKBOX, 130);
    d.AddButton(CDlgCopyValues::IDC_TRACK_VOLUME, "&TrackVolume", BS_AUTOCHECKBOX, 130);
    d.NewRow();
    d.AddButton(CDlgCopyValues::IDC_PAN, "&Panpot", BS_AUTOCHECKBOX, 130);
    d.AddButton(CDlgCopyValues::IDC_REVERB, "&Reverb", BS_AUTOCHECKBOX, 130);
    d.NewRow();
    d.AddButton(CDlgCopyValues::IDC_CHORUS, "&Chorus", BS_AUTOCHECKBOX, 130);
    d.AddButton(CDlgCopyValues::IDC_DELAY, "&Delay", BS_AUTOCHECKBOX, 130);
    d.EndGroup();
    d.NewRow();
    d.BeginGroup("反映方向");
    // WS_GROUP starts a new radio group here, so that the two directions exclude each other.
    d.AddButton(CDlgCopyValues::IDC_TO_SONG, "在歌曲信息处显示混音器信息", DWORD(BS_AUTORADIOBUTTON) | WS_GROUP);
    d.NewRow();
    d.AddButton(CDlgCopyValues::IDC_TO_MIXER, "在混音器信息处显示歌曲信息    &2", BS_AUTORADIOBUTTON);
    d.EndGroup();
    d.NewRow();
    d.AddStretch();
    d.AddOkCancel();
}

// Returns a reference, so the same mapping serves for showing a choice and for storing one. Any id
// other than the first five lands on delay, so only the six boxes may be passed.
bool& ChoiceOf(CDlgCopyValues::SChoices& choices, UINT box)
{
    switch (box) {
    case CDlgCopyValues::IDC_MASTER_VOLUME: return choices.masterVolume;
    case CDlgCopyValues::IDC_TRACK_VOLUME: return choices.values[CDlgCopyValues::VALUE_VOLUME];
    case CDlgCopyValues::IDC_PAN: return choices.values[CDlgCopyValues::VALUE_PAN];
    case CDlgCopyValues::IDC_REVERB: return choices.values[CDlgCopyValues::VALUE_REVERB];
    case CDlgCopyValues::IDC_CHORUS: return choices.values[CDlgCopyValues::VALUE_CHORUS];
    default: return choices.values[CDlgCopyValues::VALUE_DELAY];
    }
}

bool TakesPart(WORD value) { return !(value & CDlgCopyValues::kNoPart); }

// The event itself when it is a control change of this controller, else null. The type is tested
// before the cast because a track's list may hold other kinds of event.
CMidiEvent* AsControlChange(CMusicEvent* event, int controller)
{
    auto* midi = event->GetType() == EET_MIDI ? static_cast<CMidiEvent*>(event) : nullptr;
    return midi && midi->GetKind() == MEK_CONTROL_CHANGE && midi->GetA() == controller ? midi : nullptr;
}

// The last master-volume value at or before the tick, or -1 when the lane has none there. Reads
// only: no part is made or grown.
int MasterVolumeAt(const CVolumeTrack& lane, int tick)
{
    const auto& parts = lane.GetParts();
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        if (part->first > tick)
            continue;
        const CEventList& events = part->second->GetEvents();
        // upper_bound finds the first event after the tick, so the first step back lands on the
        // last one at or before it. With events at 0, 480 and 960 and tick 500 it stops at 960 and
        // the step gives 480. A part without a volume event passes the search on to the part
        // before it.
        for (auto it = events.upper_bound(tick); it != events.begin();) {
            --it;
            if (it->second->GetType() == EET_VOLUME)
                return static_cast<const CVolumeEvent*>(it->second)->GetVolume();
        }
    }
    return -1;
}

}  // namespace

CDlgCopyValues::SChoices& CDlgCopyValues::Choices()
{
    static SChoices choices;
    return choices;
}

int CDlgCopyValues::ControllerOf(int value) { return kControllers[value]; }

CDlgCopyValues::CDlgCopyValues(CKivDoc* document, CWnd* parent) : CToolTipDlg(IDD, parent), m_pDocument(document)
{
    RegisterTemplate(IDD, BuildDlgCopyValuesTemplate);
    // Each box is registered as a range of one: the shared handler gets the box's id, and the ids
    // need not follow one another. The two directions do, so they take a single range.
    for (UINT box : {IDC_MASTER_VOLUME, IDC_TRACK_VOLUME, IDC_CHORUS, IDC_REVERB, IDC_DELAY, IDC_PAN})
        HandleControlRange(BN_CLICKED, box, box, &CDlgCopyValues::OnBox);
    HandleControlRange(BN_CLICKED, IDC_TO_SONG, IDC_TO_MIXER, &CDlgCopyValues::OnDirection);
}

void CDlgCopyValues::SetTarget(int mode, int trackIndex, const char* name)
{
    m_nMode = mode;
    m_nTrackIndex = trackIndex;
    m_strName = name ? name : "";
}

BOOL CDlgCopyValues::OnInitDialog()
{
    CToolTipDlg::OnInitDialog();
    switch (m_nMode) {
    case MODE_ALL_TRACKS: SetWindowText("全音轨的采样"); break;
    // Track indexes count from 0, so index 0 is titled Tr1.
    case MODE_TRACK: SetWindowText(FormatString("Tr%d的%s采样", m_nTrackIndex + 1, m_strName.c_str())); break;
    default: SetWindowText(FormatString("TAB %s采样", m_strName.c_str())); break;
    }
    GetDlgItem(IDC_MASTER_VOLUME)->EnableWindow(m_nMode == MODE_ALL_TRACKS);
    SChoices& choices = Choices();
    CheckRadioButton(IDC_TO_SONG, IDC_TO_MIXER, choices.toSong ? IDC_TO_SONG : IDC_TO_MIXER);
    for (UINT box : {IDC_MASTER_VOLUME, IDC_TRACK_VOLUME, IDC_CHORUS, IDC_REVERB, IDC_DELAY, IDC_PAN})
        CheckDlgButton(int(box), ChoiceOf(choices, box) ? BST_CHECKED : BST_UNCHECKED);
    UpdateOk();
    return TRUE;
}

// The tick is remembered across modes, so it can still be set in mode 1 or 2, where its box is
// disabled. Testing the mode keeps it from enabling OK there.
bool CDlgCopyValues::MasterChosen() const { return m_nMode == MODE_ALL_TRACKS && Choices().masterVolume; }

// Runs at the opening and after each click on a box. OK needs at least one value that can take
// effect in this mode and a document that is neither playing nor locked for editing.
void CDlgCopyValues::UpdateOk()
{
    const SChoices& choices = Choices();
    const bool any = MasterChosen() || std::any_of(choices.values.begin(), choices.values.end(), [](bool on) { return on; });
    const bool busy = m_pDocument &&
                      m_pDocument->IsBusy(CKivDoc::BUSY_PLAYING | CKivDoc::BUSY_EDIT_LOCK | CKivDoc::BUSY_EDIT_REQUEST);
    GetDlgItem(IDOK)->EnableWindow(any && !busy);
}

// The choice is stored on the click and not on OK, so a cancelled dialog leaves it changed for the
// next one.
void CDlgCopyValues::OnBox(UINT id)
{
    ChoiceOf(Choices(), id) = IsDlgButtonChecked(int(id)) != 0;
    UpdateOk();
}

void CDlgCopyValues::OnDirection(UINT id) { Choices().toSong = id == IDC_TO_SONG; }

// A single track brings its own undo step and view update, hence the two true arguments; the other
// write paths wrap all their tracks in one of each.
BOOL CDlgCopyValues::Apply()
{
    const bool toSong = Choices().toSong;
    switch (m_nMode) {
    case MODE_ALL_TRACKS:
        toSong ? WriteAllTracks() : ReadAllTracks();
        break;
    case MODE_TRACK:
        if (toSong)
            WriteTrack(m_nTrackIndex, true, true);
        else
            ReadTrack(m_nTrackIndex);
        break;
    default:
        if (toSong) {
            WriteTabGroup();
        } else {
            // Empty places hold -1 and are skipped.
            for (int member : m_members)
                if (member >= 0 && member < kTracks)
                    ReadTrack(member);
        }
        break;
    }
    return toSong ? FALSE : TRUE;
}

// Null without a document or song, for an index out of range and for a track of another kind.
// Callers rely on this: after a non-null answer they use m_pDocument, its song and
// m_records[index] without further tests.
CMidiTrack* CDlgCopyValues::MidiTrackAt(int index) const
{
    CKivSong* song = m_pDocument ? m_pDocument->GetSong() : nullptr;
    if (!song || index < 0 || index >= kTracks)
        return nullptr;
    auto* track = dynamic_cast<CMidiTrack*>(song->FindTrack(index));
    return track && IsMidiKind(track->GetKind()) ? track : nullptr;
}

// Only sets the bit and never clears it: an unticked 0x0064 becomes 0x8064, while a ticked value
// that already carries the bit stays out of a write. The lower bits survive, so the opener's value
// can still be read from the record.
void CDlgCopyValues::Mark(int index)
{
    const SChoices& choices = Choices();
    for (int value = 0; value < VALUE_COUNT; ++value)
        if (!choices.values[std::size_t(value)])
            m_records[std::size_t(index)][std::size_t(value)] |= kNoPart;
}

// True when at least one value reached the track, which decides whether the caller commits or
// cancels its undo register.
bool CDlgCopyValues::PlaceValueEvents(CMidiTrack& track, int tick, const Record& record)
{
    CKivSong& song = *m_pDocument->GetSong();
    bool placed = false;
    for (const SValueBox& v : kWriteOrder) {
        const WORD value = record[std::size_t(v.value)];
        if (!TakesPart(value))
            continue;
        // Asked for only once a value takes part, so a record with nothing to write does not touch
        // the track's parts. A null part ends the loop, but values placed before it still count.
        CPart* part = song.PreparePart(&track, tick);
        if (!part)
            return placed;
        const int controller = kControllers[v.value];
        const int data = std::min<int>(value, 127);
        CMidiEvent* event = nullptr;
        // An event of this controller exactly at the tick is changed in place, so copying twice at
        // one position updates the value instead of stacking a second event.
        for (auto [it, end] = part->GetEvents().equal_range(tick); it != end && !event; ++it)
            event = AsControlChange(it->second, controller);
        if (event) {
            event->SetB(data);
        } else {
            auto* made = new CMidiEvent(track.GetPort(), track.GetChannel(), tick, MEK_CONTROL_CHANGE, controller, data, 0, 0);
            // The song owns the event only when the insertion succeeds; otherwise it is deleted
            // here and the next value is tried.
            if (!song.InsertTrackEvent(&track, made)) {
                delete made;
                continue;
            }
        }
        placed = true;
    }
    return placed;
}

bool CDlgCopyValues::WriteTrack(int index, bool withHint, bool ownUndo)
{
    CMidiTrack* track = MidiTrackAt(index);
    if (!track)
        return false;
    const int tick = m_pDocument->GetSong()->GetPosition(CSong::POS_CURRENT);
    std::unique_ptr<CStUndoRegisterTrack> reg;
    // Opened before the first change to the track. Every way out below either cancels or commits
    // it.
    if (ownUndo)
        reg = MakeTrackRegister(*m_pDocument, *track);
    Mark(index);
    if (!PlaceValueEvents(*track, tick, m_records[std::size_t(index)])) {
        if (reg)
            reg->Cancel();
        return false;
    }
    if (reg)
        reg->Commit();
    if (withHint) {
        // The range covers just the written tick: 960 gives 960 to 961.
        CUpdateHintTickRange hint(index, {tick, tick + 1});
        m_pDocument->UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, index), &hint);
    }
    return true;
}

// One song register spans the master volume and all tracks, so a single undo takes everything
// back. The tracks are written without hints and one general update follows the commit.
void CDlgCopyValues::WriteAllTracks()
{
    CKivSong* song = m_pDocument ? m_pDocument->GetSong() : nullptr;
    if (!song)
        return;
    std::unique_ptr<CStUndoRegisterSong> reg = MakeSongRegister(*m_pDocument);
    const int tick = song->GetPosition(CSong::POS_CURRENT);
    bool wrote = false;
    if (CVolumeTrack* lane = song->GetVolumeTrack(); lane && MasterChosen()) {
        // The master volume already at the tick (the song's first one too) gives way.
        lane->RemoveEventAt(tick, true);
        auto* event = new CVolumeEvent;
        event->SetVolume(std::clamp(m_nMaster, 0, 127));
        // As with track events, the lane takes ownership only on success.
        if (lane->PutEvent(*song, tick, event))
            wrote = true;
        else
            delete event;
    }
    // WriteTrack stands left of the || so that it runs for every track; the other way round, the
    // first success would skip the rest.
    for (int index = 0; index < kTracks; ++index)
        wrote = WriteTrack(index, false, false) || wrote;
    if (!wrote) {
        reg->Cancel();
        return;
    }
    reg->Commit();
    m_pDocument->UpdateViews(nullptr, MakeHint(KIVHINT_GENERAL), nullptr);
}

void CDlgCopyValues::WriteTabGroup()
{
    CKivSong* song = m_pDocument ? m_pDocument->GetSong() : nullptr;
    if (!song)
        return;
    // The group is one undo step: the strings of one instrument.
    std::unique_ptr<CStUndoRegisterSong> reg = MakeSongRegister(*m_pDocument);
    std::vector<int> written;
    // Empty places need no test here, since MidiTrackAt turns down -1 and WriteTrack answers
    // false.
    for (int member : m_members)
        if (WriteTrack(member, false, false))
            written.push_back(member);
    if (written.empty()) {
        reg->Cancel();
        return;
    }
    reg->Commit();
    const int tick = song->GetPosition(CSong::POS_CURRENT);
    // Only the tracks that were really written go into the hint.
    CUpdateHintTickRange hint(written, {tick, tick + 1});
    m_pDocument->UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, KIVHINT_ALL_TRACKS), &hint);
}

void CDlgCopyValues::ReadAllTracks()
{
    CKivSong* song = m_pDocument ? m_pDocument->GetSong() : nullptr;
    if (!song)
        return;
    const int tick = song->GetPosition(CSong::POS_CURRENT);
    CPortEntry* output = GetPortEntry(kFirstCopyOutput);
    // The port holds 128 times the value used here: 12800 reads as 100, and 100 is sent back as
    // 12800. This is a starting value, which an event in the song's volume lane overrides; with
    // neither, the opener's value stays.
    if (output)
        m_nMaster = output->GetMasterVolume() / 128;
    if (const CVolumeTrack* lane = song->GetVolumeTrack()) {
        if (const int volume = MasterVolumeAt(*lane, tick); volume >= 0)
            m_nMaster = std::clamp(volume, 0, 127);
    }
    // m_nMaster has been refreshed whatever the box says; only the sending depends on the tick.
    if (output && MasterChosen())
        output->SetMasterVolume(m_nMaster * 128);
    for (int index = 0; index < kTracks; ++index)
        ReadTrack(index);
}

// Starts from fallback values, replaces them with what the track's events say, then stores and
// sends the ticked ones.
void CDlgCopyValues::ReadTrack(int index)
{
    CMidiTrack* track = MidiTrackAt(index);
    if (!track)
        return;
    const int tick = m_pDocument->GetSong()->GetPosition(CSong::POS_CURRENT);
    CPortEntry* entry = GetPortEntry(track->GetPort());
    const int channel = track->GetChannel();
    Record found;
    for (int value = 0; value < VALUE_COUNT; ++value) {
        // Without a port there is no live value, so the defaults apply: 100 for volume, 64 for
        // pan.
        const int live = entry ? entry->GetSentController(channel, kControllers[value]) : CONTROLLER_UNSET;
        found[std::size_t(value)] = WORD(live == CONTROLLER_UNSET ? kDefaults[value] : live);
    }
    // The last value of each controller at or before the tick wins: from the tick backwards,
    // until every value has been found.
    std::array<bool, VALUE_COUNT> seen{};
    int missing = VALUE_COUNT;
    const auto& parts = track->GetParts();
    for (auto part = parts.rbegin(); part != parts.rend() && missing > 0; ++part) {
        if (part->first > tick)
            continue;
        const CEventList& events = part->second->GetEvents();
        // Leaves both loops as soon as all values are known, so a long track is seldom walked to
        // its start. Among events at the same tick the last in the list is met first and wins.
        for (auto it = events.upper_bound(tick); it != events.begin() && missing > 0;) {
            --it;
            const CMusicEvent* event = it->second;
            if (event->GetType() != EET_MIDI)
                continue;
            const auto* midi = static_cast<const CMidiEvent*>(event);
            if (midi->GetKind() != MEK_CONTROL_CHANGE)
                continue;
            // A value already seen came from later in the song and must stay. With volume 90 at
            // tick 0 and 70 at 480, position 500 meets 70 first and ignores 90.
            for (int value = 0; value < VALUE_COUNT; ++value) {
                if (seen[std::size_t(value)] || midi->GetA() != kControllers[value])
                    continue;
                seen[std::size_t(value)] = true;
                --missing;
                found[std::size_t(value)] = WORD(std::clamp(midi->GetB(), 0, 127));
            }
        }
    }
    // A value that takes no part keeps what the opener gave.
    Record& record = m_records[std::size_t(index)];
    const SChoices& choices = Choices();
    for (int value = 0; value < VALUE_COUNT; ++value)
        if (choices.values[std::size_t(value)])
            record[std::size_t(value)] = found[std::size_t(value)];
    // Must come after the copy above, which overwrites the ticked values and with them an old bit
    // 15.
    Mark(index);
    // The record is complete by now, so the opener still gets its values when the track has no
    // port to send to.
    if (!entry)
        return;
    for (int value = 0; value < VALUE_COUNT; ++value)
        if (TakesPart(record[std::size_t(value)]))
            entry->SetController(channel, kControllers[value], record[std::size_t(value)]);
}
