#pragma once
// The chord-name lane (id -7): text meta events holding chord names.
//
// A copy carries a new counter id, not the special id.
#include "CMemoTrack.h"

class CCodeNameTrack : public CMemoTrack {
public:
    CCodeNameTrack();
    CCodeNameTrack(const CCodeNameTrack& other) = default;

    CCodeNameTrack* CreateEmpty() const override { return new CCodeNameTrack; }
    CCodeNameTrack* Clone() const override { return new CCodeNameTrack(*this); }
};
