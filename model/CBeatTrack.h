#pragma once
// The time-signature lane (id -3): a track over the program's beat map (CBeatMap::GetGlobal),
// which it stores after its own record. It never holds parts.
//
// A copy carries a new counter id, not the special id.
#include "CMusicTrack.h"

class CBeatTrack : public CMusicTrack {
public:
    CBeatTrack();
    CBeatTrack(const CBeatTrack& other) = default;

    CBeatTrack* CreateEmpty() const override { return new CBeatTrack; }
    CBeatTrack* Clone() const override { return new CBeatTrack(*this); }
    CMidiDeviceDX* GetPortDevice() const override { return nullptr; }
    std::unique_ptr<CPart> CreatePart(const CPart*) override { return nullptr; }

    // The music-track record, then the beat map.
    void Store(CArchive& ar) const override;
    void Load(CArchive& ar) override;
};
