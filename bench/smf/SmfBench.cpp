// Standard MIDI File speed: imports the file given by its path into a song, as the document
// opens one, and exports the song to the second path when one is given, then prints
//   events=<n> import_ms=<t> export_ms=<t>
// where n counts the events of the imported song's tracks (export_ms 0 without an output path).
// A second line on stderr gives the memory: the song's own size (the resident size it added),
// the peak resident size during the import above the size before it, and the process's peak.
// bench/smf/make-bench-files writes the files it is measured on (many tempo changes, many notes).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "CKivSong.h"
#include "CMusicTrack.h"
#include "CPart.h"
#include "CSMFExporter.h"
#include "CSMFImporter.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A "Vm..." line of /proc/self/status in kilobytes, 0 when it cannot be read.
long StatusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t keyLength = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, keyLength, key) == 0 && line.size() > keyLength && line[keyLength] == ':')
            return std::atol(line.c_str() + keyLength + 1);
    return 0;
}

long EventCount(CKivSong& song)
{
    long events = 0;
    for (CTrack* track : song.GetTrackList())
        if (const auto* music = dynamic_cast<const CMusicTrack*>(track))
            for (const auto& part : music->GetParts())
                events += long(part.second->GetEvents().size());
    return events;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: smf_bench FILE.mid [OUT.mid]\n");
        return 2;
    }
    CKivSong song;
    const long rssBefore = StatusKb("VmRSS");
    Clock::time_point start = Clock::now();
    CSMFImporter importer(&song);
    if (!importer.ImportFile(argv[1])) {
        std::fprintf(stderr, "smf_bench: %s is not a readable Standard MIDI File\n", argv[1]);
        return 1;
    }
    const double importMs = Milliseconds(start);
    const long rssSong = StatusKb("VmRSS");
    const long peakImport = StatusKb("VmHWM");

    double exportMs = 0;
    if (argc == 3) {
        start = Clock::now();
        if (!CSMFExporter(&song).ExportFile(argv[2])) {
            std::fprintf(stderr, "smf_bench: cannot write %s\n", argv[2]);
            return 1;
        }
        exportMs = Milliseconds(start);
    }
    std::printf("events=%ld import_ms=%.1f export_ms=%.1f\n", EventCount(song), importMs, exportMs);
    std::fprintf(stderr, "song_kb=%ld import_peak_kb=%ld peak_rss_kb=%ld\n", rssSong - rssBefore,
                 peakImport - rssBefore, StatusKb("VmHWM"));
    return 0;
}
