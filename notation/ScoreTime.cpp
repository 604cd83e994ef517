#include "ScoreTime.h"

#include <algorithm>

#include "CBeatMap.h"

SMeasure GetMeasure(int index)
{
    const CBeatMap& map = *CBeatMap::GetGlobal();
    SMeasure m;
    m.index = std::max(index, 0);
    m.start = map.MeasureToTick(m.index, 0, 0);
    map.GetBeatAt(m.start, m.numerator, m.denominator);
    m.beat = CBeatMap::GetTicksPerBeat(m.denominator);
    // The next measure's start rather than numerator x beat: a section that is not a whole
    // number of measures ends with a shorter one.
    const int next = map.MeasureToTick(m.index + 1, 0, 0);
    m.length = next > m.start ? std::min(next - m.start, m.numerator * m.beat) : m.numerator * m.beat;
    return m;
}

SMeasure GetMeasureAt(int tick)
{
    int measure = 0, beat = 0, inBeat = 0;
    CBeatMap::GetGlobal()->TickToMBT(std::max(tick, 0), measure, beat, inBeat);
    return GetMeasure(measure);
}
