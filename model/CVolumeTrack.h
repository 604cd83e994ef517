#pragma once
// The master-volume lane (id -4): its parts hold CVolumeEvent objects.
//
// A copy carries a new counter id, not the special id.
#include "CMidiTrack.h"

class CVolumeTrack : public CMidiTrack {
public:
    CVolumeTrack();
    CVolumeTrack(const CVolumeTrack& other) = default;

    CVolumeTrack* CreateEmpty() const override { return new CVolumeTrack; }
    CVolumeTrack* Clone() const override { return new CVolumeTrack(*this); }
};
