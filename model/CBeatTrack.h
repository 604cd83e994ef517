#pragma once
// The time-signature lane (id -3): a track over the program's beat map (CBeatMap::GetGlobal),
// which it stores after its own record. It never holds parts; its range queries answer from the
// map's sections.
//
// A copy carries a new counter id, not the special id.
//
// Threads: user-interface thread, song lock held for every change (the scheduler reads the map).
#include "CMusicTrack.h"
#include "CPart.h"

class CBeatEvent;
class CBeatMap;

class CBeatTrack : public CMusicTrack {
public:
    CBeatTrack();
    CBeatTrack(const CBeatTrack& other) = default;

    CBeatTrack* CreateEmpty() const override { return new CBeatTrack; }
    CBeatTrack* Clone() const override { return new CBeatTrack(*this); }
    CMidiDeviceDX* GetPortDevice() const override { return nullptr; }
    std::unique_ptr<CPart> CreatePart(const CPart*) override { return nullptr; }

    // The sections from the first ending at or after range.first up to the one containing
    // range.second: whether one of their signatures is selected, the selected ones, and (for
    // CollectEventsIn) those whose own tick span overlaps the range.
    bool HasSelectedIn(std::pair<int, int> range) const override;
    bool CollectSelectedIn(CEventList& out, std::pair<int, int> range) const override;
    bool CollectEventsIn(CEventList& out, std::pair<int, int> range) const override;

    static CBeatMap* GetBeatMap();
    // The map's edits with the signature of the event; a null map is the program's map.
    static void InsertBeat(int tick, const CBeatEvent& beat, CBeatMap* map = nullptr);
    static void ChangeBeat(int tick, const CBeatEvent& beat, CBeatMap* map = nullptr);
    static bool RemoveBeat(int tick, bool force, bool dropMeasures);
    // The signature that starts exactly at the tick, or null.
    static CBeatEvent* GetBeatEventAt(int tick);
    // Measure insertion (from < to): the signature at from covers the inserted measures and the
    // later ones move by to - from. Deletion (from > to): the signatures from the deleted range
    // on move back; with keep, a signature that started before from and is cut still holds at to.
    static void ShiftBeats(int from, int to, CBeatMap* map = nullptr, bool keep = true);

    // The music-track record, then the beat map.
    void Store(CArchive& ar) const override;
    void Load(CArchive& ar) override;
};
