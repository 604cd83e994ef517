// Edits that must not walk the whole song for every event: erasing 10,000 notes one by one with
// their gaps closed from a track of 100,000 notes (target 50 ms), and 10,000 lookups by serial on
// a song of 200,000 events (target 10 ms in all). Both build the song outside the timing.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "CBeatMap.h"
#include "CEventList.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CSong.h"
#include "NoteSongs.h"

namespace {

// One key throughout, so every note of a track is in one voice line.
std::unique_ptr<CSong> MakeSong(int tracks, int notesPerTrack, std::vector<CMidiEvent*>* notes)
{
    return MakeNoteSong<CSong>(tracks, notesPerTrack, 1, notes);
}

void BM_EraseClosingGaps(benchmark::State& state)
{
    const int total = 100000;
    const int erased = 10000;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<CMidiEvent*> notes;
        std::unique_ptr<CSong> song = MakeSong(1, total, &notes);
        auto* track = static_cast<CMidiTrack*>(song->GetTracks().front());
        CPart* part = track->GetParts().begin()->second.get();
        // Every tenth note, as a selection spread over the track.
        CEventList selection;
        for (int i = 0; i < total; i += total / erased)
            selection.Add(notes[size_t(i)]);
        state.ResumeTiming();
        song->RemoveEvents(selection, part, true, true, true);
        state.PauseTiming();
        if (part->GetEvents().GetCount() != total - erased)
            state.SkipWithError("wrong count");
        selection.RemoveAll();
        song.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EraseClosingGaps)->Unit(benchmark::kMillisecond);

// 10,000 lookups by serial. With cold indexes the timing includes building one index per track
// from its events (the first lookup after a load or a renumbering); warm, the indexes already
// exist, as during an editing session where Insert and Erase keep them.
void FindBySerial(benchmark::State& state, bool cold)
{
    std::vector<CMidiEvent*> notes;
    std::unique_ptr<CSong> song = MakeSong(16, 12500, &notes);
    std::mt19937 random(7);
    std::vector<int> serials;
    for (int i = 0; i < 10000; ++i)
        serials.push_back(notes[random() % notes.size()]->GetSerial());
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            for (CTrack* track : song->GetTracks()) {
                for (const auto& part : static_cast<CMidiTrack*>(track)->GetParts())
                    part.second->GetEvents().ForgetSerialIndex();
            }
            state.ResumeTiming();
        }
        int found = 0;
        for (int serial : serials) {
            for (CTrack* track : song->GetTracks()) {
                if (static_cast<CMidiTrack*>(track)->FindEventBySerial(serial)) {
                    ++found;
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(found);
    }
}

void BM_FindBySerialColdIndex(benchmark::State& state)
{
    FindBySerial(state, true);
}
BENCHMARK(BM_FindBySerialColdIndex)->Unit(benchmark::kMillisecond);

void BM_FindBySerialWarmIndex(benchmark::State& state)
{
    FindBySerial(state, false);
}
BENCHMARK(BM_FindBySerialWarmIndex)->Unit(benchmark::kMillisecond);

}  // namespace
