#pragma once
// The song's tempo map: contiguous sections keyed by their end tick (exclusive); the last key is
// g_nOpenEndTick. Each section's event carries its tempo and the seconds at its start, so a tick
// converts with one lookup. Every change of the map advances the change counter, which is what
// positions stamp their cached seconds with.
//
// Present so far: the conversions positions use. With no section to answer (no events, or the
// map is empty) the map is a single-tempo clock at its default tempo (500000, 120 quarter notes a
// minute). Construction of the first section, reference keeping, the stored form and the edits
// join with the conductor maps.
#include <map>

#include "CTempoEvent.h"

class CTempoMap : public std::map<int, CTempoEvent*> {
public:
    int GetChangeCounter() const { return m_nChangeCounter; }

    // counter, when given, receives the change counter the answer belongs to.
    double TickToSeconds(int tick, int* counter = nullptr) const;
    // Truncated toward zero.
    LONGLONG TickToSamples(int tick) const;
    int SecondsToTick(double seconds, int* counter = nullptr) const;
    // The cache step of a position: the cached seconds while stamp equals the change counter,
    // else the seconds of the tick, with stamp set to the counter.
    double GetCachedSeconds(int tick, double cachedSeconds, int& stamp) const;

protected:
    int m_nChangeCounter = 1;
    bool m_bHasEvents = true;  // false: a clock at the default tempo only
    int m_nDefaultTempo = 500000;
};

// The song's tempo map, which positions convert through.
extern CTempoMap g_tempoMap;
