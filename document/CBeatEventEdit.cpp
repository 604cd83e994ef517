/*
 * Turns edits on a list of beat events into changes of the song's time signatures. Paste, Add and
 * MoveTo share PutSignatures and differ in the mode they hand it, while Delete removes signatures
 * one at a time through CBeatTrack. Each of these four takes the song lock first and gives FALSE
 * when no time-signature lane is found. After a change the repeat marks are snapped first and the
 * song's end updated last.
 */
#include "CBeatEventEdit.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "CBeatEvent.h"
#include "CBeatTrack.h"
#include "CKivSong.h"
#include "CPart.h"

namespace {
const CBeatEvent* AsBeat(const CMusicEvent* event)
{
    return event && event->GetType() == EET_BEAT ? static_cast<const CBeatEvent*>(event) : nullptr;
}
}  // namespace

CBeatEventEdit::CBeatEventEdit(CKivDoc* document) : CEventEdit(document) {}

// A null track fails the cast and so falls through to the song's own lane. The callers here only
// test the result for null; the edits themselves go through the song or CBeatTrack's static
// functions.
CBeatTrack* CBeatEventEdit::ResolveTrack(CTrack* track) const
{
    if (auto* beat = dynamic_cast<CBeatTrack*>(track))
        return beat;
    return dynamic_cast<CBeatTrack*>(GetSong().FindTrack(STI_BEAT));
}

BOOL CBeatEventEdit::PutSignatures(CEventList& list, int tick, int how)
{
    CKivSong& song = GetSong();
    // Must come before the loop, which reads each event's tick after the move. Nothing here moves
    // the list back when the change is refused.
    list.MoveStartTo(tick);
    std::vector<STimeSignatureEdit> edits;
    for (const auto& entry : list) {
        if (const CBeatEvent* beat = AsBeat(entry.second))
            edits.push_back({ETimeSignatureEdit(how), beat->GetTick(), beat});
    }
    if (!song.EditTimeSignatures(edits)) {
        ShowBarLimitMessage();
        return FALSE;
    }
    song.SnapRepeatMarks();
    song.UpdateEnd(false);
    return TRUE;
}

BOOL CBeatEventEdit::Paste(CEventList& list, CTrack* track, int tick)
{
    CSongLock lock = GetSong().Lock();
    if (!ResolveTrack(track))
        return FALSE;
    return PutSignatures(list, tick, TSE_REPLACE);
}

BOOL CBeatEventEdit::Delete(CEventList& list, CTrack* track, BOOL flag)
{
    CKivSong& song = GetSong();
    CSongLock lock = song.Lock();
    if (!ResolveTrack(track))
        return FALSE;
    // Latest first: a removal moves the later signatures (they keep their bars, not their ticks),
    // never the earlier ones.
    std::vector<int> starts;
    for (const auto& entry : list) {
        if (const CBeatEvent* beat = AsBeat(entry.second))
            starts.push_back(beat->GetTick());
    }
    std::sort(starts.begin(), starts.end(), std::greater<int>());
    bool changed = false;
    for (int start : starts) {
        // RemoveBeat stands left of the || so that it runs for every start; the other way round,
        // the first success would skip the remaining removals.
        if (start > 0)
            changed = CBeatTrack::RemoveBeat(start, flag != FALSE, false) || changed;
        else if (flag)
            changed = true;
    }
    if (changed) {
        song.SnapRepeatMarks();
        song.UpdateEnd(false);
    }
    // The ticks were copied into starts, so the list is no longer needed; it is emptied even when
    // nothing changed, but not when no lane was found.
    list.RemoveAll();
    return changed;
}

BOOL CBeatEventEdit::Add(CEventList& list, CTrack* track, int tick, BOOL force)
{
    CSongLock lock = GetSong().Lock();
    if (!ResolveTrack(track))
        return FALSE;
    // TRUE here does not mean that the signatures were added: the collisions are in the buffer and
    // the map is untouched. FindCollisions locks the song again, so this relies on the lock
    // nesting.
    if (!force && FindCollisions(list, tick))
        return TRUE;
    return PutSignatures(list, tick, force ? TSE_CHANGE_OR_INSERT : TSE_INSERT);
}

BOOL CBeatEventEdit::MoveTo(CEventList& list, CTrack* track, int tick, SPushPlan* /*plan*/)
{
    CSongLock lock = GetSong().Lock();
    if (!ResolveTrack(track))
        return FALSE;
    return PutSignatures(list, tick, TSE_INSERT);
}

void CBeatEventEdit::CollectCollisions(const CEventList& events, int tick, CEventList& out,
                                       STickRange* range)
{
    if (events.empty() || !ResolveTrack(nullptr))
        return;
    const int first = events.GetTickRange().first;
    bool empty = out.empty();
    for (const auto& entry : events) {
        const CBeatEvent* beat = AsBeat(entry.second);
        if (!beat)
            continue;
        const std::pair<int, int> span = beat->GetTickRange();
        Widen(range, empty, span.first, span.second);
        empty = false;
        // Keeps the event's distance from the first one: with first 3840 and tick 7680, an event
        // at 5760 aims at 9600.
        const int target = beat->GetTick() + tick - first;
        CBeatEvent* hit = CBeatTrack::GetBeatEventAt(target);
        // A signature already collected is neither listed twice nor widens the range again.
        if (hit && out.FindBySerial(hit->GetSerial()) == out.end()) {
            out.Insert(hit, target);
            Widen(range, false, target, target);
        }
    }
}
