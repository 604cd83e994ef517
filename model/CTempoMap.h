#pragma once
// The song's tempo map: contiguous sections keyed by their end tick (exclusive); the last key is
// g_nOpenEndTick. Each section's event carries its tempo and the seconds at its start, so a tick
// converts with one search. Every change of the map advances the change counter, which is what
// positions stamp their cached seconds with.
//
// Invariants kept by every operation: every tempo is positive; sections are contiguous; the first
// section also answers for the ticks before its start and is timed from tick 0, so no tick from 0
// on converts to negative seconds; ticks at or past the open end convert on the last section.
// Without the has-events flag, or with no section at all, the map is a single-tempo clock at its
// default tempo. The map holds one reference on each of its events.
//
// The entries are reached read-only; only the map's own operations change them, which keeps the
// section times, the search table and the references right.
//
// Threads: g_tempoMap is edited on the user-interface thread with the song lock held. The
// conversions (GetTempo, TickToSeconds, TickToSamples, SecondsToTick, GetCachedSeconds) are const
// and allocate nothing; besides the user-interface thread, the scheduler may call them on the
// timer thread while it holds the song lock. GetChangeCounter may be read by any thread at any
// time. The scheduler's private map belongs to the thread that uses it.
#include <atomic>
#include <map>
#include <utility>
#include <vector>

#include "CStreamable.h"
#include "CTempoEvent.h"

class CSecondsCache;

class CTempoMap : private std::map<int, CTempoEvent*>, public CStreamable {
    using Base = std::map<int, CTempoEvent*>;

public:
    using value_type = Base::value_type;
    using iterator = Base::const_iterator;
    using const_iterator = Base::const_iterator;
    using const_reverse_iterator = Base::const_reverse_iterator;

    static constexpr int kDefaultTempo = 500000;  // microseconds per quarter: 120 a minute

    // One section at the default tempo from tick 0.
    CTempoMap();
    CTempoMap(const CTempoMap& other);
    // Clones of the other's events under the same keys, its default tempo and has-events flag.
    // The change counter takes the other's value, or moves one past its own when that is not
    // above it, so that a counter value never comes back with other times behind it.
    CTempoMap& operator=(const CTempoMap& other);
    ~CTempoMap() override;

    const_iterator begin() const { return Base::cbegin(); }
    const_iterator end() const { return Base::cend(); }
    const_reverse_iterator rbegin() const { return Base::crbegin(); }
    const_reverse_iterator rend() const { return Base::crend(); }
    const_iterator find(int key) const { return Base::find(key); }
    const_iterator upper_bound(int tick) const { return Base::upper_bound(tick); }
    const_iterator lower_bound(int tick) const { return Base::lower_bound(tick); }
    size_t size() const { return Base::size(); }
    bool empty() const { return Base::empty(); }

    // Release pairs with the acquire here: a reader that sees a counter value also sees the map
    // content of that version.
    int GetChangeCounter() const { return m_nChangeCounter.load(std::memory_order_acquire); }
    bool HasEvents() const { return m_bHasEvents; }
    // False turns the map into a clock at the default tempo (the scheduler's private map).
    void SetHasEvents(bool hasEvents);
    int GetDefaultTempo() const { return m_nDefaultTempo; }

    // Microseconds per quarter note at the tick.
    int GetTempo(int tick) const;
    // counter, when given, receives the change counter the answer belongs to.
    double TickToSeconds(int tick, int* counter = nullptr) const;
    // Truncated toward zero.
    LONGLONG TickToSamples(int tick) const;
    // Truncated toward zero on the sections; rounded on the default-tempo clock. Limited to
    // +-g_nOpenEndTick.
    int SecondsToTick(double seconds, int* counter = nullptr) const;
    // The cache step of a position: the cached seconds while they belong to the current counter,
    // else the seconds of the tick, offered to the cache with the counter they belong to.
    double GetCachedSeconds(int tick, const CSecondsCache& cache) const;

    // The edits refuse a tempo of 0 or less and a tick outside [0, g_nOpenEndTick) by changing
    // nothing. Each one that changes the map recomputes the section times and advances the
    // counter.
    // Back to one section at the default tempo from tick 0.
    void Reset();
    // Sets the tempo from the tick on: replaces the tempo of a section that starts there, else
    // starts a new section there.
    void SetTempo(int tick, int tempo);
    // SetTempo for each (tick, tempo) in turn, with the section times recomputed and the counter
    // advanced once at the end: what a reader of many tempo changes uses.
    void SetTempos(const std::vector<std::pair<int, int>>& changes);
    // As SetTempo, where a new section's event is the one that ended the split section (the
    // earlier part gets a clone) and is deselected.
    void SplitAt(int tick, int tempo);
    // Merges the entry's section with the following one, which takes the entry's tempo, start
    // and selection; the tempo change at the entry's end disappears. False for the last entry.
    bool RemoveNode(const_iterator entry);
    // Removes the tempo change that starts at the tick (RemoveNode on the section ending there).
    bool RemoveTempoAt(int tick);
    // RemoveTempoAt, then SplitAt; returns the change counter.
    int ReplaceTempo(int tick, int tempo);
    // Moves the map's event with the serial of event to start at the tick and re-keys the
    // sections in start order. A change that already started at the tick leaves the map: handed
    // to the caller with the map's reference through displaced, or released when displaced is
    // null. False when no event has the serial or the tick is out of range.
    bool MoveTempo(const CMusicEvent& event, int tick, CTempoEvent** displaced = nullptr);
    // Removes the first section's change; the next section then also answers for the ticks before
    // its start. False on an empty map.
    bool RemoveFirst();

    // Default tempo, entry count, then per entry its key and the event's record.
    void Store(CArchive& ar) const override;
    // The stored map replaces this one only when it is whole: tempos a file can name (the default
    // one too, CTempoEvent::IsTempo), contiguous sections, the last under the open end (or no
    // section at all); else the format error leaves the map as it was.
    void Load(CArchive& ar) override;

private:
    // One section in the form the conversions read: a flat, key-ordered copy of the tree.
    struct Section {
        int endTick;
        int startTick;
        int tempo;
        double startSeconds;
        double ticksPerSecond;
    };

    const Section* SectionAt(int tick) const;
    void ReleaseAll();
    // Start seconds of every section and the search table, from the entries.
    void UpdateTimes();
    // UpdateTimes and a new counter value.
    void Changed();
    // SetTempo without recomputing the times; true when the map changed.
    bool SetTempoEntry(int tick, int tempo);
    // The shared body of SetTempo and SplitAt; the caller recomputes the times.
    void PutTempo(int tick, int tempo, bool deselect);

    std::atomic<int> m_nChangeCounter{1};
    bool m_bHasEvents = true;
    int m_nDefaultTempo = kDefaultTempo;
    std::vector<Section> m_sections;
};

// The song's tempo map, which positions convert through.
extern CTempoMap g_tempoMap;
