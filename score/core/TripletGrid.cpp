/*
 * Tells whether a tick and a length suit the triplet grid. The length must fit a table row, by
 * range or by exact value, and the tick's offset within its beat must lie in a row's range.
 */
#include "TripletGrid.h"

#include <algorithm>
#include <iterator>

#include "ScoreTime.h"

const STripletGridRow TripletGrid::kRows[kRowCount] = {
    {0, 20, -1, true},     {78, 82, 80, true},      {140, 180, 160, true},
    {240, 240, 240, false}, {300, 340, 320, true}, {400, 400, 400, false},
};

bool TripletGrid::IsOnTripletGrid(int tick, int length)
{
    if (length < kRows[0].low || length > kRows[kRowCount - 1].high)
        return false;
    const bool lengthFits = std::any_of(std::begin(kRows), std::end(kRows), [length](const STripletGridRow& row) {
        return row.byRange ? row.low <= length && length <= row.high : length == row.value;
    });
    if (!lengthFits)
        return false;
    const SMeasure measure = GetMeasureAt(tick);
    // With a beat of 480, a tick 650 past the measure's start gives offset 170, inside 140 to 180.
    const int offset = (std::max(tick, 0) - measure.start) % measure.beat;
    // Positions are matched by range alone, whatever the row's flag.
    return std::any_of(std::begin(kRows), std::end(kRows),
                       [offset](const STripletGridRow& row) { return row.low <= offset && offset <= row.high; });
}
