#pragma once
// The tempo lane (id -1): a track over the song's tempo map g_tempoMap, which it stores
// after its own record. Its range queries answer from the map's tempo changes.
//
// A copy carries a new counter id, not the special id.
//
// Threads: user-interface thread, song lock held for every change (the scheduler reads the map).
#include "CMidiTrack.h"

class CTempoEvent;
class CTempoMap;

class CTempoTrack : public CMidiTrack {
public:
    CTempoTrack();
    CTempoTrack(const CTempoTrack& other) = default;

    CTempoTrack* CreateEmpty() const override { return new CTempoTrack; }
    CTempoTrack* Clone() const override { return new CTempoTrack(*this); }

    // True when a selected change belongs to a section from the first ending at or after
    // range.first up to the one containing range.second.
    bool HasSelectedIn(std::pair<int, int> range) const override;
    // The (selected) changes that start in [range.first, range.second], under their start.
    bool CollectSelectedIn(CEventList& out, std::pair<int, int> range) const override;
    bool CollectEventsIn(CEventList& out, std::pair<int, int> range) const override;

    // Measure insertion (from < to) or deletion (from > to): a deletion first drops the changes
    // that start in [to, from); the changes from `from` on then move by to - from.
    void ShiftTempos(int from, int to);

    // The MIDI-track record, then the tempo map.
    void Store(CArchive& ar) const override;
    void Load(CArchive& ar) override;
};

// The song's tempo map, g_tempoMap, and its edits as the song's conductor uses them.
CTempoMap& GetSongTempoMap();
void SetSongTempo(int tick, int tempo);
// Returns the map's change counter after the edit.
int ReplaceSongTempo(int tick, int tempo);
// True when a change started at the tick.
bool RemoveSongTempo(int tick);
// The change that starts at the tick, or null.
CTempoEvent* FindSongTempoEvent(int tick);
