#pragma once
// The edit strategy of time signatures: the program's beat map through the time-signature lane
// (id -3). Signatures are anchored to bars, and the song must still fit in 999 bars after a
// change: a paste, add or move is tried whole on a copy of the map first and refused (message
// 408, nothing changed) when a part would end past bar 999. Afterwards every part is fitted to
// the new bars and the repeat marks go back onto their bar lines. Lists move without the bar
// check.
#include "CEventEdit.h"

class CBeatTrack;

class CBeatEventEdit : public CEventEdit {
public:
    explicit CBeatEventEdit(CKivDoc* document);

    // A signature already starting at a pasted one's tick is replaced.
    BOOL Paste(CEventList& list, CTrack* track, int tick) override;
    // Removes the signatures that start at the events' ticks (their bars take the signature
    // before them); the song's first signature never goes, but with the flag counts as removed.
    // The given list is emptied. TRUE when anything changed.
    BOOL Delete(CEventList& list, CTrack* track, BOOL flag) override;
    // Without force, a signature already starting at a target tick is a collision; with force it
    // is changed in place.
    BOOL Add(CEventList& list, CTrack* track, int tick, BOOL force) override;
    BOOL MoveTo(CEventList& list, CTrack* track, int tick, SPushPlan* plan = nullptr) override;
    // The signatures starting at the target ticks; the range covers them and the listed events
    // where they are now.
    void CollectCollisions(const CEventList& events, int tick, CEventList& out,
                           STickRange* range) override;

private:
    // The given track when it is the time-signature lane, else the song's; null when none.
    CBeatTrack* ResolveTrack(CTrack* track) const;
    // The list's signatures, moved to the tick, into the map as one change; then the bars.
    BOOL PutSignatures(CEventList& list, int tick, int how);
};
