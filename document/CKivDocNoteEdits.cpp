// CKivDoc: the edits the views ask for in the user's terms (write, move, lengthen and erase notes,
// move and add tones). Each owns its undo step, the stored rests it covers, what it lands on, the
// bar limit, the modified flag and the views' hint, so that every editor makes an edit the same
// way.
#include <algorithm>
#include <climits>
#include <unordered_set>
#include <vector>

#include "CBeatMap.h"
#include "CEditRequest.h"
#include "CEventEditScope.h"
#include "CEventList.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CModalRunner.h"
#include "CNoteKeyMove.h"
#include "CPart.h"
#include "CStUndoRegister.h"
#include "CStringTable.h"
#include "CUpdateHint.h"
#include "EKivHint.h"
#include "EditHelpers.h"
#include "EventUtils.h"
#include "KivResourceIds.h"

namespace {

bool IsNote(const CMusicEvent* event)
{
    const auto* midi = dynamic_cast<const CMidiEvent*>(event);
    return midi && midi->GetKind() == MEK_NOTE;
}

// The ticks a note sounds, its last tick included.
STickRange NoteRange(const CMidiEvent* note)
{
    return {note->GetTick(), note->GetTick() + std::max(note->GetLength(), 1) - 1};
}

void Merge(STickRange& range, const STickRange& other)
{
    range.from = std::min(range.from, other.from);
    range.to = std::max(range.to, other.to);
}

// The note of the track with the serial, or null.
const CMidiEvent* FindNote(const CMidiTrack& track, int serial)
{
    if (serial < 0)
        return nullptr;
    for (const auto& [start, part] : track.GetParts()) {
        const CEventList& events = part->GetEvents();
        auto it = events.FindBySerial(serial);
        if (it != events.end() && IsNote(it->second))
            return static_cast<const CMidiEvent*>(it->second);
    }
    return nullptr;
}

// A program change with the bank selects filed before it at its tick: they move and go together.
std::vector<CMidiEvent*> ToneWithBank(CMidiTrack& track, CMidiEvent* program)
{
    std::vector<CMidiEvent*> events;
    if (CPart* part = track.GetPartAt(program->GetTick())) {
        auto [it, stop] = part->GetEvents().equal_range(program->GetTick());
        for (; it != stop && it->second != program; ++it) {
            auto* midi = dynamic_cast<CMidiEvent*>(it->second);
            // Another tone of the channel at the tick owns the bank selects before it; those of
            // other channels are theirs.
            if (!midi || midi->GetChannel() != program->GetChannel() || midi->GetPort() != program->GetPort())
                continue;
            if (midi->GetKind() == MEK_PROGRAM_CHANGE)
                events.clear();
            else if (midi->GetKind() == MEK_CONTROL_CHANGE && (midi->GetA() == 0 || midi->GetA() == 32))
                events.push_back(midi);
        }
    }
    events.push_back(program);
    return events;
}

bool IsProgramOf(const CMusicEvent* event, const CMidiTrack& track)
{
    const auto* midi = dynamic_cast<const CMidiEvent*>(event);
    return midi && midi->GetKind() == MEK_PROGRAM_CHANGE && midi->GetOwnerId() == track.GetId();
}

}  // namespace

std::vector<CMidiEvent*> CKivDoc::GetToneWithBank(CMidiTrack& track, CMidiEvent* program) { return ToneWithBank(track, program); }

void CKivDoc::ReportBarLimit() { AfxMessageBox(kiv::LoadResString(IDS_BAR_LIMIT), MB_ICONHAND); }

bool CKivDoc::CheckBarLimit(int tick, int length)
{
    if (CheckMeasureLimit(tick) && CheckRangeMeasureLimit(tick, length))
        return true;
    ReportBarLimit();
    return false;
}

void CKivDoc::RemoveStoredRests(CMidiTrack& track, int from, int to)
{
    if (to < from)
        return;
    CSongLock lock = m_pSong->Lock();
    for (const auto& [start, part] : track.GetParts()) {
        CEventList rests(true);
        const CEventList& events = part->GetEvents();
        const auto last = events.upper_bound(to);
        for (auto it = events.lower_bound(from); it != last; ++it)
            if (const auto* midi = dynamic_cast<const CMidiEvent*>(it->second); midi && midi->GetKind() == MEK_REST)
                rests.Add(it->second);
        if (!rests.empty())
            m_pSong->RemoveEvents(rests, part.get(), false, false, false);
    }
}

// ---- Notes ----

BOOL CKivDoc::AddNotes(CEventList& notes, CMidiTrack& track)
{
    if (notes.empty())
        return FALSE;
    const int tick = notes.begin()->first;
    // While the piano roll is the active editor the add primitive counts note keys from the key
    // it aims at: the notes are given relative to it, so that each lands on its own key.
    const int aim = GetTargetKey();
    std::vector<std::pair<CMidiEvent*, int>> keys;
    for (const auto& [at, event] : notes)
        if (IsNote(event)) {
            auto* note = static_cast<CMidiEvent*>(event);
            keys.emplace_back(note, note->GetA());
            if (aim >= 0)
                note->SetA(note->GetA() - aim);
        }
    // Asked before the rests go, as the add asks it: a note refused there leaves them.
    BOOL added = MovedEventsFit(*notes.begin()->second, *notes.rbegin()->second, tick);
    if (!added) {
        ReportBarLimit();
    } else {
        // The stored rests the notes cover go in the same undo step as the notes.
        std::unique_ptr<CStUndoRegister> reg = MakeTrackRegister(*this, track);
        for (const auto& [note, key] : keys)
            RemoveStoredRests(track, note->GetTick(), NoteRange(note).to);
        added = AddEvents(notes, &track, tick, TRUE, FALSE, FALSE, &reg);
        // Refused after the rests went (no part could take the notes): they come back.
        if (reg) {
            if (added)
                reg->Commit();
            else
                reg->Rollback();
        }
    }
    if (!added)
        for (const auto& [note, key] : keys)
            note->SetA(key);
    return added;
}

BOOL CKivDoc::EraseNote(CMidiEvent& note, CMidiTrack& track, CView* sender)
{
    STickRange range = NoteRange(&note);
    // The notes tied to it lose their links: the views draw them again.
    if (note.IsTied()) {
        if (const CMidiEvent* from = FindNote(track, note.GetTieFrom()))
            range.from = std::min(range.from, from->GetTick());
        if (const CMidiEvent* to = FindNote(track, note.GetTieTo()))
            range.to = std::max(range.to, to->GetTick() + std::max(to->GetLength() - 1, 0));
    }
    CEventList list;
    list.Add(&note);
    {
        const auto reg = MakeTrackRegister(*this, track);
        if (!EraseEvents(list, &track, FALSE, FALSE, TRUE, FALSE, FALSE)) {
            reg->Cancel();
            return FALSE;
        }
    }
    CUpdateHintTickRange hint(track.GetId(), range);
    UpdateViews(sender, MakeHint(KIVHINT_EVENTS, track.GetId()), &hint);
    return TRUE;
}

CKivDoc::EEditOutcome CKivDoc::LengthenNote(CMidiEvent& note, CMidiTrack& track, int length)
{
    if (length < 1 || length == note.GetLength() || length > kMaxLengthenTicks)
        return EEditOutcome::Unchanged;
    // The note keeps its start: its real end is what must stay within the bars.
    if (!CheckBarLimit(note.GetTick(), length))
        return EEditOutcome::Refused;
    if (!note.GetTrack())
        note.SetTrack(&track, false);
    const bool requestBefore = IsBusy(BUSY_EDIT_REQUEST);
    {
        CEventEditScope scope(this, &note);
        note.SetLength(length);
        RemoveStoredRests(track, note.GetTick(), NoteRange(&note).to);
    }
    return !requestBefore && IsBusy(BUSY_EDIT_REQUEST) ? EEditOutcome::Animated : EEditOutcome::Done;
}

CKivDoc::EEditOutcome CKivDoc::MoveNotes(CMidiTrack& track, const std::vector<SNotePlace>& places, CView* sender)
{
    if (places.empty())
        return EEditOutcome::Unchanged;
    // Where every note goes is checked before anything moves: a move is refused whole.
    bool beyond = false;
    for (const SNotePlace& place : places)
        beyond = beyond || !CheckMeasureLimit(place.tick) || !CheckRangeMeasureLimit(place.tick, place.note->GetLength());
    if (beyond) {
        ReportBarLimit();
        return EEditOutcome::Refused;
    }
    CMidiEvent* held = places.front().note;
    if (places.front().tick == held->GetTick() && places.front().key == held->GetA())
        return EEditOutcome::Unchanged;
    CKivSong& song = *m_pSong;
    if (!held->GetTrack())
        held->SetTrack(&track, false);
    std::unique_ptr<CStUndoRegister> reg = MakeTrackRegister(*this, track);
    const int oldEnd = song.GetSongEnd();
    STickRange range = NoteRange(held);
    std::vector<STickRange> landed;
    for (const SNotePlace& place : places) {
        CMidiEvent* moved = place.note;
        if (place.tick == moved->GetTick() && place.key == moved->GetA())
            continue;
        Merge(range, NoteRange(moved));
        if (!moved->GetTrack())
            moved->SetTrack(&track, false);
        if (place.tick != moved->GetTick()) {
            moved->SetTick(place.tick);
            landed.push_back(NoteRange(moved));
            song.RefileEvent(moved, &track, place.tick);
        }
        if (place.key != moved->GetA()) {
            moved->SetA(place.key);
            moved->SetEnh(0);
        }
        Merge(range, NoteRange(moved));
    }
    // The stored rests where notes landed go, each stretch of ticks looked at once (a chord
    // lands on one stretch).
    std::sort(landed.begin(), landed.end(), [](const STickRange& a, const STickRange& b) { return a.from < b.from; });
    for (size_t i = 0; i < landed.size();) {
        STickRange stretch = landed[i];
        for (++i; i < landed.size() && landed[i].from <= stretch.to + 1; ++i)
            stretch.to = std::max(stretch.to, landed[i].to);
        RemoveStoredRests(track, stretch.from, stretch.to);
    }
    // Notes of the same key the moved ones now overlap blink and go in the same step; the
    // serials already found keep the check linear in the notes moved.
    auto deleted = std::make_unique<CEventList>();
    auto inserted = std::make_unique<CEventList>();
    std::unordered_set<int> known;
    for (const SNotePlace& place : places) {
        if (known.count(place.note->GetSerial()))
            continue;
        bool found = false;
        FindOverlappingEvent(place.note, *deleted, &found, &known);
        if (found)
            inserted->Add(place.note);
    }
    if (!deleted->empty()) {
        for (const auto& [tick, event] : *deleted)
            Merge(range, NoteRange(static_cast<const CMidiEvent*>(event)));
        auto request = std::make_unique<CEditRequest>(this);
        request->SetInsert(std::move(inserted), range.from, FALSE);
        request->SetDelete(std::move(deleted), &range, TRUE);
        request->SetRegister(std::move(reg));
        SubmitEditRequest(std::move(request));
        return EEditOutcome::Animated;
    }
    reg.reset();
    SetModifiedFlag(TRUE);
    const CBeatMap& beats = *CBeatMap::GetGlobal();
    range = {beats.SnapDown(range.from, 0), beats.SnapUp(range.to + 1, 0)};
    const int newEnd = song.GetSongEnd();
    int hinted = track.GetId();
    if (newEnd != oldEnd) {
        range.from = std::min({range.from, oldEnd, newEnd});
        range.to = std::max({range.to, oldEnd, newEnd});
        hinted = KIVHINT_ALL_TRACKS;
    }
    CUpdateHintTickRange hint(hinted, range);
    UpdateViews(sender, MakeHint(KIVHINT_EVENTS, hinted), &hint);
    return EEditOutcome::Done;
}

std::unique_ptr<CNoteKeyMove> CKivDoc::BeginNoteKeyMove(CMidiTrack& track, std::unique_ptr<CEventList> notes)
{
    if (!notes || notes->empty())
        return nullptr;
    std::unique_ptr<CStUndoRegister> reg = MakeTrackRegister(*this, track);
    // A move that could not be taken back is not made (the failed snapshot has been reported).
    if (!reg->IsPending())
        return nullptr;
    return std::make_unique<CNoteKeyMove>(*this, track, std::move(notes), std::move(reg));
}

// ---- Tones ----

CKivDoc::EEditOutcome CKivDoc::MoveTone(CMidiTrack& track, CMidiEvent& program, int tick, CView* sender)
{
    if (!CheckBarLimit(tick, 0))
        return EEditOutcome::Refused;
    const int oldTick = program.GetTick();
    if (tick == oldTick)
        return EEditOutcome::Unchanged;
    CKivSong& song = *m_pSong;
    std::unique_ptr<CStUndoRegister> reg = MakeTrackRegister(*this, track);
    CEventList atTarget;
    song.CollectTrackEvents(&track, tick, atTarget);
    // The tones there go with their bank selects, or the new ones would run into them.
    auto colliding = std::make_unique<CEventList>();
    for (const auto& [at, event] : atTarget)
        if (event != &program && at == tick && IsProgramOf(event, track))
            for (CMidiEvent* doomed : ToneWithBank(track, static_cast<CMidiEvent*>(event)))
                colliding->Insert(doomed, tick);
    const std::vector<CMidiEvent*> moving = ToneWithBank(track, &program);
    const STickRange span{std::min(oldTick, tick), std::max(oldTick, tick)};
    if (colliding->empty()) {
        for (CMidiEvent* event : moving)
            song.RefileEvent(event, &track, tick);
        reg->Commit();
        SetModifiedFlag(TRUE);
        CUpdateHintTickRange hint(track.GetId(), span);
        UpdateViews(sender, MakeHint(KIVHINT_EVENTS, track.GetId()), &hint);
        return EEditOutcome::Done;
    }
    // The tones at the target blink and go, then this one comes in: one undo step (the register
    // above) over both ticks.
    auto insert = std::make_unique<CEventList>();
    for (CMidiEvent* event : moving)
        insert->Add(event);
    EraseEvents(*insert, &track, FALSE, FALSE, FALSE, FALSE, FALSE);
    auto request = std::make_unique<CEditRequest>(this);
    request->SetInsert(std::move(insert), tick);
    request->SetDelete(std::move(colliding), &span);
    request->SetRegister(std::move(reg));
    SubmitEditRequest(std::move(request));
    return EEditOutcome::Animated;
}

BOOL CKivDoc::MoveTonesBySteps(CMidiTrack& track, const CEventList& tones, int steps, int stepTicks)
{
    if (tones.empty() || stepTicks < 1)
        return FALSE;
    CKivSong& song = *m_pSong;
    const auto before = tones.GetTickRange();
    const auto reg = MakeTrackRegister(*this, track);
    bool moved = false;
    for (const auto& [at, event] : tones) {
        auto* program = static_cast<CMidiEvent*>(event);
        if (program->GetKind() != MEK_PROGRAM_CHANGE)
            continue;
        const int tick = CBeatMap::GetGlobal()->SnapNearest(program->GetTick() + steps * stepTicks, stepTicks);
        if (tick == program->GetTick() || tick < 0)
            continue;
        if (!program->GetTrack())
            program->SetTrack(&track, false);
        for (CMidiEvent* event : ToneWithBank(track, program))
            song.RefileEvent(event, &track, tick);
        moved = true;
    }
    if (!moved) {
        reg->Cancel();
        return FALSE;
    }
    SetModifiedFlag(TRUE);
    int from = before.first, to = before.second;
    for (const auto& [at, event] : tones) {
        from = std::min(from, event->GetTick());
        to = std::max(to, event->GetTick() + std::max(event->GetLength(), 1) - 1);
    }
    CUpdateHintTickRange hint(track.GetId(), STickRange{from, to});
    UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, track.GetId()), &hint);
    return TRUE;
}

BOOL CKivDoc::AddTone(CMidiTrack& track, int tick, CView* sender)
{
    BOOL added = FALSE;
    {
        const auto reg = MakeTrackRegister(*this, track);
        // The list holds the new tone until the song takes it; a Cancel frees it.
        CEventList tone;
        auto make = [&](int kind, int a) {
            auto* event = new CMidiEvent(track.GetPort(), track.GetChannel(), tick, kind, a, 0, 0, 0);
            event->SetTrack(&track, true);
            tone.Add(event);
            return event;
        };
        CMidiEvent* msb = make(MEK_CONTROL_CHANGE, 0);
        CMidiEvent* lsb = make(MEK_CONTROL_CHANGE, 32);
        CMidiEvent* program = make(MEK_PROGRAM_CHANGE, 0);
        if (EditToneEvent(program, msb, lsb))
            added = AddEvents(tone, &track, tick, FALSE, FALSE, FALSE);
        else
            reg->Cancel();
    }
    std::vector<int> ids;
    m_pSong->GetTrackIds(ids, false);
    CUpdateHintTickRange hint(ids, STickRange{0, m_pSong->GetSongEnd()});
    UpdateViews(sender, MakeHint(KIVHINT_EVENTS, KIVHINT_ALL_TRACKS), &hint);
    return added;
}
