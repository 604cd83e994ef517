#include "ScoreTime.h"

#include <algorithm>
#include <climits>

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
    // number of measures ends with a shorter one, and a measure of a vast signature ends at the
    // tick limit, where the map ends it. Its whole length is counted in 64 bits: no int holds it.
    const int next = map.MeasureToTick(m.index + 1, 0, 0);
    const long long whole = (long long)m.numerator * m.beat;
    m.length = int(next > m.start ? std::min<long long>(next - m.start, whole)
                                  : std::clamp<long long>(whole, 1, INT_MAX - std::max(m.start, 0)));
    return m;
}

SMeasure GetMeasureAt(int tick)
{
    int measure = 0, beat = 0, inBeat = 0;
    CBeatMap::GetGlobal()->TickToMBT(std::max(tick, 0), measure, beat, inBeat);
    return GetMeasure(measure);
}
