#pragma once
// The edit strategy of tempo changes: the song's tempo map (g_tempoMap) through the tempo lane
// (id -1). The map holds one change per tick, so a pasted or added change replaces the one at its
// tick; a change at tick 0 sets the song's first tempo. Tempo lists move without the bar check.
#include "CEventEdit.h"

class CTempoTrack;

class CTempoEventEdit : public CEventEdit {
public:
    explicit CTempoEventEdit(CKivDoc* document);

    BOOL Paste(CEventList& list, CTrack* track, int tick) override;
    // Removes the changes that start at the events' ticks; the song's first tempo (tick 0) goes
    // only with the flag. TRUE when one was removed.
    BOOL Delete(CEventList& list, CTrack* track, BOOL flag) override;
    // Without force, a change already at a target tick is a collision. The added changes keep
    // their selection.
    BOOL Add(CEventList& list, CTrack* track, int tick, BOOL force) override;
    // Every change of the list goes to the tick itself, one after the other: the last one's tempo
    // stays. FALSE for an empty list.
    BOOL MoveTo(CEventList& list, CTrack* track, int tick, SPushPlan* plan = nullptr) override;
    // The map's changes at the target ticks; the range covers their bars.
    void CollectCollisions(const CEventList& events, int tick, CEventList& out,
                           STickRange* range) override;

private:
    // The given track when it is the tempo lane, else the song's; null when there is none.
    CTempoTrack* ResolveTrack(CTrack* track) const;
};
