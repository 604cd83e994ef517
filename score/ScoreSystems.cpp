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
        // A system is closed before the bar that would overflow it; a bar wider than the window
        // opens a system of its own, which the next bar closes.
        if (sum + width > available && bar > first) {
            systems.push_back({first, bar - 1, int(sum)});
            first = bar;
            sum = 0;
        }
        sum += width;
    }
    // The last bar can hold no events: it only completes a system.
    if (first < bars - 1)
        systems.push_back({first, bars - 1, int(sum)});
    return systems;
}
