#include "ScoreSystems.h"

#include <cstddef>

std::vector<SScoreSystem> FoldBarsIntoSystems(const std::vector<int>& widths, int available)
{
    std::vector<SScoreSystem> systems;
    const int bars = int(widths.size());
    int first = 0;
    long long sum = 0;
    for (int bar = 0; bar < bars; ++bar) {
        const int width = widths[std::size_t(bar)];
        if (sum + width <= available) {
            sum += width;
            continue;
        }
        if (bar == first) {
            // The first bar is wider than the window: a system of its own, closed at once.
            systems.push_back({bar, bar, width});
            first = bar + 1;
            sum = 0;
            continue;
        }
        systems.push_back({first, bar - 1, int(sum)});
        first = bar;
        sum = width;
    }
    // The last bar can hold no events: it only completes a system.
    if (first < bars - 1)
        systems.push_back({first, bars - 1, int(sum)});
    return systems;
}
