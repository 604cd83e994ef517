/*
 * Pastes, deletes, adds and moves volume events on a master-volume lane. Each of these four edits
 * takes the song lock before it resolves the lane, and returns FALSE when there is none. All but
 * Delete shift the list to the target tick before they file it, so the ticks read from the events
 * afterwards are already the new ones. CollectCollisions instead works from the unshifted list
 * and, being given no track, looks only in the song's own lane.
 */
#include "CVolumeEventEdit.h"

#include "CKivSong.h"
#include "CVolumeEvent.h"
#include "CVolumeTrack.h"

namespace {
bool IsVolume(const CMusicEvent* event)
{
    return event && event->GetType() == EET_VOLUME;
}
}  // namespace

CVolumeEventEdit::CVolumeEventEdit(CKivDoc* document) : CEventEdit(document) {}

CVolumeTrack* CVolumeEventEdit::ResolveTrack(CTrack* track) const
{
    // A null track fails the cast as well, and so falls through to the song's lane.
    if (auto* volume = dynamic_cast<CVolumeTrack*>(track))
        return volume;
    return GetSong().GetVolumeTrack();
}

CVolumeTrack* CVolumeEventEdit::LaneWithinBarLimit(CEventList& list, CTrack* track, int tick)
{
    CVolumeTrack* lane = ResolveTrack(track);
    return lane && MoveWithinBarLimit(list, tick) ? lane : nullptr;
}

BOOL CVolumeEventEdit::Paste(CEventList& list, CTrack* track, int tick)
{
    CKivSong& song = GetSong();
    CSongLock lock = song.Lock();
    CVolumeTrack* lane = LaneWithinBarLimit(list, track, tick);
    if (!lane)
        return FALSE;
    for (const auto& entry : list) {
        if (!IsVolume(entry.second))
            continue;
        const int at = entry.second->GetTick();
        // The lane keeps one event per tick, so the tick is cleared before the new event goes in.
        // The result is not read: a tick that was free is no failure.
        lane->RemoveEventAt(at, true);
        lane->PutEvent(song, at, entry.second);
    }
    return TRUE;
}

BOOL CVolumeEventEdit::Delete(CEventList& list, CTrack* track, BOOL flag)
{
    CSongLock lock = GetSong().Lock();
    CVolumeTrack* lane = ResolveTrack(track);
    if (!lane)
        return FALSE;
    bool removed = false;
    for (const auto& entry : list) {
        if (IsVolume(entry.second) && lane->RemoveEventAt(entry.second->GetTick(), flag != FALSE))
            removed = true;
    }
    return removed;
}

BOOL CVolumeEventEdit::Add(CEventList& list, CTrack* track, int tick, BOOL /*force*/)
{
    CKivSong& song = GetSong();
    CSongLock lock = song.Lock();
    CVolumeTrack* lane = ResolveTrack(track);
    if (!lane)
        return FALSE;
    // A collision returns TRUE with nothing filed, and before the list is shifted, so its events
    // keep their ticks.
    if (FindCollisions(list, tick))
        return TRUE;
    if (!MoveWithinBarLimit(list, tick))
        return FALSE;
    for (const auto& entry : list) {
        if (IsVolume(entry.second))
            lane->PutEvent(song, entry.second->GetTick(), entry.second);
    }
    return TRUE;
}

BOOL CVolumeEventEdit::MoveTo(CEventList& list, CTrack* track, int tick, SPushPlan* plan)
{
    CKivSong& song = GetSong();
    CSongLock lock = song.Lock();
    CVolumeTrack* lane = LaneWithinBarLimit(list, track, tick);
    if (!lane)
        return FALSE;
    // The list has already been shifted when this fails, so a FALSE here does not mean that its
    // ticks are unchanged.
    if (!song.PlaceEventGroup(list, lane, tick, plan)) {
        ShowBarLimitBox();
        return FALSE;
    }
    return TRUE;
}

void CVolumeEventEdit::CollectCollisions(const CEventList& events, int tick, CEventList& out,
                                         STickRange* range)
{
    const CVolumeTrack* lane = GetSong().GetVolumeTrack();
    if (events.empty() || !lane)
        return;
    const int first = events.GetTickRange().first;
    // When out already holds events, the range is widened from what it covers instead of being
    // started anew.
    bool empty = out.empty();
    for (const auto& entry : events) {
        if (!IsVolume(entry.second))
            continue;
        const std::pair<int, int> span = entry.second->GetTickRange();
        Widen(range, empty, span.first, span.second);
        empty = false;
        // The list keeps its spacing: events at 480 and 960 sent to tick 1920 are looked up at
        // 1920 and 2400.
        CVolumeEvent* hit = lane->FindEventAt(entry.second->GetTick() + tick - first);
        // An event that would land where it already stands is no collision, and the serial check
        // keeps an event from entering out twice.
        if (hit && hit != entry.second && out.FindBySerial(hit->GetSerial()) == out.end()) {
            out.Insert(hit, hit->GetTick());
            Widen(range, false, hit->GetTick(), hit->GetTick());
        }
    }
}
