#pragma once
// The tempo lane (id -1): a track over the song's tempo map g_tempoMap, which it stores
// after its own record.
//
// A copy carries a new counter id, not the special id.
#include "CMidiTrack.h"

class CTempoTrack : public CMidiTrack {
public:
    CTempoTrack();
    CTempoTrack(const CTempoTrack& other) = default;

    CTempoTrack* CreateEmpty() const override { return new CTempoTrack; }
    CTempoTrack* Clone() const override { return new CTempoTrack(*this); }

    // The MIDI-track record, then the tempo map.
    void Store(CArchive& ar) const override;
    void Load(CArchive& ar) override;
};
