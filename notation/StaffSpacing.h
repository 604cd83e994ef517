#pragma once
// The room a staff's symbols need along x. A bar spreads its ticks over its usable width in
// proportion to time, so ticks close in time stand close on the staff; where the ink of one tick
// would meet the ink of another (a run of 32nds with their signs, chords of eighths in a narrow
// bar), the bar needs a wider usable width. The ink comes from the symbols themselves
// (CAbstractScoreItem::GetInkPieces), measured with the row's score font, so that what is
// measured is what is drawn.
//
// Heads, signs, dots and fret numbers of different ticks never share a column of pixels, whatever
// their heights: a staff is read from left to right. Rests and flags keep clear of them where
// they meet in height. The ink of one tick (a chord) is not compared with itself, nor ticks less
// than a thirty-second apart (64ths, a chord played loosely), which stand together as they did.
//
// User-interface thread.
#include <vector>

class CScoreCanvas;
class CScoreItemArray;

struct SStaffSpacing {
    // Pixels every bar keeps before its first tick: ink of a bar's last tick may reach that far
    // past the bar line, less what the next bar's first tick needs of it.
    int leadRoom = 0;
    // The narrowest usable width any bar has: ticks further apart than ink can reach at that width
    // are not compared.
    int narrowest = 1;
    // Pixels kept clear between the ink of two ticks.
    int gap = 0;
};

// The usable width (between the margins) each bar of [first, last] needs, 0 where any width
// will do: rooms[i] is bar first + i. The arrays are the staff's symbols (a drum staff's two
// voices, a TAB row's staff and tablature), laid out on one row.
std::vector<int> MeasureBarRooms(CScoreCanvas& dc, const std::vector<const CScoreItemArray*>& arrays, int first, int last,
                                 const SStaffSpacing& spacing);
