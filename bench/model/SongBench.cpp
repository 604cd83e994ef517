// The scheduler's prefetch on a large song: CSong::CollectEvents for one 10 ms window (ten ticks
// at 120 quarter notes a minute) of a song of 200,000 events in sixteen tracks, with tie merging
// on, as the timer thread runs it every period. Target: 20 microseconds a call.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "CBeatMap.h"
#include "CEventList.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CPart.h"
#include "CSong.h"

namespace {

constexpr int kTracks = 16;
constexpr int kEventsPerTrack = 12500;  // 200,000 in all
constexpr int kStep = 60;               // a thirty-second note
constexpr int kWindowTicks = 10;        // 10 ms at 480 ticks a half second
constexpr int kTieEvery = 16;           // every sixteenth note starts a tie chain of two

std::unique_ptr<CSong> MakeSong()
{
    g_pCurrentBeatMap = CBeatMap::GetGlobal();
    CTrack::s_nNextId = 0;
    auto song = std::make_unique<CSong>();
    for (int t = 0; t < kTracks; ++t) {
        auto* track = new CMidiTrack;
        track->SetChannel(t);
        song->AddTrack(track, false);
        CPart* part = song->PreparePart(track, kEventsPerTrack * kStep);
        CEventList& events = part->GetEvents();
        CMidiEvent* previous = nullptr;
        for (int i = 0; i < kEventsPerTrack; ++i) {
            auto* note = new CMidiEvent(0, t, i * kStep + t, MEK_NOTE, 40 + t, 100, 0, kStep);
            note->SetTrack(track, true);
            if (i % kTieEvery == 0) {
                note->SetTied(true);
            } else if (previous && (i - 1) % kTieEvery == 0) {
                note->SetTied(true);
                note->SetTieFrom(previous->GetSerial());
                previous->SetTieTo(note->GetSerial());
            }
            events.Add(note);
            previous = note;
        }
    }
    return song;
}

void BM_CollectEvents10ms(benchmark::State& state)
{
    std::unique_ptr<CSong> song = MakeSong();
    const int span = kEventsPerTrack * kStep;
    CEventList out;
    std::vector<SMergedTie> ties;
    int from = 0;
    size_t collected = 0;
    for (auto _ : state) {
        song->CollectEvents(from, from + kWindowTicks - 1, out, false, &ties);
        collected += out.size();
        out.RemoveAll();
        ties.clear();
        from += kWindowTicks;
        if (from + kWindowTicks > span)
            from = 0;
    }
    state.counters["events/call"] =
        benchmark::Counter(double(collected), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CollectEvents10ms)->Unit(benchmark::kMicrosecond);

}  // namespace
