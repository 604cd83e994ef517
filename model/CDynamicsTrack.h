#pragma once
// The dynamics lane (id -9) of the score. It keeps the kind of an ordinary MIDI track; only its
// id tells it apart.
//
// Inserting or deleting measures leaves its events at their ticks: the lane is not in the
// document song's full track list, which those edits walk. Kept on purpose, so that songs edited
// here read as they always did.
//
// A copy carries a new counter id, not the special id.
#include "CMidiTrack.h"

class CDynamicsTrack : public CMidiTrack {
public:
    CDynamicsTrack();
    CDynamicsTrack(const CDynamicsTrack& other) = default;

    CDynamicsTrack* CreateEmpty() const override { return new CDynamicsTrack; }
    CDynamicsTrack* Clone() const override { return new CDynamicsTrack(*this); }
};
