/*
 * Works out which tracks and ticks an edit touches, tells the views about them and chooses the
 * undo register. Track ids come from the events themselves, so a list may span several tracks.
 * EraseRegister starts from those ids and settles on the whole song, one track or just the listed
 * events. SendEditHint compares the song end with the one its caller read before the edit, and
 * widens the hint when they differ.
 */
#include "EditHelpers.h"

#include "CBeatMap.h"

#include <algorithm>

#include "CEventList.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMusicEvent.h"
#include "CStUndoRegister.h"
#include "CUpdateHint.h"
#include "CHintParam.h"
#include "EventUtils.h"

namespace {

// A crescendo or decrescendo mark takes the other expression events of its span along when it
// is deleted; those are not in the list.
bool HoldsRampMark(const CEventList& list)
{
    return std::any_of(list.begin(), list.end(),
                       [](const auto& entry) { return IsSpannedExpression(entry.second); });
}

}  // namespace

namespace kiv::edit {

int TrackOf(const CMusicEvent* event)
{
    // Only a repeat mark without an owner is sent to the repeat lane; one that has an owner keeps
    // it.
    const int owner = event->GetOwnerId();
    return owner == CMusicEvent::NO_OWNER && event->GetType() == EET_REPEAT ? int(STI_REPEAT) : owner;
}

std::vector<int> TrackIdsOf(const CEventList& list)
{
    std::vector<int> ids;
    for (const auto& entry : list) {
        const int id = TrackOf(entry.second);
        if (id != CMusicEvent::NO_OWNER)
            ids.push_back(id);
    }
    // unique drops only neighbouring duplicates, so the ids must be sorted first.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

bool Contains(const std::vector<int>& ids, int id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool HoldsRepeatMark(const CEventList& list)
{
    return std::any_of(list.begin(), list.end(),
                       [](const auto& entry) { return entry.second->GetType() == EET_REPEAT; });
}

void Merge(STickRange& into, STickRange range)
{
    into.from = std::min(into.from, range.from);
    into.to = std::max(into.to, range.to);
}

STickRange RangeOf(const CEventList& list)
{
    const auto [from, to] = list.GetTickRange();
    return {from, to};
}

STickRange WholeBars(STickRange range)
{
    const CBeatMap& beats = *CBeatMap::GetGlobal();
    int measure = 0, beat = 0, inBeat = 0;
    // Negative ticks count as tick 0, so the bar lookup is never given one.
    beats.TickToMBT(std::max(range.from, 0), measure, beat, inBeat);
    const int from = beats.MeasureToTick(measure, 0, 0);
    beats.TickToMBT(std::max(range.to, 0), measure, beat, inBeat);
    // A range that ends on a bar line takes in the bar starting there: with bars of 1920 ticks,
    // {2000, 3840} becomes {1920, 5760}.
    return {from, beats.MeasureToTick(measure + 1, 0, 0)};
}

STickRange SpanOf(const CEventList& list)
{
    STickRange span{0, 0};
    bool first = true;
    for (const auto& entry : list) {
        const CMusicEvent* event = entry.second;
        // An event of length 0 still covers one tick: at 480 it gives {480, 481}.
        const STickRange own{event->GetTick(), event->GetTick() + std::max(event->GetLength(), 1)};
        // The first event replaces the starting {0, 0}, since merging with that would pull the
        // span down to tick 0. Events at 480 and 960, each 240 long, give {480, 1200}.
        if (first)
            span = own;
        else
            Merge(span, own);
        first = false;
    }
    return span;
}

void CoverEnds(SEditHint& hint, int oldEnd, int newEnd)
{
    hint.track = KIVHINT_ALL_TRACKS;
    hint.tracks = {KIVHINT_ALL_TRACKS};
    // Both ends go in, whether the song grew or shrank: {960, 1200} with the end moving from 7680
    // to 5760 becomes {960, 7680}.
    hint.range.from = std::min({hint.range.from, oldEnd, newEnd});
    hint.range.to = std::max({hint.range.to, oldEnd, newEnd});
}

void SendEditHint(CKivDoc& doc, int code, SEditHint hint, int oldEnd)
{
    const int newEnd = doc.GetSong()->GetSongEnd();
    if (newEnd != oldEnd)
        CoverEnds(hint, oldEnd, newEnd);
    doc.SetModifiedFlag(TRUE);
    CUpdateHintTickRange object(std::move(hint.tracks), hint.range);
    doc.UpdateViews(nullptr, MakeHint(code, hint.track), &object);
}

std::unique_ptr<CStUndoRegister> SongRegister(CKivDoc& doc, int hintCode)
{
    return MakeSongRegister(doc, hintCode);
}

std::unique_ptr<CStUndoRegister> TrackRegister(CKivDoc& doc, CTrack& track)
{
    return MakeTrackRegister(doc, track);
}

std::unique_ptr<CStUndoRegister> EraseRegister(CKivDoc& doc, CEventList& list, CTrack* track, bool closeGaps)
{
    CKivSong& song = *doc.GetSong();
    std::vector<int> ids = TrackIdsOf(list);
    // Without a given track, a list that lies in a single track can still get a narrower register.
    // Events of several tracks, or of none, leave track null and so take the whole song's.
    if (!track && ids.size() == 1)
        track = song.FindTrack(ids.front());
    // The null test comes first because GetId is called on track here and below. The ids are
    // checked too, as the list may hold time signatures while another track was given.
    if (!track || Contains(ids, STI_BEAT) || track->GetId() == STI_BEAT)
        return SongRegister(doc);
    if (track->GetId() < 0 || closeGaps || HoldsRampMark(list))
        return TrackRegister(doc, *track);
    return MakeEventListRegister(doc, *track, list);
}

}  // namespace kiv::edit
