#pragma once
// What the document benchmarks share: wall-clock milliseconds since a start, the median of the
// runs, and a song's ordinary track by index.
#include <algorithm>
#include <chrono>
#include <vector>

#include "CKivSong.h"
#include "CMidiTrack.h"

using BenchClock = std::chrono::steady_clock;

inline double Milliseconds(BenchClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(BenchClock::now() - start).count();
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline CMidiTrack& TrackAt(CKivSong& song, int index)
{
    return static_cast<CMidiTrack&>(*GetTrackAt(song.GetTracks(), index));
}
