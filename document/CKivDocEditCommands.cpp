// The Edit menu's clipboard and structure commands: copy, cut, paste, repeat, insert and delete,
// each taking whole bars (bar unit), the active track (track unit) or the selection, each one
// undo step.
#include <algorithm>
#include <memory>
#include <vector>

#include "CBeatEvent.h"
#include "CBeatMap.h"
#include "CCmdUI.h"
#include "CEventEdit.h"
#include "CEventList.h"
#include "CHintParam.h"
#include "CKivCmdStack.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMainFrameLink.h"
#include "CMidiTrack.h"
#include "CModalRunner.h"
#include "CPart.h"
#include "CStUndoRegister.h"
#include "CStringTable.h"
#include "CUpdateHint.h"
#include "CWaitCursor.h"
#include "CWinApp.h"
#include "EEditTool.h"
#include "EEditorKind.h"
#include "EKivHint.h"
#include "EditHelpers.h"
#include "EventUtils.h"
#include "KivResourceIds.h"
#include "WinUi.h"

using namespace kiv::edit;

namespace {

constexpr int kBusy = CKivDoc::BUSY_PLAYING | CKivDoc::BUSY_EDIT_LOCK | CKivDoc::BUSY_EDIT_REQUEST;
// The score's input method in which removed notes leave their time empty.
constexpr int kScoreInputKeepsTime = 1;

// The clipboard's owner: the application's main window.
CWnd* Owner()
{
    return AfxGetMainWnd();
}

int BarStart(int tick)
{
    return CBeatMap::GetGlobal()->SnapDown(tick, 0);
}

// The first bar line at or after the tick.
int BarEnd(int tick)
{
    return CBeatMap::GetGlobal()->SnapUp(tick, 0);
}

int MeasureIndex(int tick)
{
    int measure = 0, beat = 0, inBeat = 0;
    CBeatMap::GetGlobal()->TickToMBT(tick, measure, beat, inBeat);
    return measure;
}

// Whether the list, its first event put at the tick, ends within bar 999; message 408 when not.
// Checked before anything changes, so that a refused paste neither blinks nor deletes events.
bool FitsBarLimit(const CEventList& list, int tick)
{
    const STickRange span = SpanOf(list);
    if (list.empty() || CheckRangeMeasureLimit(tick, span.to - span.from))
        return true;
    CKivDoc::ReportBarLimit();
    return false;
}

// The material's time signatures as edits of the beat map, the first of them put at the tick.
std::vector<STimeSignatureEdit> SignatureEdits(const CEventList& list, int signaturesAt)
{
    std::vector<STimeSignatureEdit> edits;
    int first = -1;
    for (const auto& entry : list) {
        if (entry.second->GetType() != EET_BEAT)
            continue;
        if (first < 0)
            first = entry.first;
        const auto* beat = static_cast<const CBeatEvent*>(entry.second);
        edits.push_back({TSE_CHANGE_OR_INSERT, entry.first - first + signaturesAt, beat});
    }
    return edits;
}

// Whether the material's time signatures, the first of them put at signaturesAt, leave every part
// and the material itself, its first event put at materialAt, within bar 999; message 408 when not.
// They move the bar lines under every track, so a command tries them before any track changes.
// bars, when given, receives the beat map they make (null where the material holds none).
bool SignaturesFit(CKivSong& song, const CEventList& list, int signaturesAt, int materialAt,
                   std::unique_ptr<CBeatMap>* bars = nullptr)
{
    const std::vector<STimeSignatureEdit> edits = SignatureEdits(list, signaturesAt);
    const STickRange span = SpanOf(list);
    if (edits.empty() || song.SignaturesFit(edits, materialAt + std::max(span.to - span.from, 1) - 1, bars))
        return true;
    CKivDoc::ReportBarLimit();
    return false;
}

// Where the list's first time signature goes when its first event goes to the tick and every
// track's events keep their distance to it (an add of several tracks, a paste of bars).
int SignaturesAt(const CEventList& list, int tick)
{
    for (const auto& entry : list)
        if (entry.second->GetType() == EET_BEAT)
            return entry.first - RangeOf(list).from + tick;
    return tick;
}

// A record the clipboard refused (damaged, or holding what no song file would take) pastes
// nothing; the user hears why.
void SayClipboardRefused()
{
    AfxMessageBox(kiv::LoadResString(IDS_CLIPBOARD_REFUSED), MB_ICONEXCLAMATION);
}

// A track-unit record holds one MIDI track's events; anything else in it is not filed in a
// MIDI track.
void KeepMidiEvents(CEventList& list)
{
    for (auto it = list.begin(); it != list.end();)
        it = it->second->GetType() == EET_MIDI ? std::next(it) : list.EraseAt(it);
}

// A track-unit record pasted into a track (at the current position, else where it was cut) as
// one step of that track, its parts fitted to whole bars as an undo or a redo of the step will fit
// them; past bar 999 nothing changes and the limit message shows.
void PasteTrackUnit(CKivDoc& doc, CKivSong& song, CMidiTrack* track, CEventList& list, bool atCurrent)
{
    KeepMidiEvents(list);
    if (!track || list.empty())
        return;
    const int oldEnd = song.GetSongEnd();
    std::unique_ptr<CStUndoRegister> reg = TrackRegister(doc, *track);
    if (!song.PasteEvents(track, list, atCurrent)) {
        reg->Cancel();
        CKivDoc::ReportBarLimit();
        return;
    }
    song.FitTrackPartsToMeasures({track->GetId()});
    reg->Commit();
    SendEditHint(doc, KIVHINT_EVENTS, {track->GetId(), {track->GetId()}, RangeOf(list)}, oldEnd);
}

// The one track that a select tool's paste, repeat or insert of the list changes, and so the one
// its step records: the active track, or the repeat-mark lane for repeat marks. Null when the
// step is the song's: material of several tracks, no active track or the TAB track active, and
// conductor events (tempo, time signatures, master volume), whatever track is active: they go to
// their own lanes, a time signature moves the bars of every track's parts, and only the song's
// record gives a lane back as it was (undoing a lane's own record leaves the lane selected).
CTrack* OneTrackTarget(CKivSong& song, const std::vector<int>& ids, const CEventList& list)
{
    CMidiTrack* active = song.GetActiveTrack();
    const bool conductor = Contains(ids, STI_TEMPO) || Contains(ids, STI_BEAT) || Contains(ids, STI_VOLUME);
    if (ids.size() > 1 || !active || active->GetKind() == TK_TAB || conductor)
        return nullptr;
    return HoldsRepeatMark(list) ? song.FindTrack(STI_REPEAT) : active;
}

}  // namespace

CMidiTrack* CKivDoc::CollectActiveTrack(CEventList& list) const
{
    CMidiTrack* track = m_pSong->GetActiveTrack();
    if (!track || !track->HasParts())
        return nullptr;
    for (const auto& part : track->GetParts())
        for (const auto& entry : part.second->GetEvents())
            list.Insert(entry.second, entry.first);
    return track;
}

void CKivDoc::ClearActiveTrack(CMidiTrack& track, STickRange range)
{
    CKivSong& song = *m_pSong;
    const int oldEnd = song.GetSongEnd();
    std::unique_ptr<CStUndoRegister> reg = TrackRegister(*this, track);
    track.ClearParts();
    std::unique_ptr<CPart> part = track.CreatePart(nullptr);
    part->SetName(track.GetName());
    part->SetTick(0);
    part->SetLength(CBeatMap::GetGlobal()->MeasureToTick(1, 0, 0));
    track.AddPart(std::move(part));
    song.UpdateEnd(false);
    reg->Commit();
    SendEditHint(*this, KIVHINT_EVENTS, {track.GetId(), {track.GetId()}, range}, oldEnd);
}

void CKivDoc::FinishCommand(std::unique_ptr<CStUndoRegister>& reg, BOOL succeeded)
{
    if (!reg)
        return;
    std::unique_ptr<CStUndoRegister> own = std::move(reg);
    // A song-wide edit stops at the first track that refuses: the tracks before it go back, and
    // the song is as the command found it, its selection and modified mark too.
    if (succeeded)
        own->Commit();
    else
        own->Rollback();
}

void CKivDoc::OnEditCopy()
{
    CWaitCursor wait;
    CEventList list;
    switch (m_nEditTool) {
    case EDIT_TOOL_BAR_UNIT:
        m_pSong->GetEventsInRange(list, -1, -1, false);
        break;
    case EDIT_TOOL_TRACK_UNIT:
        CollectActiveTrack(list);
        break;
    default:
        CollectTrackEvents(list, FALSE);
        break;
    }
    CopyEvents(list, Owner());
}

void CKivDoc::OnEditCut()
{
    // Disabled then as well; but a cut must never take events a running request is about to
    // delete.
    if (IsBusy(kBusy))
        return;
    CWaitCursor wait;
    CKivSong& song = *m_pSong;
    CEventList list;
    switch (m_nEditTool) {
    case EDIT_TOOL_BAR_UNIT: {
        if (!song.GetEventsInRange(list, -1, -1, false))
            return;
        std::unique_ptr<CStUndoRegister> reg = SongRegister(*this, KIVHINT_BARS);
        if (!CutEvents(list, nullptr, Owner(), TRUE))
            reg->Cancel();
        return;
    }
    case EDIT_TOOL_TRACK_UNIT: {
        // Every part goes, so every part goes to the clipboard.
        CMidiTrack* track = CollectActiveTrack(list);
        if (!track || list.empty())
            return;
        const STickRange range = RangeOf(list);
        if (CopyEvents(list, Owner()))
            ClearActiveTrack(*track, range);
        return;
    }
    default: {
        if (!CollectTrackEvents(list, FALSE))
            return;
        const std::vector<int> ids = TrackIdsOf(list);
        CTrack* one = ids.size() == 1 ? song.FindTrack(ids.front()) : nullptr;
        std::unique_ptr<CStUndoRegister> reg = one ? TrackRegister(*this, *one) : SongRegister(*this);
        if (!CutEvents(list, nullptr, Owner(), FALSE))
            reg->Cancel();
        return;
    }
    }
}

void CKivDoc::OnEditPaste()
{
    if (IsBusy(kBusy))
        return;
    CEventList list;
    CRect area;
    const EClipboardRead read = ReadClipboardRecord(list, area);
    if (read == CLIPBOARD_REFUSED)
        SayClipboardRefused();
    if (read == CLIPBOARD_REFUSED || (read == CLIPBOARD_EMPTY && m_nEditTool != EDIT_TOOL_BAR_UNIT))
        return;
    CWaitCursor wait;
    CKivSong& song = *m_pSong;
    CSong::RenumberSerials(list);
    const int now = song.GetPosition(CSong::POS_CURRENT);

    if (m_nEditTool == EDIT_TOOL_BAR_UNIT) {
        // Without material the bar at the current position is emptied in every track. The
        // material keeps its place within its bars, as a repeat keeps it.
        const int at = BarStart(now) + (list.empty() ? 0 : RangeOf(list).from);
        if (!FitsBarLimit(list, at) || !SignaturesFit(song, list, SignaturesAt(list, at), at))
            return;
        std::unique_ptr<CStUndoRegister> reg = SongRegister(*this, KIVHINT_BARS);
        FinishCommand(reg, InsertEventsAtTick(list, nullptr, at, TRUE, TRUE));
        return;
    }
    if (m_nEditTool == EDIT_TOOL_TRACK_UNIT) {
        PasteTrackUnit(*this, song, song.GetActiveTrack(), list, true);
        return;
    }

    const std::vector<int> ids = TrackIdsOf(list);
    RetargetToActiveTrack(list);
    CTrack* target = OneTrackTarget(song, ids, list);
    ResolveRelativeKeys(list, target != nullptr);
    area.left += now;
    area.right += now;
    // Each track's events go to the area's start (a time signature as well).
    if (!FitsBarLimit(list, area.left + RangeOf(list).from)
        || !SignaturesFit(song, list, area.left, area.left + RangeOf(list).from))
        return;
    if (!target) {
        std::unique_ptr<CStUndoRegister> reg = SongRegister(*this);
        const BOOL pasted = PasteEventsAt(list, nullptr, &area, TRUE, FALSE, &reg);
        FinishCommand(reg, pasted);
        return;
    }
    PasteEventsAt(list, target, &area, TRUE, TRUE);
}

void CKivDoc::OnEditRepeat()
{
    if (IsBusy(kBusy))
        return;
    CEventList list;
    CRect area;
    const EClipboardRead read = ReadClipboardRecord(list, area);
    if (read == CLIPBOARD_REFUSED) {
        SayClipboardRefused();
        return;
    }
    if (read == CLIPBOARD_EMPTY) {
        if (m_nEditTool == EDIT_TOOL_BAR_UNIT) {
            std::unique_ptr<CStUndoRegister> reg = SongRegister(*this);
            if (!InsertBlankBars(1, TRUE))
                reg->Cancel();
        }
        return;
    }
    CWaitCursor wait;
    CKivSong& song = *m_pSong;
    const int first = list.empty() ? area.left : RangeOf(list).from;
    CSong::RenumberSerials(list);
    const int now = song.GetPosition(CSong::POS_CURRENT);

    if (m_nEditTool == EDIT_TOOL_BAR_UNIT) {
        const int at = first + BarStart(now);
        if (!FitsBarLimit(list, at) || !SignaturesFit(song, list, SignaturesAt(list, at), at))
            return;
        // A request that makes collisions blink takes the command's register, so that the
        // repeat stays one step.
        std::unique_ptr<CStUndoRegister> reg = SongRegister(*this, KIVHINT_BARS);
        FinishCommand(reg, AddEvents(list, nullptr, at, TRUE, TRUE, FALSE, &reg));
        return;
    }
    RetargetToActiveTrack(list);
    CMidiTrack* active = song.GetActiveTrack();
    if (m_nEditTool == EDIT_TOOL_TRACK_UNIT) {
        PasteTrackUnit(*this, song, active, list, false);
        return;
    }

    CTrack* target = OneTrackTarget(song, TrackIdsOf(list), list);
    ResolveRelativeKeys(list, target != nullptr);
    const int at = first + now;
    if (!FitsBarLimit(list, at) || !SignaturesFit(song, list, SignaturesAt(list, at), at))
        return;
    if (!target) {
        std::unique_ptr<CStUndoRegister> reg = SongRegister(*this);
        FinishCommand(reg, AddEvents(list, nullptr, at, TRUE, FALSE, FALSE, &reg));
        return;
    }
    AddEvents(list, target, at, TRUE, TRUE, FALSE);
}

void CKivDoc::OnEditInsert()
{
    if (IsBusy(kBusy))
        return;
    CEventList list;
    CRect area;
    const EClipboardRead read = ReadClipboardRecord(list, area);
    if (read == CLIPBOARD_REFUSED)
        SayClipboardRefused();
    if (read != CLIPBOARD_READ || list.empty())
        return;
    CWaitCursor wait;
    CKivSong& song = *m_pSong;
    CSong::RenumberSerials(list);
    const int now = song.GetPosition(CSong::POS_CURRENT);

    if (m_nEditTool == EDIT_TOOL_BAR_UNIT) {
        // The material keeps its place within its bars, as a repeat keeps it.
        const STickRange span = SpanOf(list);
        const int barStart = BarStart(now);
        const int count = MeasureIndex(BarEnd(barStart + span.to)) - MeasureIndex(barStart);
        if (count < 1 || !FitsBarLimit(list, barStart + span.from))
            return;
        std::unique_ptr<CStUndoRegister> reg = SongRegister(*this, KIVHINT_BARS);
        // The blank bars go in where the material goes, so that it overwrites none of the song's
        // bars: at the bar of the current position.
        const int rangeStart = song.GetPosition(CSong::POS_RANGE_START);
        song.SetPosition(CSong::POS_RANGE_START, barStart);
        const BOOL inserted = InsertBlankBars(count, TRUE);
        song.SetPosition(CSong::POS_RANGE_START, rangeStart);
        if (!inserted) {
            reg->Cancel();
            return;
        }
        FinishCommand(reg, InsertEventsAtTick(list, nullptr, barStart + span.from, TRUE, TRUE));
        return;
    }
    if (m_nEditTool == EDIT_TOOL_TRACK_UNIT) {
        // Only what a MIDI track holds goes into the active one, and nowhere else.
        KeepMidiEvents(list);
        if (CMidiTrack* active = song.GetActiveTrack(); active && !list.empty())
            MoveEventsToTrack(list, active, 0, TRUE);
        return;
    }

    const STickRange range{area.left + now, area.right + now};
    RetargetToActiveTrack(list);
    CTrack* target = OneTrackTarget(song, TrackIdsOf(list), list);
    ResolveRelativeKeys(list, target != nullptr);
    // A time signature goes to the range's start.
    std::unique_ptr<CBeatMap> bars;
    if (!FitsBarLimit(list, range.from + RangeOf(list).from)
        || !SignaturesFit(song, list, range.from, range.from + RangeOf(list).from, &bars))
        return;
    // What the insert moves right is checked too, in every track, before any of them moves, over
    // the bars the material's time signatures make: they go in first.
    if (!InsertShiftFits(list, target, range.from, range.to, bars ? *bars : *CBeatMap::GetGlobal())) {
        ReportBarLimit();
        return;
    }
    if (!target) {
        std::unique_ptr<CStUndoRegister> reg = SongRegister(*this);
        FinishCommand(reg, InsertEventsShifting(list, nullptr, range.from, range.to, TRUE, &reg));
        return;
    }
    InsertEventsShifting(list, target, range.from, range.to, TRUE);
}

void CKivDoc::OnEditDelete()
{
    if (IsBusy(kBusy))
        return;
    CWaitCursor wait;
    CKivSong& song = *m_pSong;
    if (m_nEditTool == EDIT_TOOL_BAR_UNIT) {
        const int rangeStart = song.GetPosition(CSong::POS_RANGE_START);
        const int rangeEnd = song.GetPosition(CSong::POS_RANGE_END);
        if (rangeStart >= rangeEnd)
            return;
        // The range's end is where it stops: a mark on a bar line leaves that bar.
        const int barStart = BarStart(rangeStart);
        const int end = BarEnd(rangeEnd);
        const int oldEnd = song.GetSongEnd();
        {
            std::unique_ptr<CStUndoRegister> reg = SongRegister(*this, KIVHINT_BARS);
            song.SetPosition(CSong::POS_RANGE_START, barStart);
            song.SetPosition(CSong::POS_RANGE_END, end - 1);
            song.DeleteMeasures();
            song.SetPosition(CSong::POS_RANGE_START, rangeStart);
            song.SetPosition(CSong::POS_RANGE_END, rangeEnd);
            SetModifiedFlag(TRUE);
            CUpdateHintTickRange hint(KIVHINT_ALL_TRACKS, {barStart, barStart + oldEnd - 1});
            UpdateViews(nullptr, MakeHint(KIVHINT_BARS, KIVHINT_ALL_TRACKS), &hint);
        }
        m_frame.PaletteSelectionChanged(&song);
        return;
    }
    CEventList list;
    if (m_nEditTool == EDIT_TOOL_TRACK_UNIT) {
        if (CMidiTrack* track = CollectActiveTrack(list))
            ClearActiveTrack(*track, RangeOf(list));
        return;
    }
    if (!CollectTrackEvents(list, TRUE))
        return;
    const int editor = m_frame.GetEditorKind();
    const BOOL closeGaps = !(editor == EDITOR_PIANO_ROLL
                             || (editor == EDITOR_SCORE && m_nScoreInputMethod == kScoreInputKeepsTime));
    const bool repeats = HoldsRepeatMark(list);
    const std::vector<int> ids = TrackIdsOf(list);
    if (ids.size() > 1) {
        std::unique_ptr<CStUndoRegister> reg = SongRegister(*this);
        if (repeats)
            DeleteEvents(list, TRUE, closeGaps, TRUE);
        else
            EraseEventsInRange(list, TRUE, closeGaps);
    } else if (CTrack* track = ids.empty() ? nullptr : song.FindTrack(ids.front())) {
        std::unique_ptr<CStUndoRegister> reg = TrackRegister(*this, *track);
        EraseEventsInRange(list, TRUE, closeGaps);
    }
    if (repeats)
        m_frame.PaletteSelectionChanged(&song);
}

void CKivDoc::OnUpdateEditMenu(CCmdUI* ui)
{
    if (IsBusy(kBusy)) {
        ui->Enable(FALSE);
        return;
    }
    CKivSong& song = *m_pSong;
    const bool barUnit = m_nEditTool == EDIT_TOOL_BAR_UNIT;
    switch (ui->m_nID) {
    case ID_EDIT_COPY:
        ui->Enable(barUnit || song.HasSelectedInRange(nullptr, false));
        break;
    case ID_EDIT_CUT:
        ui->Enable(song.HasSelectedInRange(nullptr, false));
        break;
    case ID_EDIT_DELETE:
        ui->Enable(barUnit || song.HasSelectedInRange(nullptr, true));
        break;
    case ID_EDIT_INSERT:
        ui->Enable(m_nEditTool != EDIT_TOOL_TRACK_UNIT && CanPaste());
        break;
    case ID_EDIT_INSERT_BARS:
        ui->Enable(barUnit);
        break;
    case ID_EDIT_NOTE_UNIT: {
        const CMidiTrack* active = song.GetActiveTrack();
        ui->Enable(active && IsMidiKind(active->GetKind())
                   && song.GetPosition(CSong::POS_RANGE_START) < song.GetPosition(CSong::POS_RANGE_END));
        break;
    }
    case ID_EDIT_DRUM_VELOCITY: {
        const CMidiTrack* active = song.GetActiveTrack();
        ui->Enable(active && active->GetId() == CSong::kDrumTrackId);
        break;
    }
    default:  // paste, repeat
        ui->Enable(CanPaste());
        break;
    }
}

BOOL CKivDoc::InsertBlankBars(int count, BOOL withHint)
{
    if (count < 1)
        return FALSE;
    CWaitCursor wait;
    CKivSong& song = *m_pSong;
    const int lastMeasure = MeasureIndex(std::max(song.GetSongEnd() - 1, 0));
    if (lastMeasure + count >= CSong::kMaxMeasures || !song.InsertMeasures(count)) {
        AfxMessageBox(kiv::LoadResString(IDS_BAR_LIMIT), MB_ICONEXCLAMATION);
        return FALSE;
    }
    SetModifiedFlag(TRUE);
    if (withHint) {
        CUpdateHintTickRange hint(KIVHINT_ALL_TRACKS, {song.GetPosition(CSong::POS_CURRENT), song.GetSongEnd()});
        UpdateViews(nullptr, MakeHint(KIVHINT_BARS, KIVHINT_ALL_TRACKS), &hint);
    }
    return TRUE;
}
