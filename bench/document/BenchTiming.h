#pragma once
// What the document and view benchmarks share: wall-clock milliseconds since a start, the median
// of the runs, a song's ordinary track by index, and the grid a document opens with.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The song size a bench was given (--notes N), or its own default; a value that is not a
// positive count ends the program with a message.
inline int NotesArgument(int argc, char** argv, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--notes") != 0)
            continue;
        char* end = nullptr;
        const long notes = std::strtol(argv[i + 1], &end, 10);
        if (end == argv[i + 1] || *end != '\0' || notes <= 0 || notes > 100000000) {
            std::fprintf(stderr, "--notes wants a count of notes, not %s\n", argv[i + 1]);
            std::exit(2);
        }
        return int(notes);
    }
    return fallback;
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
