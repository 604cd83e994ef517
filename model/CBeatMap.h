#pragma once
// The song's time-signature map: contiguous sections, each keyed by its end tick (exclusive,
// the next section's start); the last section's key is g_nOpenEndTick. The section containing
// tick t is the first entry whose key is above t. The map holds one reference on each event.
//
// Present so far: the measure arithmetic that positions use. Construction of the default 4/4
// content, reference keeping, the stored form and the edits join with the conductor maps.
#include <map>

#include "CBeatEvent.h"

class CBeatMap : public std::map<int, CBeatEvent*> {
public:
    // Ticks of the beat unit of a denominator: 1920 / denominator; any other value counts as 480.
    static int GetTicksPerBeat(int denominator);

    // The absolute tick of a 0-based measure, beat and tick, on the last section whose measure
    // index is not above the measure; 0 when the map is empty or the measure precedes it.
    int MeasureToTick(int measure, int beat, int tick) const;
    // The 0-based measure, beat and tick of a tick, on the section containing it; all 0 when no
    // section does.
    void TickToMBT(int tick, int& measure, int& beat, int& tickInBeat) const;
};
