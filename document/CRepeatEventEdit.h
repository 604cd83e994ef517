#pragma once
// The edit strategy of repeat marks: the song's repeat-mark lane (id -8), whatever track it is
// given. Marks sit on bar lines: a mark that closes a passage on the last tick of its bar, the
// others on the first. Repeat marks never collide; a pasted mark replaces the one at its tick.
// Lists that would pass bar 999 are refused with message 408.
#include "CEventEdit.h"

class CRepeatEvent;
class CRepeatTrack;

class CRepeatEventEdit : public CEventEdit {
public:
    explicit CRepeatEventEdit(CKivDoc* document);

    BOOL Paste(CEventList& list, CTrack* track, int tick) override;
    // Takes the listed marks out of the lane (each by itself, else the mark of its serial at its
    // tick); the given list is emptied. TRUE.
    BOOL Delete(CEventList& list, CTrack* track, BOOL flag) override;
    // As Paste, but nothing is replaced: two marks may share a tick. Force is not read.
    BOOL Add(CEventList& list, CTrack* track, int tick, BOOL force) override;
    BOOL MoveTo(CEventList& list, CTrack* track, int tick, SPushPlan* plan = nullptr) override;

    // The mark moves to the first or last tick of its bar, by its type (CRepeatTrack).
    static void SnapToMeasure(CRepeatEvent& mark);

private:
    // The list moved to the tick, each mark snapped and filed in the lane.
    BOOL PutMarks(CEventList& list, int tick, bool replace);
};
