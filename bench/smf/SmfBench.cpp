// Standard MIDI File speed: imports the file given by its path into a song, as the document
// opens one, and exports the song to the second path when one is given, then prints
//   events=<n> import_ms=<t> export_ms=<t>
// where n counts the events of the imported song's tracks (export_ms 0 without an output path).
// A second line on stderr gives the memory: the song's own size (the resident size it added),
// the peak resident size during the import above the size before it, and the process's peak.
// bench/smf/make-bench-files writes the files it is measured on (many tempo changes, many notes).
// With --notes N it writes a file of N notes itself (16 channels, each note an on and an off
// event, as make-bench-files' notes400k.mid) and both lines begin with notes=<N>.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "CKivSong.h"
#include "CMusicTrack.h"
#include "CPart.h"
#include "ProcessMemory.h"
#include "CSMFExporter.h"
#include "CSMFImporter.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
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

void PutVarLen(std::string& out, unsigned value)
{
    char bytes[5];
    int count = 0;
    do {
        bytes[count++] = char(value & 0x7F);
        value >>= 7;
    } while (value);
    while (count > 1)
        out += char(bytes[--count] | 0x80);
    out += bytes[0];
}

void PutBig(std::string& out, unsigned value, int count)
{
    for (int i = count - 1; i >= 0; --i)
        out += char((value >> (8 * i)) & 0xFF);
}

void PutChunk(std::string& file, const std::string& events)
{
    const std::string body = events + std::string("\x00\xff\x2f\x00", 4);
    file += "MTrk";
    PutBig(file, unsigned(body.size()), 4);
    file += body;
}

// A format 1 file: one tempo chunk, then per channel its share of the notes, each an on and an
// off event 60 ticks long.
std::string NotesFile(long notes)
{
    constexpr int kChannels = 16;
    std::string file = "MThd";
    PutBig(file, 6, 4);
    PutBig(file, 1, 2);
    PutBig(file, kChannels + 1, 2);
    PutBig(file, 480, 2);
    PutChunk(file, std::string("\x00\xff\x51\x03\x07\xa1\x20", 7));
    for (int ch = 0; ch < kChannels; ++ch) {
        std::string events;
        const long count = notes / kChannels + (ch < notes % kChannels ? 1 : 0);
        for (long i = 0; i < count; ++i) {
            const int key = 48 + int((i * 7 + ch * 5) % 36);
            PutVarLen(events, 0);
            events += char(0x90 | ch);
            events += char(key);
            events += char(100);
            PutVarLen(events, 60);
            events += char(0x80 | ch);
            events += char(key);
            events += char(64);
        }
        PutChunk(file, events);
    }
    return file;
}

}  // namespace

// ---- Note-ons piled on one key and tick ----
// With --pileup the bench writes the files a reader must not slow down on: 2,000 track chunks of
// 50 note-ons each and one chunk of 200,000, every note-on of key 60 at tick 0 on channel 0 and
// none ended by a note-off (3 bytes a note in running status); and for each a well-formed file of
// its size (NotesFile). It imports each several times and prints a line a pile:
//   pileup=<chunks>x<notes> bytes=<n> events=<e> import_ms=<t> ms_per_mb=<m> wellformed_ms_per_mb=<w> ratio=<m/w>
// the best of the runs' CPU times. Target: a ratio of at most 3 (such a file holds 2.7 times the notes
// a megabyte of notes with their note-offs holds).
namespace {

constexpr int kPileUpRuns = 5;

// The reading thread's CPU time: a busy machine's other processes add only the time it waits.
double ThreadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

std::string PileUpFile(int chunks, long notesPerChunk)
{
    std::string file = "MThd";
    PutBig(file, 6, 4);
    PutBig(file, 1, 2);
    PutBig(file, unsigned(chunks), 2);
    PutBig(file, 480, 2);
    for (int c = 0; c < chunks; ++c) {
        std::string events("\x00\x90\x3c\x64", 4);
        for (long i = 1; i < notesPerChunk; ++i)
            events += std::string("\x00\x3c\x64", 3);
        PutChunk(file, events);
    }
    return file;
}

struct SImport {
    double bestMs = 0;
    long events = 0;
};

// The best of the runs' import times of the bytes, written to a file of the temporary folder.
SImport ImportBest(const std::string& bytes)
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp ? tmp : "/tmp") + "/smf_bench_pileup_" + std::to_string(getpid()) + ".mid";
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    SImport result;
    for (int run = 0; run < kPileUpRuns; ++run) {
        CKivSong song;
        const double start = ThreadCpuMilliseconds();
        CSMFImporter importer(&song);
        if (!importer.ImportFile(path.c_str())) {
            std::fprintf(stderr, "smf_bench: the pile-up file did not read\n");
            break;
        }
        const double ms = ThreadCpuMilliseconds() - start;
        result.bestMs = run == 0 ? ms : std::min(result.bestMs, ms);
        result.events = EventCount(song);
    }
    std::remove(path.c_str());
    return result;
}

// Imports the crafted file's bytes and a well-formed file of their size, and prints the line
// "<what> bytes=... ratio=..." of the two.
void PrintAgainstWellFormed(const std::string& what, const std::string& bytes)
{
    // A well-formed note takes 8 bytes: an on and an off event with their delta times.
    const std::string wellFormed = NotesFile(long(bytes.size() / 8));
    const SImport crafted = ImportBest(bytes);
    const SImport reference = ImportBest(wellFormed);
    const double megabytes = double(bytes.size()) / (1 << 20);
    const double perMb = crafted.bestMs / megabytes;
    const double referencePerMb = reference.bestMs / (double(wellFormed.size()) / (1 << 20));
    std::printf("%s bytes=%zu events=%ld import_ms=%.1f ms_per_mb=%.1f wellformed_ms_per_mb=%.1f ratio=%.2f\n",
                what.c_str(), bytes.size(), crafted.events, crafted.bestMs, perMb, referencePerMb, perMb / referencePerMb);
}

// The process's first imports find the allocator cold and run several times slower, whatever
// the file: one import first, so that every figure is taken alike.
void WarmUp()
{
    ImportBest(PileUpFile(1, 200000));
}

int RunPileUps()
{
    WarmUp();
    for (const auto& [chunks, notes] : {std::pair{2000, 50L}, std::pair{1, 200000L}})
        PrintAgainstWellFormed("pileup=" + std::to_string(chunks) + "x" + std::to_string(notes),
                               PileUpFile(chunks, notes));
    return 0;
}

}  // namespace

// ---- Chunk headers where a damaged chunk's events should be ----
// With --chunk-damage the bench writes the files a reader must not slow down on however their
// chunks lie, and prints a line each as --pileup does:
//   chunks=embedded    a first track chunk whose length runs past the file and whose data are
//                      65,000 headers of chunks of another kind, each running to the end of the
//                      1 MB chunk of another kind after them, which holds a track chunk at its end
//                      (1.9 MB);
//   chunks=swallowed   65,000 track chunks whose lengths run past the file, each a note and a text
//                      whose length takes in the next one's header (2 MB).
// Target: a ratio of at most 3.
namespace {

std::string EmbeddedHeadersFile()
{
    constexpr int kHeaders = 65000;
    constexpr size_t kHeaderBytes = 14;  // a tag, a length and 6 bytes
    constexpr size_t kBigChunk = 1 << 20;
    std::string track;
    for (int i = 0; i < 10; ++i)
        track += std::string("\x00\x90\x3c\x64\x3c\x80\x3c\x00", 8);
    std::string tail;
    PutChunk(tail, track);
    std::string big = "XBIG";
    PutBig(big, unsigned(kBigChunk), 4);
    for (size_t i = 0; i + tail.size() < kBigChunk; ++i)
        big += char((i * 7) & 0x7F);
    big += tail;
    std::string file = "MThd";
    PutBig(file, 6, 4);
    PutBig(file, 1, 2);
    PutBig(file, 2, 2);
    PutBig(file, 480, 2);
    file += "MTrk";
    PutBig(file, 0x7FFFFFFF, 4);
    for (int k = 0; k < kHeaders; ++k) {
        file += "XEMB";
        PutBig(file, unsigned(size_t(kHeaders - k) * kHeaderBytes - 8 + big.size()), 4);
        file += std::string(6, '\0');
    }
    return file + big;
}

std::string SwallowedHeadersFile()
{
    constexpr int kChunks = 65000;
    std::string file = "MThd";
    PutBig(file, 6, 4);
    PutBig(file, 1, 2);
    PutBig(file, kChunks, 2);
    PutBig(file, 480, 2);
    for (int k = 0; k < kChunks; ++k) {
        file += "MTrk";
        PutBig(file, 0x7FFFFFFF, 4);
        file += std::string("\x00\x90\x3c\x40\x00\xff\x01\x08", 8);
    }
    return file + "MTrk" + std::string("\x00\x00\x00\x04\x00\xff\x2f\x00", 8);
}

int RunChunkDamage()
{
    WarmUp();
    PrintAgainstWellFormed("chunks=embedded", EmbeddedHeadersFile());
    PrintAgainstWellFormed("chunks=swallowed", SwallowedHeadersFile());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--pileup") == 0)
        return RunPileUps();
    if (argc == 2 && std::strcmp(argv[1], "--chunk-damage") == 0)
        return RunChunkDamage();
    std::string prefix;
    std::string written;
    if (argc >= 2 && std::strcmp(argv[1], "--notes") == 0) {
        const long notes = argc >= 3 ? std::atol(argv[2]) : 0;
        if (argc < 3 || argc > 4 || notes <= 0) {
            std::fprintf(stderr, "usage: smf_bench --notes N [OUT.mid]\n");
            return 2;
        }
        const char* tmp = std::getenv("TMPDIR");
        written = std::string(tmp ? tmp : "/tmp") + "/smf_bench_" + std::to_string(getpid()) + ".mid";
        const std::string bytes = NotesFile(notes);
        std::ofstream(written, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        prefix = "notes=" + std::to_string(notes) + " ";
        argv[2] = written.data();
        ++argv;
        --argc;
    }
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: smf_bench FILE.mid [OUT.mid] | --notes N [OUT.mid] | --pileup | --chunk-damage\n");
        return 2;
    }
    CKivSong song;
    const long rssBefore = ProcessStatusKb("VmRSS");
    Clock::time_point start = Clock::now();
    CSMFImporter importer(&song);
    const bool imported = importer.ImportFile(argv[1]);
    const double importMs = Milliseconds(start);
    if (!written.empty())
        std::remove(written.c_str());
    if (!imported) {
        std::fprintf(stderr, "smf_bench: %s is not a readable Standard MIDI File\n", argv[1]);
        return 1;
    }
    const long rssSong = ProcessStatusKb("VmRSS");
    const long peakImport = ProcessStatusKb("VmHWM");

    double exportMs = 0;
    if (argc == 3) {
        start = Clock::now();
        if (!CSMFExporter(&song).ExportFile(argv[2])) {
            std::fprintf(stderr, "smf_bench: cannot write %s\n", argv[2]);
            return 1;
        }
        exportMs = Milliseconds(start);
    }
    std::printf("%sevents=%ld import_ms=%.1f export_ms=%.1f\n", prefix.c_str(), EventCount(song),
                importMs, exportMs);
    std::fprintf(stderr, "%ssong_kb=%ld import_peak_kb=%ld peak_rss_kb=%ld\n", prefix.c_str(),
                 rssSong - rssBefore,
                 peakImport - rssBefore, ProcessStatusKb("VmHWM"));
    return 0;
}
