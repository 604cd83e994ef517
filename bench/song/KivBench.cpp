// Song file speed: stores and loads a song built in memory with N notes (--notes N, or N alone;
// 200,000 when none) or a song file given by its path, and prints
//   notes=<n> bytes=<b> store_ms=<t> load_ms=<t> identical=<yes|no>
// where identical tells whether a second store of the loaded song equals the first, then
//   notes=<n> song_kb=<k> load_peak_kb=<k>
// the memory the loaded song holds (pool blocks and heap) and the peak resident size the load
// added above the size before it. A fresh process is the fair measure of the peak: the built
// song's pool slabs serve the loaded one.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include "CArchive.h"
#include "CBeatMap.h"
#include "CFile.h"
#include "CGameLoopSetting.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "ProcessMemory.h"
#include "SmallObjectPool.h"

namespace {
constexpr int kDefaultNotes = 200000;
constexpr int kTracks = 16;
constexpr int kStep = 120;  // ticks between one track's notes

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void AddTracks(CKivSong& song)
{
    CTrack::s_nNextId = 0;
    for (int i = 0; i < kTracks; ++i) {
        auto* track = new CMidiTrack;
        track->SetChannel(i);
        song.AddTrack(track, false);
    }
}

// The notes spread over the sixteen tracks, one part each, every note on its own tick.
void BuildSong(CKivSong& song, int notes)
{
    AddTracks(song);
    int perTrack = (notes + kTracks - 1) / kTracks;
    int index = 0;
    for (CTrack* track : song.GetTracks()) {
        auto& midi = static_cast<CMidiTrack&>(*track);
        std::unique_ptr<CPart> part = midi.CreatePart(nullptr);
        part->SetTick(0);
        part->SetLength(perTrack * kStep);
        CEventList& events = midi.AddPart(std::move(part))->GetEvents();
        for (int i = 0; i < perTrack && index < notes; ++i, ++index) {
            auto* note = new CMidiEvent(0, midi.GetChannel(), i * kStep, MEK_NOTE, 48 + i % 36,
                                        100, 0, kStep / 2);
            note->SetTrack(&midi, true);
            events.Add(note);
        }
    }
    song.InitDisplayOrder();
    song.UpdateEnd(true);
}

// The whole file, as the document writes it: the song, then the loop setting.
void StoreFile(const CKivSong& song, const std::string& path)
{
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    song.Store(ar);
    g_gameLoopSetting.Store(ar);
    ar.Close();
    file.Close();
}

void LoadFile(CKivSong& song, const std::string& path)
{
    CFile file(path.c_str(), CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    song.Load(ar, true);
    g_gameLoopSetting.Load(ar);
}

std::vector<BYTE> ReadBytes(const std::string& path)
{
    CFile file(path.c_str(), CFile::modeRead);
    std::vector<BYTE> bytes(size_t(file.GetLength()));
    if (!bytes.empty() && file.Read(bytes.data(), UINT(bytes.size())) != bytes.size())
        throw CFileException(CFileException::endOfFile);
    return bytes;
}

// Bytes held in pool blocks and on the heap (small and mapped blocks alike).
long long HeldBytes()
{
    struct mallinfo2 heap = mallinfo2();
    return static_cast<long long>(kiv::GetPoolStats().usedBytes + heap.uordblks + heap.hblkhd);
}

int CountNotes(const CSong& song)
{
    int notes = 0;
    for (const CTrack* track : song.GetTracks()) {
        const auto* midi = dynamic_cast<const CMidiTrack*>(track);
        if (!midi)
            continue;
        for (const auto& part : midi->GetParts()) {
            for (const auto& entry : part.second->GetEvents()) {
                const auto* event = dynamic_cast<const CMidiEvent*>(entry.second);
                notes += event && event->GetKind() == MEK_NOTE;
            }
        }
    }
    return notes;
}
}  // namespace

int main(int argc, char** argv)
{
    const char* argument = argc > 1 ? argv[1] : nullptr;
    if (argc == 3 && std::strcmp(argv[1], "--notes") == 0)
        argument = argv[2];
    else if (argc > 2 || (argument && std::strcmp(argument, "--notes") == 0)) {
        std::fprintf(stderr, "usage: kiv_bench [--notes N | N | FILE.kiv]\n");
        return 2;
    }
    bool isNumber = argument && *argument && std::strspn(argument, "0123456789") == std::strlen(argument);
    const char* tmp = std::getenv("TMPDIR");
    std::string base = std::string(tmp ? tmp : "/tmp") + "/kiv_bench_" + std::to_string(getpid());
    std::string first = base + "_1.kiv", second = base + "_2.kiv";
    int rc = 0;
    try {
        double storeMs = 0, loadMs = 0;
        long long heldBefore = 0, heldAfter = 0;
        long rssBefore = 0, peakLoad = 0;
        auto loaded = std::make_unique<CKivSong>();
        if (argument && !isNumber) {
            Clock::time_point start = Clock::now();
            LoadFile(*loaded, argument);
            loadMs = Milliseconds(start);
            start = Clock::now();
            StoreFile(*loaded, first);
            storeMs = Milliseconds(start);
            loaded = std::make_unique<CKivSong>();
            LoadFile(*loaded, first);
        } else {
            int notes = argument ? std::atoi(argument) : kDefaultNotes;
            {
                CKivSong built;
                BuildSong(built, notes);
                Clock::time_point start = Clock::now();
                StoreFile(built, first);
                storeMs = Milliseconds(start);
            }
            // The song loads into a fresh song, as the document's does after New.
            loaded = std::make_unique<CKivSong>();
            // The serials start again, as in a program that has just started: the loaded ones
            // then raise the counter.
            CMusicEvent::s_nNextSerial = 1;
            heldBefore = HeldBytes();
            rssBefore = ProcessStatusKb("VmRSS");
            Clock::time_point start = Clock::now();
            LoadFile(*loaded, first);
            loadMs = Milliseconds(start);
            heldAfter = HeldBytes();
            peakLoad = ProcessStatusKb("VmHWM") - rssBefore;
        }
        StoreFile(*loaded, second);
        std::vector<BYTE> bytes = ReadBytes(first);
        bool identical = bytes == ReadBytes(second);
        const int notes = CountNotes(*loaded);
        std::printf("notes=%d bytes=%zu store_ms=%.1f load_ms=%.1f identical=%s\n", notes,
                    bytes.size(), storeMs, loadMs, identical ? "yes" : "no");
        if (heldAfter > 0)
            std::printf("notes=%d song_kb=%lld load_peak_kb=%ld\n", notes,
                        (heldAfter - heldBefore) / 1024, std::max(peakLoad, 0L));
        rc = identical ? 0 : 1;
    } catch (const CException& e) {
        std::fprintf(stderr, "kiv_bench: %s\n", e.what());
        rc = 2;
    }
    std::remove(first.c_str());
    std::remove(second.c_str());
    return rc;
}
