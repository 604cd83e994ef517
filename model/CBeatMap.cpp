#include "CBeatMap.h"

int CBeatMap::GetTicksPerBeat(int denominator)
{
    switch (denominator) {
    case 1: case 2: case 4: case 8: case 16: case 32: case 64: case 128:
        return 4 * g_nTickResolution / denominator;
    default:
        return g_nTickResolution;
    }
}

int CBeatMap::MeasureToTick(int measure, int beat, int tick) const
{
    const CBeatEvent* section = nullptr;
    for (const auto& [endTick, event] : *this) {
        if (event->GetMeasureIndex() > measure)
            break;
        section = event;
    }
    if (!section)
        return 0;
    int perBeat = GetTicksPerBeat(section->GetDenominator());
    return section->GetTick()
        + perBeat * (beat + (measure - section->GetMeasureIndex()) * section->GetNumerator())
        + tick;
}

void CBeatMap::TickToMBT(int tick, int& measure, int& beat, int& tickInBeat) const
{
    measure = beat = tickInBeat = 0;
    auto it = upper_bound(tick);
    if (it == end())
        return;
    const CBeatEvent* section = it->second;
    int perBeat = GetTicksPerBeat(section->GetDenominator());
    int measureLength = perBeat * section->GetNumerator();
    int offset = tick - section->GetTick();
    if (measureLength <= 0) {  // a damaged numerator must not divide by zero
        measure = section->GetMeasureIndex();
        return;
    }
    measure = section->GetMeasureIndex() + offset / measureLength;
    beat = (offset % measureLength) / perBeat;
    tickInBeat = (offset % measureLength) % perBeat;
}
