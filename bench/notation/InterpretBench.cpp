// Notation interpreter speed: a song of 16 tracks over 999 bars with 200,000 notes (sixteenths,
// eighth triplets, chords of unequal length, beamed eighths and notes across bar lines; track 10
// a drum track) is interpreted staff by staff, then one 8-bar range of one track is rebuilt
// after an edit in it. Prints
//   song_ms=<whole song> range_ms=<one range>
// each the best of several runs, in CPU time of the interpreting thread: the work is one thread
// that never waits, so that is its time on a machine of its own, while other processes of a
// busy machine would only add the time it waits for a processor. Targets: 100 ms and 2 ms.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "CBeatMap.h"
#include "CDrumAssign.h"
#include "CDrumStaffInterpretee.h"
#include "CKeySigMap.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CScoreItemArray.h"
#include "CSong.h"
#include "CStaffInterpretee.h"
#include "CTempoMap.h"
#include "InterpretSong.h"
#include "ProgramDirectory.h"

namespace {

constexpr int kSongRuns = 11;
constexpr int kRangeRuns = 41;
constexpr int kEditedTrack = 0;
constexpr int kEditedBar = 500;

// The thread's CPU time in milliseconds.
double CpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double Best(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

std::unique_ptr<CStaffInterpretee> MakeStaff(CSong& song, CMidiTrack& track, const CDrumAssign& assign)
{
    if (track.GetKind() == TK_DRUM)
        return std::make_unique<CDrumStaffInterpretee>(song, track, assign);
    return std::make_unique<CStaffInterpretee>(song, track);
}

}  // namespace

int main()
{
    // The drum assignment reads DrumSet.ini; the user's own configuration stays untouched.
    char pattern[] = "/tmp/kiv_interpret_bench_XXXXXX";
    const char* config = mkdtemp(pattern);
    if (!config) {
        std::perror("mkdtemp");
        return 1;
    }
    kiv::SetConfigDirectory(config);
    int rc = 0;
    {
        CDrumAssign assign;
        assign.Parse("35:39:44:41:36:43:45:47:38:48:50:51:42:49:46");
        assign.SetDirty(false);
        std::unique_ptr<CSong> song = MakeInterpretSong();
        std::vector<CMidiTrack*> tracks;
        for (CTrack* track : song->GetTracks())
            tracks.push_back(static_cast<CMidiTrack*>(track));

        std::vector<double> songTimes;
        std::vector<std::unique_ptr<CStaffInterpretee>> staves;
        size_t symbols = 0;
        for (int run = 0; run < kSongRuns; ++run) {
            staves.clear();
            const double start = CpuMilliseconds();
            for (CMidiTrack* track : tracks) {
                staves.push_back(MakeStaff(*song, *track, assign));
                staves.back()->InterpretAll();
            }
            songTimes.push_back(CpuMilliseconds() - start);
            symbols = 0;
            for (const auto& staff : staves)
                symbols += staff->GetItems().size();
        }

        // The edit: a note of the edited bar is lengthened and shortened again in turn.
        CStaffInterpretee& staff = *staves[kEditedTrack];
        CEventList& events = tracks[kEditedTrack]->GetParts().begin()->second->GetEvents();
        const int barStart = kEditedBar * kBar;
        auto* note = static_cast<CMidiEvent*>(events.lower_bound(barStart + 480)->second);
        const int length = note->GetLength();
        std::vector<double> rangeTimes;
        for (int run = 0; run < kRangeRuns; ++run) {
            note->SetLength(run % 2 ? length : length + 240);
            const double start = CpuMilliseconds();
            staff.Reinterpret({barStart, barStart + 8 * kBar - 1});
            rangeTimes.push_back(CpuMilliseconds() - start);
        }
        note->SetLength(length);
        std::printf("song_ms=%.1f range_ms=%.3f\n", Best(songTimes), Best(rangeTimes));
        std::fprintf(stderr, "tracks=%d bars=%d notes=%d symbols=%zu\n", kTracks, kBars, kNotes, symbols);
    }
    std::filesystem::remove_all(config);
    kiv::SetConfigDirectory("");
    return rc;
}
