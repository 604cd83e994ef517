#pragma once
// The edit strategy of master-volume events: the song's master-volume lane (id -4), which keeps
// one volume event per tick in its parts. A pasted event replaces the one at its tick; an added
// one that lands on another is a collision. Lists that would pass bar 999 are refused with
// message 408.
#include "CEventEdit.h"

class CVolumeTrack;

class CVolumeEventEdit : public CEventEdit {
public:
    explicit CVolumeEventEdit(CKivDoc* document);

    // The event at each pasted one's tick goes first, the song's first one (tick 0) included:
    // the pasted one takes its place.
    BOOL Paste(CEventList& list, CTrack* track, int tick) override;
    // Removes the event at each listed tick; the one at tick 0 only with the flag. TRUE when one
    // was removed.
    BOOL Delete(CEventList& list, CTrack* track, BOOL flag) override;
    // Always looks for collisions first (force is not read).
    BOOL Add(CEventList& list, CTrack* track, int tick, BOOL force) override;
    // The events go into the lane's part at their ticks as one group (CSong::PlaceEventGroup).
    BOOL MoveTo(CEventList& list, CTrack* track, int tick, SPushPlan* plan = nullptr) override;
    // The lane's events at the target ticks (other than the event itself); the range covers them
    // and the listed events where they are now.
    void CollectCollisions(const CEventList& events, int tick, CEventList& out,
                           STickRange* range) override;

private:
    // The given track when it is a master-volume lane, else the song's; null when none.
    CVolumeTrack* ResolveTrack(CTrack* track) const;
    // ResolveTrack, and the list moved to the tick within the bar limit (message 408 when not);
    // null when either fails.
    CVolumeTrack* LaneWithinBarLimit(CEventList& list, CTrack* track, int tick);
};
