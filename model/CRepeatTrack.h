#pragma once
// The repeat-mark lane (id -8): the song's repeat marks (CRepeatEvent) in one counting list keyed
// by tick; marks at one tick keep the order in which they were filed. It has no parts, and its
// record is the mark list alone.
//
// A copy carries a new counter id, not the special id, and holds the same marks (each taking one
// more reference).
//
// Threads: user-interface thread, song lock held for every change.
#include "CEventList.h"
#include "CTrack.h"

class CRepeatTrack : public CTrack {
public:
    CRepeatTrack();
    CRepeatTrack(const CRepeatTrack& other);

    CRepeatTrack* CreateEmpty() const override { return new CRepeatTrack; }
    CRepeatTrack* Clone() const override { return new CRepeatTrack(*this); }

    CEventList& GetMarks() { return m_marks; }
    const CEventList& GetMarks() const { return m_marks; }

    // Only the mark list. Load then gives every mark the measure of its tick on the beat map
    // (ticks before 0 count as 0).
    void Store(CArchive& ar) const override;
    void Load(CArchive& ar) override;

private:
    CEventList m_marks;
};
