// CKivDoc: the expression editor's edits, values drawn over a stretch of one MIDI track: its
// controller, pitch-bend or bend-range events replaced, or its notes' velocities changed, each
// as one undo step of the track.
#include <algorithm>
#include <utility>
#include <vector>

#include "CEventList.h"
#include "CHintParam.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CStUndoRegister.h"
#include "CUpdateHint.h"
#include "EKivHint.h"

namespace {

// From the first event's tick to the last tick the last event covers (a length of 0 covers its
// tick).
STickRange SpanOf(const CEventList& list)
{
    STickRange span{list.begin()->first, list.begin()->first};
    for (const auto& [tick, event] : list)
        span.to = std::max(span.to, tick + std::max(event->GetLength(), 1) - 1);
    return span;
}

}  // namespace

BOOL CKivDoc::ReplaceTrackEvents(CMidiTrack& track, CEventList& removed, CEventList& added, STickRange range,
                                 CView* sender)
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
    {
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
