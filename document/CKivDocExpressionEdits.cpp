// CKivDoc: the expression editor's edits, values drawn over a stretch of one MIDI track: its
// controller, pitch-bend or bend-range events replaced, or its notes' velocities changed, each
// as one undo step of the track.
#include <algorithm>
#include <limits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "CBeatMap.h"
#include "CEventList.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiEventEdit.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CStUndoRegister.h"
#include "CUpdateHint.h"
#include "EKivHint.h"
#include "EventUtils.h"
#include "MusicUtils.h"

namespace {

bool IsNoteOrRestKind(const CMidiEvent& event)
{
    return event.GetKind() == MEK_NOTE || event.GetKind() == MEK_REST;
}

// From the first event's tick to the last tick the last event covers (a length of 0 covers its
// tick).
STickRange SpanOf(const CEventList& list)
{
    STickRange span{list.begin()->first, list.begin()->first};
    for (const auto& [tick, event] : list)
        span.to = std::max(span.to, tick + std::max(event->GetLength(), 1) - 1);
    return span;
}

// The ticks the events of a replacement are filed under, the stretch's own included.
STickRange ReplacedKeys(const CEventList& removed, const CEventList& added, STickRange range)
{
    for (const CEventList* list : {&removed, &added}) {
        if (!list->empty())
            range = {std::min(range.from, list->begin()->first), std::max(range.to, list->rbegin()->first)};
    }
    return range;
}

// The part in which the events of a replacement can be taken out and filed in one walk over
// their keys, with the same result as the event strategy's erase and add: the one part over the
// keys (so that it is the part at each of their ticks), reaching past the bar the added events
// end in, as the song does (so that no part or song end moves); the added events new to the song
// (none collides with an event of the song before it is filed: the strategy would blink it), none
// a note or a lyric; no removed event a note (ties) or an expression ramp (whose companions lie
// outside the keys); and no event left there that an added one would replace. Null otherwise.
CPart* SolePartFor(const CMidiTrack& track, const CEventList& removed, const CEventList& added, STickRange keys,
                   const std::unordered_set<const CMusicEvent*>& going, int songEnd)
{
    const int first = added.empty() ? keys.from : added.begin()->first;
    CPart* part = track.GetPartAt(first);
    if (!part || part->GetTick() > keys.from)
        return nullptr;
    int lastCovered = keys.to;
    for (const auto& [tick, event] : added) {
        const auto* midi = dynamic_cast<const CMidiEvent*>(event);
        if (!midi || midi->GetOwnerId() != CMusicEvent::NO_OWNER || IsNoteOrRestKind(*midi) ||
            IsLyricEvent(midi) || tick != midi->GetTick())
            return nullptr;
        lastCovered = std::max(lastCovered, tick + std::max(midi->GetLength(), 1) - 1);
    }
    const int barEnd = CBeatMap::GetGlobal()->SnapUp(lastCovered + 1, 0);
    if (part->GetTick() + part->GetLength() < barEnd || songEnd < barEnd)
        return nullptr;
    for (const auto& [start, other] : track.GetParts()) {
        if (other.get() != part && start <= keys.to && keys.from < start + other->GetLength())
            return nullptr;
    }
    for (const auto& [tick, event] : removed) {
        const auto* midi = dynamic_cast<const CMidiEvent*>(event);
        // Each is looked for under its own tick, in the part at that tick.
        if (tick != event->GetTick() || (midi && (IsNoteOrRestKind(*midi) || IsSpannedExpression(midi))))
            return nullptr;
    }
    // Merged by tick: each added event against the events that stay at its tick.
    const CEventList& events = part->GetEvents();
    auto it = events.lower_bound(keys.from);
    for (const auto& [tick, event] : added) {
        while (it != events.end() && it->first < tick)
            ++it;
        for (auto at = it; at != events.end() && at->first == tick; ++at) {
            if (!going.count(at->second) && !IsLyricEvent(at->second) && CMidiEventEdit::IsCollision(at->second, event))
                return nullptr;
        }
    }
    return part;
}

// Takes the removed events out of the part and files the added ones, in one walk over the keys;
// each added event goes after the events already at its tick, as the strategy's add files it.
void ReplaceInPart(CMidiTrack& track, CPart& part, CEventList& added, STickRange keys,
                   const std::unordered_set<const CMusicEvent*>& going)
{
    CEventList& events = part.GetEvents();
    auto it = events.lower_bound(keys.from);
    const auto passUpTo = [&](int last) {
        while (it != events.end() && it->first <= last)
            it = going.count(it->second) ? events.EraseAt(it) : std::next(it);
    };
    for (const auto& [tick, event] : added) {
        passUpTo(tick);
        static_cast<CMidiEvent*>(event)->SetTrack(&track, true);
        events.InsertBefore(it, event, tick);
    }
    passUpTo(keys.to);
}

}  // namespace

BOOL CKivDoc::ReplaceTrackEvents(CMidiTrack& track, CEventList& removed, CEventList& added, STickRange range,
                                 CView* sender, STickRange* changed)
{
    if (removed.empty() && added.empty())
        return FALSE;
    STickRange hintRange = range;
    if (!added.empty()) {
        const STickRange span = SpanOf(added);
        // Refused whole before anything goes: no undo step may lose the events it removed.
        if (!CheckBarLimit(span.from, span.to - span.from + 1))
            return FALSE;
        hintRange = {std::min(hintRange.from, span.from), std::max(hintRange.to, span.to)};
    }
    CKivSong& song = *m_pSong;
    const int oldEnd = song.GetSongEnd();
    const STickRange keys = ReplacedKeys(removed, added, range);
    std::unordered_set<const CMusicEvent*> going;
    going.reserve(removed.size());
    for (const auto& entry : removed)
        going.insert(entry.second);
    if (CPart* part = SolePartFor(track, removed, added, keys, going, oldEnd)) {
        // A stretch of a long track: the step holds the stretch's events, not the track.
        const auto reg = MakeTrackRangeRegister(*this, track, keys);
        ReplaceInPart(track, *part, added, keys, going);
        if (!removed.empty())
            song.UpdateEnd(true);
        if (changed)
            *changed = keys;
    } else {
        if (changed)
            *changed = {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
        std::unique_ptr<CStUndoRegister> reg = MakeTrackRegister(*this, track);
        bool changed = !removed.empty() && EraseEvents(removed, &track, FALSE, FALSE, TRUE, FALSE, FALSE);
        if (!added.empty()) {
            changed = AddEvents(added, &track, added.begin()->first, FALSE, FALSE, TRUE, &reg) || changed;
            // Events of the same kind that blink first: the request records the step and tells.
            if (!reg)
                return TRUE;
        }
        if (!changed) {
            reg->Cancel();
            return FALSE;
        }
    }
    std::vector<int> tracks{track.GetId()};
    const int newEnd = song.GetSongEnd();
    if (newEnd != oldEnd) {
        song.GetTrackIds(tracks, false);
        hintRange.from = std::min({hintRange.from, oldEnd, newEnd});
        hintRange.to = std::max({hintRange.to, oldEnd, newEnd});
    }
    CUpdateHintTickRange hint(std::move(tracks), hintRange);
    UpdateViews(sender, MakeHint(KIVHINT_EVENTS, track.GetId()), &hint);
    return TRUE;
}

BOOL CKivDoc::SetNoteVelocities(CMidiTrack& track, const std::vector<std::pair<CMidiEvent*, int>>& velocities)
{
    std::vector<std::pair<CMidiEvent*, int>> changes;
    STickRange range{0, -1};
    for (const auto& [note, velocity] : velocities) {
        const int value = std::clamp(velocity, 1, 127);
        if (!note || note->GetKind() != MEK_NOTE || note->GetB() == value)
            continue;
        changes.emplace_back(note, value);
        const STickRange covered{note->GetTick(), note->GetTick() + std::max(note->GetLength(), 1) - 1};
        range = range.to < range.from ? covered : STickRange{std::min(range.from, covered.from), std::max(range.to, covered.to)};
    }
    if (changes.empty())
        return FALSE;
    {
        const auto reg = MakeTrackRegister(*this, track);
        for (const auto& [note, value] : changes)
            note->SetB(value);
    }
    CUpdateHintTickRange hint(track.GetId(), range);
    UpdateViews(nullptr, MakeHint(KIVHINT_EVENTS, track.GetId()), &hint);
    return TRUE;
}
