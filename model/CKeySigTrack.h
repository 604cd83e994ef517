#pragma once
// The key-signature lane (id -2): a track over g_keySigMap. The song stores that map itself,
// not this track.
//
// A copy carries a new counter id, not the special id.
#include "CMidiTrack.h"

class CKeySigTrack : public CMidiTrack {
public:
    CKeySigTrack();
    CKeySigTrack(const CKeySigTrack& other) = default;

    CKeySigTrack* CreateEmpty() const override { return new CKeySigTrack; }
    CKeySigTrack* Clone() const override { return new CKeySigTrack(*this); }
};
