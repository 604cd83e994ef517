#pragma once
// The dynamics lane (id -9) of the score. It keeps the kind of an ordinary MIDI track; only its
// id tells it apart.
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
