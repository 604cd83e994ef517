#pragma once
// What the document and view benchmarks share: wall-clock milliseconds since a start, the median
// of the runs, a song's ordinary track by index, and the grid a document opens with.
#include <algorithm>
#include <chrono>
#include <vector>

#include "CKivDocSettings.h"
#include "CKivSong.h"
#include "CMidiTrack.h"
#include "CWinApp.h"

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

// The profile's document settings with the grid kinds a new document takes (LoadSettings).
inline void WriteGridSetting(CWinApp& app, int snap, int shown)
{
    CKivDocSettings settings;
    settings.gridSnap = snap;
    settings.gridShown = shown;
    const std::vector<BYTE> record = settings.ToBytes();
    app.WriteProfileBinary(CKivDocSettings::kSection, CKivDocSettings::kEntry, record.data(), UINT(record.size()));
}
