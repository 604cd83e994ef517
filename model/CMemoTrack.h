#pragma once
// The memo lane (id -5): marker meta events with the memo text.
//
// A copy carries a new counter id, not the special id.
#include "CMidiTrack.h"

class CMemoTrack : public CMidiTrack {
public:
    CMemoTrack();
    CMemoTrack(const CMemoTrack& other) = default;

    CMemoTrack* CreateEmpty() const override { return new CMemoTrack; }
    CMemoTrack* Clone() const override { return new CMemoTrack(*this); }
};
