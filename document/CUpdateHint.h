#pragma once
// The hint objects a document update may carry beside its hint value. They live on the sender's
// stack for the duration of the update: a receiver reads them then and keeps nothing. Receivers
// tell them apart by the hint code and by dynamic_cast.
#include <vector>

#include "CObject.h"
#include "STickRange.h"

class CDrumAssignBase;
class CEventList;

class CUpdateHint : public CObject {};

// The tracks whose events changed (it may hold KIVHINT_ALL_TRACKS alone) and the ticks that
// changed, both ends inclusive.
class CUpdateHintTickRange : public CUpdateHint {
public:
    CUpdateHintTickRange(std::vector<int> trackIds, STickRange range)
        : tracks(std::move(trackIds)), range(range)
    {
    }
    CUpdateHintTickRange(int trackId, STickRange range) : tracks{trackId}, range(range) {}

    std::vector<int> tracks;
    STickRange range;
};

// The restore of one MIDI track's changed events (an undo or a redo): besides the ticks every
// view takes again, the keys under which it filed or took out events of that track, every other
// entry of the track standing where and as it stood (a view that keeps a record per event may
// make again only those of these keys).
class CUpdateHintTrackRestore : public CUpdateHintTickRange {
public:
    CUpdateHintTrackRestore(std::vector<int> trackIds, STickRange range, int restoredTrack, STickRange filedKeys)
        : CUpdateHintTickRange(std::move(trackIds), range), track(restoredTrack), filed(filedKeys)
    {
    }

    int track;
    STickRange filed;
};

// A drum-staff assignment the user confirmed (not owned; the receivers copy it): the score
// views take it into the song's assignment and lay out again the drum staves of the tracks.
class CUpdateHintDrumAssign : public CUpdateHintTickRange {
public:
    CUpdateHintDrumAssign(std::vector<int> trackIds, STickRange range, const CDrumAssignBase* drumAssign)
        : CUpdateHintTickRange(std::move(trackIds), range), assign(drumAssign)
    {
    }

    const CDrumAssignBase* assign;
};

// The events concerned (not owned).
class CUpdateHintEventList : public CUpdateHint {
public:
    explicit CUpdateHintEventList(CEventList* list) : events(list) {}

    CEventList* events;
};

// The score rows' shared margins above the first staff and below the last, in pixels (a row's
// height drag sets them).
class CUpdateHintResizeScoreHeight : public CUpdateHint {
public:
    CUpdateHintResizeScoreHeight(int topMargin, int bottomMargin) : top(topMargin), bottom(bottomMargin) {}

    int top;
    int bottom;
};
