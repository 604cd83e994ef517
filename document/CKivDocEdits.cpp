// The document's edit primitives and its animated edit requests: how an edit finds its
// strategies, which register records it, what the views are told, and how an edit that runs
// into existing events waits for them to blink and go.
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <typeinfo>
#include <vector>

#include "CBeatMap.h"
#include "CEditRequest.h"
#include "CEventEdit.h"
#include "CEventList.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMainFrameLink.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CRect.h"
#include "CStUndoRegister.h"
#include "CUpdateHint.h"
#include "CWaitCursor.h"
#include "EditHelpers.h"
#include "EEditTool.h"
#include "EEditorKind.h"
#include "EKivHint.h"
#include "EventUtils.h"
#include "MusicUtils.h"
#include "SPushPlan.h"

using namespace kiv::edit;

namespace {

// An edit request's blinking: the period and the timer steps (four blinks, then the edit).
constexpr UINT kBlinkPeriodMs = 300;
constexpr int kBlinkSteps = 5;
// CMusicEvent states while a request runs.
constexpr WORD kStateShown = 1;
constexpr WORD kStateHidden = 0;
constexpr WORD kStateToInsert = 4;
// SetListSelected modes.
constexpr int kToggle = 0;
constexpr int kSelect = 1;
constexpr int kDeselect = 2;

// Every track of the song (the bar-unit tool's edits), and the list's own, ascending.
std::vector<int> WithEveryTrack(CKivSong& song, const std::vector<int>& listIds)
{
    std::vector<int> ids;
    song.GetTrackIds(ids, false);
    ids.insert(ids.end(), listIds.begin(), listIds.end());
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// Time signatures move bar lines: the views lay their bars out anew (13) rather than repaint (11).
int EditCode(int hintTrack, const std::vector<int>& ids)
{
    return hintTrack == STI_BEAT || Contains(ids, STI_BEAT) ? KIVHINT_BARS : KIVHINT_EVENTS;
}

// The events of a song-wide list by owner track (ascending ids, each group in list order), and
// where each sits in the list, so that a finished track's events leave the list by position
// rather than by a search per event.
class CTrackGroups {
public:
    explicit CTrackGroups(const CEventList& list)
    {
        for (auto it = list.begin(); it != list.end(); ++it) {
            const int id = TrackOf(it->second);
            if (id == CMusicEvent::NO_OWNER)
                continue;
            SGroup& group = m_groups[id];
            group.events.Insert(it->second, it->first);
            group.entries.push_back(it);
        }
    }

    std::vector<int> Ids() const
    {
        std::vector<int> ids;
        for (const auto& entry : m_groups)
            ids.push_back(entry.first);
        return ids;
    }
    // The group's events, or null.
    CEventList* Find(int id)
    {
        auto found = m_groups.find(id);
        return found == m_groups.end() || found->second.events.empty() ? nullptr : &found->second.events;
    }
    // The group's entries leave the list the groups were made of.
    void RemoveFromSource(int id, CEventList& source)
    {
        auto found = m_groups.find(id);
        if (found == m_groups.end())
            return;
        for (CEventList::const_iterator entry : found->second.entries)
            source.EraseAt(entry);
        found->second.entries.clear();
    }

private:
    struct SGroup {
        CEventList events;
        std::vector<CEventList::const_iterator> entries;
    };
    std::map<int, SGroup> m_groups;
};

// The events an edit would run into, gathered over its strategy calls.
class CCollisions {
public:
    // Takes the strategy's buffer after a successful call; true when it held anything.
    bool Take(CEventEdit& strategy)
    {
        const bool wasEmpty = m_pList->empty();
        const size_t before = m_pList->size();
        STickRange fresh;
        strategy.GetBuffer(*m_pList, &fresh);
        strategy.ClearBuffer();
        if (m_pList->size() == before)
            return false;
        if (wasEmpty)
            m_range = fresh;
        else
            Merge(m_range, fresh);
        return true;
    }
    bool Empty() const { return m_pList->empty(); }
    // Found collisions are drawn blinking; unused ones go back to plain.
    void Drop()
    {
        CKivDoc::SetListBlinkState(*m_pList, kStateHidden);
        m_pList->RemoveAll();
    }
    // The request that deletes the collisions and records through the register (null: a new
    // whole-song register).
    std::unique_ptr<CEditRequest> MakeRequest(CKivDoc& doc, std::unique_ptr<CStUndoRegister> reg)
    {
        auto request = std::make_unique<CEditRequest>(&doc);
        request->SetRegister(reg ? std::move(reg) : SongRegister(doc));
        request->SetDelete(std::move(m_pList), &m_range);
        m_pList = std::make_unique<CEventList>();
        return request;
    }

private:
    std::unique_ptr<CEventList> m_pList = std::make_unique<CEventList>();
    STickRange m_range;
};

// One editing call of a strategy, aimed at the key (-1: none) for its duration; a call that
// was refused leaves nothing in the strategy's buffer.
template <class Call>
BOOL RunAimed(CEventEdit& strategy, int key, Call call)
{
    strategy.SetTargetKey(key);
    const BOOL result = call(strategy);
    strategy.SetTargetKey(-1);
    if (!result)
        strategy.ClearBuffer();
    return result;
}

// A counting list of the same events.
std::unique_ptr<CEventList> CopyOf(const CEventList& list)
{
    auto copy = std::make_unique<CEventList>();
    for (const auto& entry : list)
        copy->Insert(entry.second, entry.first);
    return copy;
}

// The register a caller hands in, taken over by a request.
std::unique_ptr<CStUndoRegister> TakeGiven(std::unique_ptr<CStUndoRegister>* reg)
{
    return reg ? std::move(*reg) : nullptr;
}

// The register of a move where the event lands in a part that holds it: a range's over the
// ticks it touches where it pushes back a few events or a small share of the track (Enter in
// the middle of a track of a million events). Where it pushes back much of the track (a chain
// of overlapping notes), a range's over the event's own tick: the block's events go back and
// forth as the moves the list tells the register, by place, not as their records.
std::unique_ptr<CStUndoRegister> PlacementRegister(CKivDoc& doc, CTrack& track,
                                                   const std::optional<SPushPlan>& placement)
{
    constexpr std::size_t kFewEvents = 4096;
    constexpr std::size_t kShareOfTrack = 16;
    if (!placement || !placement->partFits || typeid(track) != typeid(CMidiTrack))
        return TrackRegister(doc, track);
    auto& midiTrack = static_cast<CMidiTrack&>(track);
    std::size_t events = 0;
    for (const auto& entry : midiTrack.GetParts())
        events += entry.second->GetEvents().size();
    if (placement->walked > kFewEvents && placement->walked * kShareOfTrack > events)
        return MakeTrackRangeRegister(doc, midiTrack, {placement->tick, placement->tick});
    return MakeTrackRangeRegister(doc, midiTrack, {placement->firstKey, placement->lastKey});
}

// A move of one MIDI event into a MIDI track (the event list's Enter): what it touches, as the
// song plans the push (CSong::PlanPush). The caller holds the song lock until the move, which it
// hands the plan.
std::optional<SPushPlan> OneEventPlacement(const CSong& song, const CEventList& list, CTrack& track, int tick)
{
    auto* midiTrack = dynamic_cast<CMidiTrack*>(&track);
    const CMusicEvent* event = list.size() == 1 ? list.begin()->second : nullptr;
    const auto* midi = dynamic_cast<const CMidiEvent*>(event);
    if (!midiTrack || !midi || tick < 0 || IsLyricEvent(event))
        return std::nullopt;
    return song.PlanPush(*midi, *midiTrack, tick);
}

}  // namespace

int CKivDoc::GetTargetKey() const
{
    if (m_applyTargetKey)
        return *m_applyTargetKey;
    return m_frame.GetEditorKind() == EDITOR_PIANO_ROLL ? m_frame.GetPianoCaretKey() : -1;
}

void CKivDoc::SetListSelected(const CEventList& list, int mode)
{
    for (const auto& entry : list) {
        CMusicEvent* event = entry.second;
        event->SetSelected(mode == kToggle ? !event->IsSelected() : mode == kSelect);
    }
}

void CKivDoc::SetListBlinkState(const CEventList& list, WORD state)
{
    for (const auto& entry : list)
        entry.second->SetState(state);
}

BOOL CKivDoc::InsertEventsAtTick(CEventList& list, CTrack* track, int tick, BOOL notify, BOOL withUndo)
{
    CWaitCursor wait;
    CKivSong& song = *m_pSong;
    const int oldEnd = song.GetSongEnd();
    std::unique_ptr<CStUndoRegister> own;
    if (withUndo && track)
        own = TrackRegister(*this, *track);
    SEditHint hint{track ? track->GetId() : KIVHINT_ALL_TRACKS, {}, {}};
    const std::vector<int> listIds = TrackIdsOf(list);
    BOOL result = FALSE;
    if (track) {
        if (CEventEdit* strategy = FindEventEdit(list))
            result = strategy->Paste(list, track, tick);
    } else {
        result = TRUE;
        const bool barUnit = m_nEditTool == EDIT_TOOL_BAR_UNIT;
        CTrackGroups groups(list);
        const std::vector<int> ids = barUnit ? WithEveryTrack(song, listIds) : listIds;
        const CBeatMap* map = CBeatMap::GetGlobal();
        const int measureStart = map->SnapDown(tick, 0);
        const int measureEnd = map->SnapUp(tick + 1, 0);
        const int listFirst = list.empty() ? measureStart : RangeOf(list).from;
        for (int id : ids) {
            CTrack* target = song.FindTrack(id);
            if (barUnit)
                song.DeleteEventsInRange(target, measureStart, measureEnd - 1);
            CEventList* group = groups.Find(id);
            CEventEdit* strategy = group ? FindEventEdit(*group) : nullptr;
            if (!strategy)
                continue;
            if (!strategy->Paste(*group, target, RangeOf(*group).from + tick - listFirst)) {
                result = FALSE;
                break;
            }
        }
        hint.tracks = ids;
    }
    if (!result) {
        // A one-track command refused half-way may have moved events already: the register puts
        // the track back, and loads nothing where nothing changed.
        if (own)
            own->Rollback();
        return FALSE;
    }
    if (notify) {
        hint.range = RangeOf(list);
        SendEditHint(*this, EditCode(hint.track, listIds), std::move(hint), oldEnd);
    }
    return TRUE;
}

BOOL CKivDoc::InsertEventsOverwrite(CEventList& list, CTrack* track, STickRange range, BOOL withUndo)
{
    if (!track || range.to < range.from)
        return FALSE;
    const CRect area(range.from, 0, range.to, 0);
    return PasteEventsAt(list, track, &area, TRUE, withUndo);
}

BOOL CKivDoc::PasteEventsAt(CEventList& list, CTrack* track, const CRect* area, BOOL notify, BOOL withUndo,
                            std::unique_ptr<CStUndoRegister>* reg)
{
    if (!area)
        return FALSE;
    CWaitCursor wait;
    CKivSong& song = *m_pSong;
    const int oldEnd = song.GetSongEnd();
    const std::vector<int> listIds = TrackIdsOf(list);
    std::unique_ptr<CStUndoRegister> own;
    CCollisions collisions;
    BOOL result = FALSE;
    bool oneTrack = false;
    const int key = track ? GetTargetKey() : -1;
    if (track) {
        if (withUndo)
            own = TrackRegister(*this, *track);
        if (CEventEdit* strategy = FindEventEdit(list)) {
            result = RunAimed(*strategy, key, [&](CEventEdit& s) { return s.PasteAt(list, track, area); });
            if (result)
                collisions.Take(*strategy);
        }
        oneTrack = track->GetKind() != TK_REPEAT;
    } else {
        result = TRUE;
        const bool barUnit = m_nEditTool == EDIT_TOOL_BAR_UNIT;
        CTrackGroups groups(list);
        const std::vector<int> ids = barUnit ? WithEveryTrack(song, listIds) : listIds;
        for (int id : ids) {
            if (id == STI_TAB)
                continue;
            CTrack* target = song.FindTrack(id);
            if (barUnit)
                song.DeleteEventsInRange(target, area->left, area->right - 1);
            CEventList* group = groups.Find(id);
            CEventEdit* strategy = group ? FindEventEdit(*group) : nullptr;
            if (!strategy)
                continue;
            const auto paste = [&](CEventEdit& s) {
                return s.PasteRange(*group, target, area->left, area->right);
            };
            if (!RunAimed(*strategy, -1, paste)) {
                result = FALSE;
                break;
            }
            if (!collisions.Take(*strategy))
                groups.RemoveFromSource(id, list);
        }
    }

    if (!collisions.Empty()) {
        if (own)
            own->Cancel();
        own.reset();
        if (IsBusy(BUSY_EDIT_REQUEST)) {
            collisions.Drop();
            result = FALSE;
        } else {
            std::unique_ptr<CEditRequest> request = collisions.MakeRequest(*this, TakeGiven(reg));
            request->SetInsertRect(CopyOf(list), area);
            request->SetInsertByAdd(FALSE);
            request->SetAim(track, key);
            result = SubmitEditRequest(std::move(request));
        }
        // A song-wide paste may have filed some tracks already.
        if (!notify)
            return result;
    } else if (!result) {
        if (own)
            own->Rollback();
        return FALSE;
    }
    if (notify) {
        SEditHint hint{track ? track->GetId() : KIVHINT_ALL_TRACKS, {}, {area->left, area->right}};
        const int code = EditCode(hint.track, listIds);
        if (oneTrack && song.GetSongEnd() == oldEnd)
            hint.tracks = {hint.track};
        else
            CoverEnds(hint, oldEnd, song.GetSongEnd());
        SendEditHint(*this, code, std::move(hint), oldEnd);
    }
    return result;
}

BOOL CKivDoc::AddEvents(CEventList& list, CTrack* track, int tick, BOOL notify, BOOL withUndo, BOOL force,
                        std::unique_ptr<CStUndoRegister>* reg)
{
    CWaitCursor wait;
    CKivSong& song = *m_pSong;
    const int oldEnd = song.GetSongEnd();
    const std::vector<int> listIds = TrackIdsOf(list);
    const int listFirst = RangeOf(list).from;
    SEditHint hint{track ? track->GetId() : KIVHINT_ALL_TRACKS, {}, RangeOf(list)};
    std::unique_ptr<CStUndoRegister> own;
    if (withUndo && track)
        own = TrackRegister(*this, *track);
    CCollisions collisions;
    BOOL result = FALSE;
    // The tracks a song-wide add has finished before others collided.
    std::vector<int> added;
    const int key = track ? GetTargetKey() : -1;
    try {
        if (track) {
            if (CEventEdit* strategy = FindEventEdit(list)) {
                result = RunAimed(*strategy, key,
                                  [&](CEventEdit& s) { return s.Add(list, track, tick, force); });
                if (result) {
                    Merge(hint.range, RangeOf(list));
                    hint.tracks = {track->GetId()};
                    collisions.Take(*strategy);
                }
            }
        } else {
            result = TRUE;
            hint.tracks = listIds;
            CTrackGroups groups(list);
            for (int id : groups.Ids()) {
                CEventList* group = groups.Find(id);
                CEventEdit* strategy = FindEventEdit(*group);
                if (!strategy)
                    continue;
                const int at = RangeOf(*group).from + tick - listFirst;
                const auto add = [&](CEventEdit& s) { return s.Add(*group, song.FindTrack(id), at, force); };
                if (!RunAimed(*strategy, -1, add)) {
                    result = FALSE;
                    break;
                }
                Merge(hint.range, RangeOf(*group));
                if (!collisions.Take(*strategy)) {
                    groups.RemoveFromSource(id, list);
                    added.push_back(id);
                }
            }
        }
    } catch (const std::exception&) {
        // Whatever the strategies changed so far stays, recorded by the register.
        return result;
    }

    if (!collisions.Empty()) {
        if (own)
            own->Cancel();
        own.reset();
        if (notify && !added.empty()) {
            SEditHint done{KIVHINT_ALL_TRACKS, added, hint.range};
            SendEditHint(*this, EditCode(done.track, added), std::move(done), oldEnd);
        }
        if (IsBusy(BUSY_EDIT_REQUEST)) {
            collisions.Drop();
            return FALSE;
        }
        // Song-wide, the tracks that remain keep their distance to the list's first event.
        const int insertTick = list.empty() ? tick : tick + RangeOf(list).from - listFirst;
        std::unique_ptr<CEditRequest> request = collisions.MakeRequest(*this, TakeGiven(reg));
        request->SetInsert(CopyOf(list), insertTick);
        request->SetAim(track, key);
        return SubmitEditRequest(std::move(request));
    }
    if (!result) {
        if (own)
            own->Rollback();
        return FALSE;
    }
    if (notify)
        SendEditHint(*this, EditCode(hint.track, listIds), std::move(hint), oldEnd);
    return TRUE;
}

BOOL CKivDoc::MoveEventsToTrack(CEventList& list, CTrack* track, int tick, BOOL notify)
{
    CWaitCursor wait;
    CKivSong& song = *m_pSong;
    const int oldEnd = song.GetSongEnd();
    const std::vector<int> listIds = TrackIdsOf(list);
    std::unique_ptr<CStUndoRegister> own;
    SEditHint hint{track ? track->GetId() : KIVHINT_ALL_TRACKS, {}, {}};
    BOOL result = FALSE;
    std::optional<SPushPlan> placement;
    if (track) {
        const CSongLock lock = song.Lock();
        placement = OneEventPlacement(song, list, *track, tick);
        own = PlacementRegister(*this, *track, placement);
        SPushPlan* plan = placement ? &*placement : nullptr;
        if (CEventEdit* strategy = FindEventEdit(list))
            result = RunAimed(*strategy, GetTargetKey(),
                              [&](CEventEdit& s) { return s.MoveTo(list, track, tick, plan); });
        hint.tracks = {track->GetId()};
    } else {
        result = TRUE;
        hint.tracks = listIds;
        CTrackGroups groups(list);
        const int measureStart = CBeatMap::GetGlobal()->SnapDown(RangeOf(list).from, 0);
        for (int id : groups.Ids()) {
            CTrack* target = song.FindTrack(id);
            CEventList* group = groups.Find(id);
            CEventEdit* strategy = target ? FindEventEdit(*group) : nullptr;
            if (!strategy)
                continue;
            const int at = RangeOf(*group).from + tick - measureStart;
            if (!RunAimed(*strategy, -1, [&](CEventEdit& s) { return s.MoveTo(*group, target, at); })) {
                result = FALSE;
                break;
            }
        }
    }
    if (!result) {
        if (own)
            own->Cancel();
        return FALSE;
    }
    SetModifiedFlag(TRUE);
    if (notify) {
        hint.range = RangeOf(list);
        // The events the move pushed back are repainted where they stood and where they went.
        if (placement)
            Merge(hint.range, {placement->firstKey, placement->end - 1});
        SendEditHint(*this, EditCode(hint.track, listIds), std::move(hint), oldEnd);
    }
    return TRUE;
}

bool CKivDoc::InsertShiftFits(CEventList& list, CTrack* track, int from, int to, const CBeatMap& bars)
{
    if (track) {
        const CEventEdit* strategy = FindEventEdit(list);
        return !strategy || strategy->InsertShiftFits(list, track, from, to, bars);
    }
    CTrackGroups groups(list);
    for (int id : groups.Ids()) {
        CTrack* target = m_pSong->FindTrack(id);
        const CEventList* group = groups.Find(id);
        const CEventEdit* strategy = target ? FindEventEdit(*group) : nullptr;
        if (strategy && !strategy->InsertShiftFits(*group, target, from, to, bars))
            return false;
    }
    return true;
}

BOOL CKivDoc::InsertEventsShifting(CEventList& list, CTrack* track, int from, int to, BOOL notify,
                                   std::unique_ptr<CStUndoRegister>* reg)
{
    CWaitCursor wait;
    CKivSong& song = *m_pSong;
    const int oldEnd = song.GetSongEnd();
    const std::vector<int> listIds = TrackIdsOf(list);
    SEditHint hint{track ? track->GetId() : KIVHINT_ALL_TRACKS, {}, RangeOf(list)};
    std::unique_ptr<CStUndoRegister> own;
    CCollisions collisions;
    BOOL result = FALSE;
    const int key = track ? GetTargetKey() : -1;
    if (track) {
        own = TrackRegister(*this, *track);
        if (CEventEdit* strategy = FindEventEdit(list)) {
            STickRange part = hint.range;
            result = RunAimed(*strategy, key,
                              [&](CEventEdit& s) { return s.InsertShift(list, track, from, to, &part); });
            if (result) {
                Merge(hint.range, part);
                hint.tracks = {track->GetId()};
                collisions.Take(*strategy);
            }
        }
    } else {
        result = TRUE;
        hint.tracks = listIds;
        CTrackGroups groups(list);
        for (int id : groups.Ids()) {
            CTrack* target = song.FindTrack(id);
            CEventList* group = groups.Find(id);
            CEventEdit* strategy = target ? FindEventEdit(*group) : nullptr;
            if (!strategy)
                continue;
            STickRange part = hint.range;
            const auto insert = [&](CEventEdit& s) { return s.InsertShift(*group, target, from, to, &part); };
            if (!RunAimed(*strategy, -1, insert)) {
                result = FALSE;
                break;
            }
            Merge(hint.range, part);
            if (!collisions.Take(*strategy))
                groups.RemoveFromSource(id, list);
        }
    }

    if (!collisions.Empty()) {
        // The parts have made room already: the request keeps the track's register, which holds
        // the state before that.
        if (IsBusy(BUSY_EDIT_REQUEST)) {
            collisions.Drop();
            return FALSE;
        }
        std::unique_ptr<CStUndoRegister> taken = own ? std::move(own) : TakeGiven(reg);
        // The list lands with its ticks counted from from.
        const int insertTick = from + (list.empty() ? 0 : RangeOf(list).from);
        std::unique_ptr<CEditRequest> request = collisions.MakeRequest(*this, std::move(taken));
        request->SetInsert(CopyOf(list), insertTick);
        request->SetAim(track, key);
        return SubmitEditRequest(std::move(request));
    }
    if (!result) {
        if (own)
            own->Rollback();
        return FALSE;
    }
    SetModifiedFlag(TRUE);
    if (notify)
        SendEditHint(*this, EditCode(hint.track, listIds), std::move(hint), oldEnd);
    return TRUE;
}

BOOL CKivDoc::EraseEvents(CEventList& list, CTrack* track, BOOL notify, BOOL closeGaps, BOOL deleteFlag,
                          BOOL withUndo, BOOL closeGapsFlag)
{
    CEventEdit* strategy = FindEventEdit(list);
    if (!strategy)
        return FALSE;
    CWaitCursor wait;
    CKivSong& song = *m_pSong;
    const int oldEnd = song.GetSongEnd();
    int hintTrack = track ? track->GetId() : KIVHINT_ALL_TRACKS;
    std::unique_ptr<CStUndoRegister> reg;
    if (withUndo)
        reg = EraseRegister(*this, list, track, closeGaps != FALSE);
    // Taken before the strategy empties the list.
    const std::vector<int> erased = track ? std::vector<int>{track->GetId()} : TrackIdsOf(list);
    const BOOL result = closeGaps ? strategy->DeleteClosingGaps(list, track, closeGapsFlag)
                                  : strategy->Delete(list, track, deleteFlag);
    if (!result) {
        if (reg)
            reg->Cancel();
        return FALSE;
    }
    SetModifiedFlag(TRUE);
    std::vector<int> tracks;
    // A time signature that goes moves every bar line; anything else, only the tracks it was in.
    if (Contains(erased, STI_BEAT))
        song.FitPartsToMeasures(&tracks);
    else
        song.FitTrackPartsToMeasures(erased, &tracks);
    if (notify) {
        const int newEnd = song.GetSongEnd();
        if (newEnd != oldEnd || hintTrack == STI_REPEAT) {
            tracks.clear();
            hintTrack = KIVHINT_ALL_TRACKS;
        }
        tracks.push_back(hintTrack);
        CUpdateHintTickRange hint(std::move(tracks), {0, std::max(oldEnd, newEnd)});
        UpdateViews(nullptr, MakeHint(hintTrack < 0 ? KIVHINT_BARS : KIVHINT_EVENTS, hintTrack), &hint);
    }
    return TRUE;
}

BOOL CKivDoc::EraseEventsInRange(CEventList& list, BOOL perform, BOOL closeGaps)
{
    CWaitCursor wait;
    CKivSong& song = *m_pSong;
    STickRange span = RangeOf(list);
    ++span.to;
    std::vector<int> ids = TrackIdsOf(list);
    const bool repeats = HoldsRepeatMark(list);
    if (repeats)
        closeGaps = FALSE;
    const int oldEnd = song.GetSongEnd();
    if (!perform || !EraseEvents(list, nullptr, FALSE, closeGaps, FALSE, FALSE, TRUE))
        return TRUE;
    const int code = Contains(ids, STI_BEAT) ? KIVHINT_BARS : KIVHINT_EVENTS;
    const int newEnd = song.GetSongEnd();
    std::vector<int> tracks = ids;
    if (newEnd != oldEnd || repeats) {
        song.GetTrackIds(tracks, false);
        span = {0, std::max(oldEnd, newEnd)};
    }
    CUpdateHintTickRange hint(std::move(tracks), span);
    UpdateViews(nullptr, MakeHint(code, KIVHINT_ALL_TRACKS), &hint);
    return TRUE;
}

BOOL CKivDoc::DeleteEvents(CEventList& list, BOOL notify, BOOL closeGaps, BOOL deleteFlag)
{
    CWaitCursor wait;
    CKivSong& song = *m_pSong;
    int code = KIVHINT_EVENTS_DELETED;
    bool repeats = false;
    BOOL any = FALSE;
    CTrackGroups groups(list);
    const std::vector<int> ids = groups.Ids();
    for (int id : ids) {
        bool gaps = closeGaps != FALSE;
        if (id == STI_REPEAT) {
            gaps = false;
            repeats = true;
        }
        if (id == STI_BEAT)
            code = KIVHINT_BARS;
        CTrack* target = song.FindTrack(id);
        CEventList* group = groups.Find(id);
        CEventEdit* strategy = target ? FindEventEdit(*group) : nullptr;
        if (!strategy)
            continue;
        const BOOL done = gaps ? strategy->DeleteClosingGaps(*group, target, FALSE)
                               : strategy->Delete(*group, target, deleteFlag);
        any = any || done;
    }
    if (!any)
        return FALSE;
    SetModifiedFlag(TRUE);
    song.FitPartsToMeasures(nullptr);
    if (notify) {
        std::vector<int> tracks = repeats ? std::vector<int>{KIVHINT_ALL_TRACKS} : ids;
        CUpdateHintTickRange hint(std::move(tracks), {0, song.GetSongEnd()});
        UpdateViews(nullptr, MakeHint(code, KIVHINT_ALL_TRACKS), &hint);
    }
    return TRUE;
}

BOOL CKivDoc::CommitToTrack(CTrack* track, CEventList& list, const STickRange* range, BOOL clearFirst)
{
    auto* midi = dynamic_cast<CMidiTrack*>(track);
    if (!midi)
        return FALSE;
    CKivSong& song = *m_pSong;
    CSongLock lock = song.Lock();
    const int oldEnd = song.GetSongEnd();
    if (range && (clearFirst || !list.empty()))
        song.ClearNotesInRange(midi, range->from, range->to);
    if (!list.empty())
        InsertEventsAtTick(list, midi, RangeOf(list).from, FALSE, FALSE);
    song.UpdateEnd(false);
    return song.GetSongEnd() != oldEnd;
}

void CKivDoc::RetargetToActiveTrack(CEventList& list)
{
    CKivSong& song = *m_pSong;
    const CMidiTrack* active = song.GetActiveTrack();
    if (!active || active->GetKind() == TK_TAB)
        return;
    std::vector<int> ids;
    list.GetTrackIds(ids, true);
    if (ids.empty())
        return;
    const int offset = active->GetId() - ids.front();
    if (offset == 0)
        return;
    for (auto it = list.begin(); it != list.end();) {
        CMusicEvent* event = it->second;
        const int owner = event->GetOwnerId();
        // The conductor and notation lanes have one track each: their events stay on it.
        if (owner == CMusicEvent::NO_OWNER || owner < 0) {
            ++it;
            continue;
        }
        CTrack* target = song.FindTrack(owner + offset);
        auto* midiTarget = dynamic_cast<CMidiTrack*>(target);
        if (!target || (event->GetType() == EET_MIDI && !midiTarget)) {
            it = list.EraseAt(it);
            continue;
        }
        if (event->GetType() == EET_MIDI)
            static_cast<CMidiEvent*>(event)->SetTrack(midiTarget, false);
        else
            event->SetOwnerId(owner + offset);
        ++it;
    }
}

BOOL CKivDoc::SubmitEditRequest(std::unique_ptr<CEditRequest> request)
{
    if (!request)
        return FALSE;
    if (m_bBusy) {
        // One request at a time; this one is dropped with its register.
        if (CEventList* blinking = request->GetDeleteList())
            SetListBlinkState(*blinking, kStateHidden);
        return FALSE;
    }
    m_bBusy = true;
    m_pRequestCursor = std::make_unique<CWaitCursor>();
    if (CEventList* doomed = request->GetDeleteList())
        SetListSelected(*doomed, kDeselect);
    if (CEventList* coming = request->GetInsertList())
        SetListBlinkState(*coming, kStateToInsert);
    m_nBlinkStep = 0;
    // Nothing changes while the events blink, and the players play on meanwhile.
    if (CStUndoRegister* reg = request->GetRegister())
        reg->ReleaseSongLock();
    m_pEditRequest = std::move(request);
    m_frame.StartCallbackTimer(kBlinkPeriodMs, kBlinkSteps, m_pEditRequest.get());
    return TRUE;
}

void CKivDoc::BlinkEditRequest(CEditRequest* request)
{
    if (!request || request != m_pEditRequest.get() || m_bApplying)
        return;
    CEventList* doomed = request->GetDeleteList();
    if (doomed)
        SetListBlinkState(*doomed, m_nBlinkStep % 2 == 0 ? kStateShown : kStateHidden);
    --m_nBlinkStep;
    CUpdateHintEventList hint(doomed);
    UpdateViews(nullptr, MakeHint(KIVHINT_BLINK, 0), &hint);
}

void CKivDoc::ApplyEditRequest(CEditRequest* request)
{
    if (!request) {
        if (!m_pEditRequest)
            EndEditRequest();
        return;
    }
    if (request != m_pEditRequest.get() || m_bApplying)
        return;
    // The request stays the running one until it is done, so that nothing it sets off starts
    // another.
    m_bApplying = true;
    CKivSong& song = *m_pSong;
    std::unique_ptr<CStUndoRegister> reg = request->TakeRegister();
    CEventList* doomed = request->GetDeleteList();
    CEventList* coming = request->GetInsertList();
    const int oldEnd = song.GetSongEnd();
    BOOL result = TRUE;
    STickRange range = request->GetDeleteRange();
    std::vector<int> ids;
    {
        CSongLock lock = song.Lock();
        if (request->DoesDelete() && doomed && !doomed->empty())
            result = DeleteEvents(*doomed, FALSE, FALSE, TRUE);
        if (result) {
            if (coming)
                SetListBlinkState(*coming, kStateHidden);
            if (coming && request->DoesInsert()) {
                ids = TrackIdsOf(*coming);
                // The events themselves, for their span once they are in. The list holds them:
                // a song-wide insertion lets each finished track's events go from the request's
                // list, and the conductor strategies file copies, not the events.
                CEventList inserted;
                for (const auto& entry : *coming)
                    inserted.Insert(entry.second, entry.first);
                CTrack* target = ids.size() == 1 ? song.FindTrack(ids.front()) : nullptr;
                if (request->IsAimed()) {
                    const int aim = request->GetAimTrack();
                    target = aim == CEditRequest::NO_TRACK ? nullptr : song.FindTrack(aim);
                    m_applyTargetKey = request->GetAimKey();
                }
                const STickRange ticks = request->GetInsertRange();
                const STickRange keys = request->GetKeyRange();
                if (request->IsInsertByAdd()) {
                    result = AddEvents(*coming, target, ticks.from, FALSE, FALSE, TRUE);
                } else {
                    const CRect area(ticks.from, keys.from, ticks.to, keys.to);
                    result = PasteEventsAt(*coming, target, &area, FALSE, FALSE);
                }
                m_applyTargetKey.reset();
                if (!inserted.empty())
                    Merge(range, SpanOf(inserted));
            } else if (doomed) {
                ids = TrackIdsOf(*doomed);
                // Events that stayed in the song while the others blinked are drawn again on
                // their own tracks, which need not be the deleted events' tracks.
                if (coming)
                    for (int id : TrackIdsOf(*coming))
                        if (!Contains(ids, id))
                            ids.push_back(id);
            }
        }
    }
    // A deletion or an insertion that fails (the bar limit the deletion's new bars bring) takes
    // back what the command changed, its deletion and any room it made before the blinking.
    if (reg) {
        if (result)
            reg->Commit();
        else
            reg->Rollback();
    }
    if (result) {
        const int newEnd = song.GetSongEnd();
        if (newEnd != oldEnd || newEnd != range.to) {
            range.from = std::min({range.from, oldEnd, newEnd});
            range.to = std::max({range.to, oldEnd, newEnd});
            ids.push_back(KIVHINT_ALL_TRACKS);
        }
        int code = KIVHINT_BARS;
        if (!Contains(ids, STI_BEAT)) {
            code = KIVHINT_EVENTS;
            if ((Contains(ids, STI_REPEAT) || newEnd != oldEnd) && !Contains(ids, KIVHINT_ALL_TRACKS))
                ids.push_back(KIVHINT_ALL_TRACKS);
        }
        UpdateViews(nullptr, MakeHint(KIVHINT_BEFORE_EDIT_REQUEST, 0), nullptr);
        CUpdateHintTickRange hint(std::move(ids), range);
        UpdateViews(nullptr, MakeHint(code, KIVHINT_ALL_TRACKS), &hint);
    }
    m_pEditRequest.reset();
    m_bApplying = false;
    EndEditRequest();
}

void CKivDoc::CancelEditRequest()
{
    if (!m_pEditRequest || m_bApplying)
        return;
    m_frame.StopCallbackTimer();
    if (CEventList* doomed = m_pEditRequest->GetDeleteList())
        SetListBlinkState(*doomed, kStateHidden);
    if (CEventList* coming = m_pEditRequest->GetInsertList())
        SetListBlinkState(*coming, kStateHidden);
    m_pEditRequest.reset();
    EndEditRequest();
}

void CKivDoc::EndEditRequest()
{
    m_pRequestCursor.reset();
    m_bBusy = false;
}
