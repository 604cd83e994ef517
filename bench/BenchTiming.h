#pragma once
// What the line-printing benchmarks share: elapsed milliseconds on the steady clock and the
// median of a run's figures.
#include <algorithm>
#include <chrono>
#include <vector>

namespace kiv::bench {

using Clock = std::chrono::steady_clock;

inline double Milliseconds(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace kiv::bench
