#pragma once
// The key-signature lane (id -2): a track over g_keySigMap. The song stores that map itself,
// not this track.
//
// Inserting or deleting measures leaves the key signatures at their ticks, unlike tempo changes
// and time signatures: the lane is not in the document song's full track list, which those edits
// walk. Kept on purpose, so that songs edited here read as they always did.
//
// A copy carries a new counter id, not the special id.
#include "CMidiTrack.h"

class CKeySigEvent;
class CKeySigMap;
class CScale;

class CKeySigTrack : public CMidiTrack {
public:
    CKeySigTrack();
    CKeySigTrack(const CKeySigTrack& other) = default;

    CKeySigTrack* CreateEmpty() const override { return new CKeySigTrack; }
    CKeySigTrack* Clone() const override { return new CKeySigTrack(*this); }

    // The change that starts exactly at the tick, or null.
    static CKeySigEvent* FindEventAt(int tick);
    // The change in force at the tick, or null past the last section.
    static CKeySigEvent* GetEventAt(int tick);
    // Copies the event's key and mode into the scale; nothing for a null event.
    static void ToScale(const CKeySigEvent* event, CScale& scale);
};

// The song's key-signature map, g_keySigMap.
CKeySigMap& GetKeySigMap();
