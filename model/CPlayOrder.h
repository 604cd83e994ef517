#pragma once
// The play order of a song's repeat marks: a table built from the repeat track that tells whoever
// advances a play position whether a step crossed a mark that sends the position elsewhere, and
// counts the passes. The song is never rewritten for its repeats.
//
// The table is a value: each user owns one. The song keeps the scheduler's (CSong::BuildPlayOrder,
// CSong::NextPlayTick); the MIDI-file export builds its own, so exporting while playing touches
// nothing the scheduler uses. Build reads the repeat track and needs the song lock; after that
// the table holds no pointer into the song and is used without the lock, by one thread at a time.
#include <vector>

class CRepeatTrack;
class CSong;

// One mark that may redirect play. Fields in the order of the table's definition.
struct SPlayOrderEntry {
    int type;       // the mark's type, RMT_ANY_ENDING for an ending entry
    int index;      // 0-based position in build order
    int tick;       // crossing this tick fires the entry
    int passes;     // how often it fired (an ending entry: how often it was crossed)
    int limit;      // how often it may fire
    int target;     // where play continues when it fires
    bool enabled;   // may fire (ending entries ignore it)
    bool reenable;  // repeat end, dal segno and da capo entries
    int serial;     // serial of the mark the entry was made from, -1 for none
};

// A stretch of the song played straight through: source ticks [sourceStart, sourceEnd) sound at
// output ticks from outputStart on.
struct SPlaySegment {
    int sourceStart;
    int sourceEnd;
    int outputStart;
};

class CPlayOrder {
public:
    // Rebuilds the table from the song's repeat track (unchanged when the song has none), with
    // the song end as the target of a fine. Song lock held.
    void Build(const CSong& song);
    // Rebuilds the table from the marks; every pass counter starts at 0.
    void Build(const CRepeatTrack& track, int songEnd);

    // The tick at which play continues after a step from prevTick to newTick (prevTick < newTick):
    // newTick when no entry with prevTick < tick <= newTick fires, else the target of the first
    // that fires. Landing by a jump on the tick of an ending entry crosses that ending too.
    int NextPlayTick(int newTick, int prevTick);

    // The play order as segments, for the export: BeginSegments resets the pass counters and
    // starts at tick 0; each NextSegment gives the next stretch to play, false after the last.
    // Segments end where an entry fires; a mark that stands on the last tick of its measure
    // (repeat end, dal segno, da capo, to coda, fine) ends its segment after that tick, so a
    // repeated measure keeps its full length. The walk ends at the song end, at a fine, or
    // before the output would pass the tick limit (a huge repeat count read from a file).
    void BeginSegments();
    bool NextSegment(SPlaySegment& out);

    const std::vector<SPlayOrderEntry>& GetEntries() const { return m_entries; }
    int GetSongEnd() const { return m_nSongEnd; }

private:
    void ResetPasses();
    // NextPlayTick, telling which entry fired (untouched when none did).
    int Step(int newTick, int prevTick, const SPlayOrderEntry** fired);
    // Counts a crossing of the ending entries at the tick a jump landed on, jumping on while one
    // of them is used up; returns where play continues.
    int LandOn(int tick);

    std::vector<SPlayOrderEntry> m_entries;
    int m_nSongEnd = 0;
    // The segment walk: the next source tick and its output tick; -1 once the walk is over.
    int m_nWalkTick = -1;
    int m_nWalkOutput = 0;
};
