#pragma once
// The systems of the score's folded layout: the bars wrapped, in order, into lines that fit a
// width. A bar wider than the width stands alone; bar 999 (the bar after the last one a song can
// fill) never stands alone.
#include <vector>

// One system: its first and last bar (0-based, inclusive) and the sum of its bars' widths.
struct SScoreSystem {
    int firstBar = 0;
    int lastBar = 0;
    int width = 0;
    bool operator==(const SScoreSystem&) const = default;
};

// The systems of the bars of the widths (one a bar, bar 0 first) within the available width.
std::vector<SScoreSystem> FoldBarsIntoSystems(const std::vector<int>& widths, int available);
