#pragma once
// The master-volume lane (id -4): its parts hold CVolumeEvent objects.
//
// A copy carries a new counter id, not the special id.
//
// Threads: user-interface thread; the song lock is taken by the operations that change parts.
#include "CMidiTrack.h"

class CSong;
class CVolumeEvent;

class CVolumeTrack : public CMidiTrack {
public:
    CVolumeTrack();
    CVolumeTrack(const CVolumeTrack& other) = default;

    CVolumeTrack* CreateEmpty() const override { return new CVolumeTrack; }
    CVolumeTrack* Clone() const override { return new CVolumeTrack(*this); }
    EEventType GetPartEventType() const override { return EET_VOLUME; }

    // Moves a volume event to the tick and files it (one reference) in the part the song
    // prepares there, bound to this track. False, with the event left to the caller, for any
    // other event and where the song has no part (a negative tick, measure 999 or later).
    bool PutEvent(CSong& song, int tick, CMusicEvent* event);
    // Takes the first event that starts exactly at the tick out of the part holding the tick.
    // Without force nothing at tick 0 is removed (the song's first master volume stays) and the
    // result is false; otherwise true, also when there was nothing to remove. Never creates or
    // grows a part.
    bool RemoveEventAt(int tick, bool force);
    // The first event that starts exactly at the tick in the part holding it, when it is a
    // volume event; else null. Never creates or grows a part.
    CVolumeEvent* FindEventAt(int tick) const;
};
