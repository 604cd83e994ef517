#pragma once
// The part of a MIDI track: its events are MIDI events bound to that track.
#include "CPart.h"

class CMidiTrack;

class CMidiPart : public CPart {
public:
    explicit CMidiPart(CMidiTrack* owner);

    CMidiPart* Clone() const override { return new CMidiPart(*this); }
    CMusicEvent* CreateEvent() const override;

    // The part record; then every loaded MIDI event is bound to the owner track and takes its
    // port and channel, whatever the file said. An event of a class the track does not hold
    // (CMidiTrack::GetPartEventType), or a part outside the song's ticks, is a format error.
    void Load(CArchive& ar) override;

private:
    CMidiPart(const CMidiPart& other) = default;
};

// The part class code of the song file: 2 for a MIDI part, 1 for another part, 0 for null.
int GetPartClassCode(const CPart* part);
// A new part for a stored class code: a MIDI part of the track for code 2 (when the track is a
// MIDI track), null for every other code. The caller files it.
CPart* CreatePartFromCode(int code, CMusicTrack* track);
