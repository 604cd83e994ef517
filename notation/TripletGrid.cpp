/*
 * Matches a note's length, then its offset within the beat, against one table of rows; the two may
 * match different rows.
 */
#include "TripletGrid.h"

#include <algorithm>
#include <iterator>

#include "ScoreTime.h"

// Keep the rows ascending: LengthFits takes its outer bounds from the first low and the last high.
const STripletGridRow TripletGrid::kRows[kRowCount] = {
    {0, 20, -1, true},     {78, 82, 80, true},      {140, 180, 160, true},
    {240, 240, 240, false}, {300, 340, 320, true}, {400, 400, 400, false},
};

namespace {

bool LengthFits(int length)
{
    using Rows = TripletGrid;
    if (length < Rows::kRows[0].low || length > Rows::kRows[Rows::kRowCount - 1].high)
        return false;
    return std::any_of(std::begin(Rows::kRows), std::end(Rows::kRows), [length](const STripletGridRow& row) {
        return row.byRange ? row.low <= length && length <= row.high : length == row.value;
    });
}

}  // namespace

bool TripletGrid::IsOnTripletGrid(int tick, int length)
{
    // The measure is looked up only once the length fits.
    return LengthFits(length) && IsOnTripletGrid(tick, length, GetMeasureAt(tick));
}

bool TripletGrid::IsOnTripletGrid(int tick, int length, const SMeasure& measure)
{
    if (!LengthFits(length))
        return false;
    // With a beat of 480 and a measure starting at 1920, tick 2240 gives 320, within 300-340.
    const int offset = (std::max(tick, 0) - measure.start) % measure.beat;
    // Positions are matched by range alone, whatever the row's flag.
    return std::any_of(std::begin(kRows), std::end(kRows),
                       [offset](const STripletGridRow& row) { return row.low <= offset && offset <= row.high; });
}
