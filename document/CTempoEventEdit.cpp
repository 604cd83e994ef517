/*
 * Edits the song's tempo changes by writing to the song-wide tempo map; the listed events only
 * supply ticks, tempos and selection marks. Paste, Add and MoveTo give up unless ResolveTrack
 * finds a tempo track, then write through PutTempo, while Delete checks the track of each event
 * itself and removes by start tick. The edits hold the song lock from before the map changes until
 * the song's end is updated.
 */
#include "CTempoEventEdit.h"

#include <vector>

#include "CBeatMap.h"
#include "CKivSong.h"
#include "CTempoEvent.h"
#include "CTempoMap.h"
#include "CTempoTrack.h"

namespace {
const CTempoEvent* AsTempo(const CMusicEvent* event)
{
    return event && event->GetType() == EET_TEMPO ? static_cast<const CTempoEvent*>(event) : nullptr;
}

// Sets the tempo from the tick on, replacing a change that starts there. A map emptied by the
// removal of the song's first tempo takes the change as its only section.
void PutTempo(int tick, int tempo, bool replace)
{
    if (!replace || GetSongTempoMap().empty())
        SetSongTempo(tick, tempo);
    else
        ReplaceSongTempo(tick, tempo);
}
}  // namespace

CTempoEventEdit::CTempoEventEdit(CKivDoc* document) : CEventEdit(document) {}

CTempoTrack* CTempoEventEdit::ResolveTrack(CTrack* track) const
{
    // A track of another kind, or null, falls back to the song's own tempo track; the result is
    // null when that is missing too.
    if (auto* tempo = dynamic_cast<CTempoTrack*>(track))
        return tempo;
    return dynamic_cast<CTempoTrack*>(GetSong().FindTrack(STI_TEMPO));
}

BOOL CTempoEventEdit::Paste(CEventList& list, CTrack* track, int tick)
{
    CKivSong& song = GetSong();
    CSongLock lock = song.Lock();
    if (!ResolveTrack(track))
        return FALSE;
    list.MoveStartTo(tick);
    for (const auto& entry : list) {
        const CTempoEvent* tempo = AsTempo(entry.second);
        if (!tempo)
            continue;
        const int at = tempo->GetTick();
        if (FindSongTempoEvent(at))
            RemoveSongTempo(at);
        // Tick 0 is set, not replaced; later ticks are replaced unless the removal above left the
        // map empty.
        PutTempo(at, tempo->GetTempo(), at != 0);
    }
    song.UpdateEnd(false);
    return TRUE;
}

BOOL CTempoEventEdit::Delete(CEventList& list, CTrack* track, BOOL flag)
{
    CKivSong& song = GetSong();
    CSongLock lock = song.Lock();
    // The starts are read first: a removal hands the removed section to the map's next event,
    // which may be one of the listed ones.
    std::vector<int> starts;
    for (const auto& entry : list) {
        const CTempoEvent* tempo = AsTempo(entry.second);
        if (!tempo)
            continue;
        // A given track stands for the whole list; with null, each event's owner decides, and
        // events whose owner is no tempo track are skipped.
        CTrack* owner = track ? track : song.FindTrack(tempo->GetOwnerId());
        if (dynamic_cast<CTempoTrack*>(owner))
            starts.push_back(tempo->GetTick());
    }
    bool removed = false;
    for (int start : starts) {
        // The plain removal is tried first; only when it fails at tick 0, and flag is set, is the
        // map's first section taken out.
        if (RemoveSongTempo(start))
            removed = true;
        else if (flag && start == 0 && GetSongTempoMap().RemoveFirst())
            removed = true;
    }
    if (removed)
        song.UpdateEnd(false);
    return removed;
}

BOOL CTempoEventEdit::Add(CEventList& list, CTrack* track, int tick, BOOL force)
{
    CKivSong& song = GetSong();
    CSongLock lock = song.Lock();
    if (!ResolveTrack(track))
        return FALSE;
    // A collision without force still returns TRUE, with the list unmoved and the map unchanged.
    if (!force && FindCollisions(list, tick))
        return TRUE;
    list.MoveStartTo(tick);
    for (const auto& entry : list) {
        const CTempoEvent* tempo = AsTempo(entry.second);
        if (!tempo)
            continue;
        const bool selected = tempo->IsSelected();
        const int at = tempo->GetTick();
        PutTempo(at, tempo->GetTempo(), !force);
        // The selection goes to the event the map now holds at the tick, not to the listed one.
        if (CTempoEvent* put = FindSongTempoEvent(at))
            put->SetSelected(selected);
    }
    song.UpdateEnd(false);
    return TRUE;
}

BOOL CTempoEventEdit::MoveTo(CEventList& list, CTrack* track, int tick, SPushPlan* /*plan*/)
{
    if (list.empty())
        return FALSE;
    CKivSong& song = GetSong();
    CSongLock lock = song.Lock();
    if (!ResolveTrack(track))
        return FALSE;
    for (const auto& entry : list) {
        // Every listed tempo is written to the same tick, without keeping distances, so the last
        // one listed stands.
        if (const CTempoEvent* tempo = AsTempo(entry.second))
            PutTempo(tick, tempo->GetTempo(), true);
    }
    song.UpdateEnd(false);
    return TRUE;
}

void CTempoEventEdit::CollectCollisions(const CEventList& events, int tick, CEventList& out,
                                        STickRange* range)
{
    if (events.empty())
        return;
    const CBeatMap* map = CBeatMap::GetGlobal();
    const int first = events.GetTickRange().first;
    for (const auto& entry : events) {
        if (!AsTempo(entry.second))
            continue;
        // Distances from the list's start are kept: events at 480 and 960 tested at 1920 look at
        // 1920 and 2400.
        const int target = entry.second->GetTick() - first + tick;
        CTempoEvent* hit = FindSongTempoEvent(target);
        if (!hit || out.FindBySerial(hit->GetSerial()) != out.end())
            continue;
        // Read before the insert, since afterwards the list is never empty and Widen could not
        // tell the first hit.
        const bool empty = out.empty();
        out.Insert(hit, target);
        // The redraw after the request covers the bar of each change.
        Widen(range, empty, map->SnapDown(target, 0), map->SnapUp(target + 1, 0) - 1);
    }
}
