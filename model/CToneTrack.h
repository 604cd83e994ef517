#pragma once
// The tone lane of the score (id -11, kind 12): a track with nothing of its own.
#include "CTrack.h"

class CToneTrack : public CTrack {
public:
    CToneTrack();
    CToneTrack(const CToneTrack& other) = default;

    CToneTrack* CreateEmpty() const override { return new CToneTrack; }
    CToneTrack* Clone() const override { return new CToneTrack(*this); }
};
