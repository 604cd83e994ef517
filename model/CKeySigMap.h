#pragma once
// The song's key-signature map: contiguous sections keyed by their end tick (exclusive); the last
// key is g_nOpenEndTick. The section containing tick t is the first entry whose key is above t;
// ticks at or past the open end count in the last section. After every operation but the
// constructor, no two neighbouring sections have the same accidental count (minor and major of
// one key signature are one section, carrying the later minor flag). The map holds one reference
// on each of its events; the entries are reached read-only, only the map's own operations change
// them.
//
// Threads: user-interface thread only (the score, the import and export, the key track).
#include <map>

#include "CKeySigEvent.h"
#include "CStreamable.h"

class CKeySigMap : private std::map<int, CKeySigEvent*>, public CStreamable {
    using Base = std::map<int, CKeySigEvent*>;

public:
    using value_type = Base::value_type;
    using iterator = Base::const_iterator;
    using const_iterator = Base::const_iterator;
    using const_reverse_iterator = Base::const_reverse_iterator;

    // One section without accidentals, major, from tick 0.
    CKeySigMap();
    CKeySigMap(const CKeySigMap&) = delete;
    CKeySigMap& operator=(const CKeySigMap&) = delete;
    ~CKeySigMap() override;

    const_iterator begin() const { return Base::cbegin(); }
    const_iterator end() const { return Base::cend(); }
    const_reverse_iterator rbegin() const { return Base::crbegin(); }
    const_reverse_iterator rend() const { return Base::crend(); }
    const_iterator find(int key) const { return Base::find(key); }
    const_iterator upper_bound(int tick) const { return Base::upper_bound(tick); }
    const_iterator lower_bound(int tick) const { return Base::lower_bound(tick); }
    size_t size() const { return Base::size(); }
    bool empty() const { return Base::empty(); }

    void Reset();
    // Sharps positive, flats negative, at the tick; 0 on an empty map.
    int GetKeyAt(int tick) const;
    // Sets key and mode from the tick on: a change that starts there takes both, else the section
    // is split there. Ticks outside [0, g_nOpenEndTick) change nothing.
    void SetKeySig(int tick, int key, bool minor);
    // Removes the change that starts at the tick: the section before it extends over it. The
    // first section is never removed.
    void RemoveAt(int tick);
    const_iterator FindByStartTick(int tick) const;
    const_iterator FindEvent(const CKeySigEvent* event) const;
    // Joins neighbouring sections with the same accidental count into the later one's event.
    void MergeEqualNeighbours();

    // Entry count, then per entry its key and the event's record.
    void Store(CArchive& ar) const override;
    // The stored map replaces this one only when its sections follow each other from tick 0 and
    // the last ends under the open end, as the edits leave them; else the format error leaves the
    // map as it was.
    void Load(CArchive& ar) override;

private:
    void ReleaseAll();
};

// The song's key-signature map.
extern CKeySigMap g_keySigMap;
