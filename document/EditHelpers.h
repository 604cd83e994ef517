#pragma once
// What the document's edit primitives and its Edit commands share: the tracks of an event list,
// its ticks, the hint an edit sends, and the undo registers they open. Internal to document/.
#include <memory>
#include <vector>

#include "EKivHint.h"
#include "STickRange.h"

class CEventList;
class CKivDoc;
class CMusicEvent;
class CStUndoRegister;
class CTrack;

namespace kiv::edit {

// The track an event belongs to: its owner, or for a repeat mark, which carries none, the
// repeat-mark lane; CMusicEvent::NO_OWNER for none.
int TrackOf(const CMusicEvent* event);
// The distinct tracks of the list's events, ascending.
std::vector<int> TrackIdsOf(const CEventList& list);
bool Contains(const std::vector<int>& ids, int id);
bool HoldsRepeatMark(const CEventList& list);

void Merge(STickRange& into, STickRange range);
// CEventList::GetTickRange: from the first event's tick to the end of the event that starts last.
STickRange RangeOf(const CEventList& list);
// From the earliest tick to the end of the event that ends last (length at least 1), whatever
// the order of the list's entries; {0, 0} for an empty list.
STickRange SpanOf(const CEventList& list);

// The bars of a tick range whole: from the start of the bar of its first tick to the start of the
// bar after its last.
STickRange WholeBars(STickRange range);

// What an edit tells the views: the high word's track, the tracks and the ticks that changed.
struct SEditHint {
    int track;
    std::vector<int> tracks;
    STickRange range;
};
// Every track, over both song ends.
void CoverEnds(SEditHint& hint, int oldEnd, int newEnd);
// Marks the document modified and tells the views; when the song end moved since oldEnd, every
// track over both ends.
void SendEditHint(CKivDoc& doc, int code, SEditHint hint, int oldEnd);

// The whole song's register (1, 2, hintCode) and one track's (1, 7, 11).
std::unique_ptr<CStUndoRegister> SongRegister(CKivDoc& doc, int hintCode = KIVHINT_EVENTS);
std::unique_ptr<CStUndoRegister> TrackRegister(CKivDoc& doc, CTrack& track);
// The register that restores what an erase of the list (from the track, or from the tracks of
// its events) takes away. The event-list snapshot restores only the listed events, so it serves
// an ordinary track only when nothing else moves or goes with them (gaps closing, the ramp of a
// crescendo mark); time signatures move every bar line and so every part.
std::unique_ptr<CStUndoRegister> EraseRegister(CKivDoc& doc, CEventList& list, CTrack* track, bool closeGaps);

}  // namespace kiv::edit
