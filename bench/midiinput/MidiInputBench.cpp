// MIDI input on the MIDI thread: the parser alone, and the whole path from bytes to the record
// track's take (no port attached, so the echo costs nothing here).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "CEventList.h"
#include "CMidiInputHost.h"
#include "CMidiInputPath.h"
#include "CMidiInputRender.h"
#include "CMidiTrack.h"
#include "CSong.h"

namespace {

// A played passage: notes with running status, a controller, clock bytes, a system-exclusive
// message now and then.
std::vector<BYTE> PlayedStream(int notes)
{
    std::vector<BYTE> stream;
    for (int i = 0; i < notes; ++i) {
        const BYTE key = BYTE(36 + i % 48);
        stream.insert(stream.end(), {0x90, key, 0x64, 0xF8, key, 0x00});
        if (i % 16 == 0)
            stream.insert(stream.end(), {0xB0, 0x07, BYTE(i % 128)});
        if (i % 64 == 0)
            stream.insert(stream.end(), {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7});
    }
    return stream;
}

struct CountingRender : CMidiInputRender {
    CountingRender() : CMidiInputRender(2) {}
    long messages = 0;
    void OnShortMessage(int, int, int) override { ++messages; }
    void OnSysEx(const BYTE*, int) override { ++messages; }
};

void BM_Parse(benchmark::State& state)
{
    const std::vector<BYTE> stream = PlayedStream(1000);
    CountingRender render;
    for (auto _ : state)
        render.Parse(stream.data(), stream.size());
    benchmark::DoNotOptimize(render.messages);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
}
BENCHMARK(BM_Parse);

class BenchHost : public CMidiInputHost {
public:
    CSong song;
    int inputTick = 0;
    CSong* GetInputSong() override { return &song; }
    int GetInputTick() override { return inputTick += 5; }
    int GetEndLimit() override { return 0x7FFFFFFF; }
    void NotifyInput(WPARAM, LPARAM) override {}
};

// Bytes to take: note on and off pairs recorded into a take that already holds range(0) events,
// each closed by its note-off.
void BM_RecordNotes(benchmark::State& state)
{
    BenchHost host;
    auto* track = new CMidiTrack("record");
    track->SetSelected(true);
    track->SetRecord(true);
    host.song.AddTrack(track, true);
    CMidiInputPath path(host);
    const std::vector<BYTE> filler = PlayedStream(int(state.range(0)));
    const std::vector<BYTE> pair = {0x90, 0x3C, 0x64, 0x3C, 0x00};
    for (auto _ : state) {
        state.PauseTiming();
        track->TakeRecordBuffer();
        path.Parse(filler.data(), filler.size());
        state.ResumeTiming();
        for (int i = 0; i < 100; ++i)
            path.Parse(pair.data(), pair.size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 200);
}
BENCHMARK(BM_RecordNotes)->Arg(0)->Arg(10000);

// A key held while many others are played: its note-off walks back over the whole take.
void BM_CloseLongHeldNote(benchmark::State& state)
{
    BenchHost host;
    auto* track = new CMidiTrack("record");
    track->SetSelected(true);
    track->SetRecord(true);
    host.song.AddTrack(track, true);
    CMidiInputPath path(host);
    const std::vector<BYTE> held = {0x90, 0x18, 0x64};
    const std::vector<BYTE> filler = PlayedStream(int(state.range(0)));
    const std::vector<BYTE> release = {0x18, 0x00};
    for (auto _ : state) {
        state.PauseTiming();
        track->TakeRecordBuffer();
        path.Parse(held.data(), held.size());
        path.Parse(filler.data(), filler.size());
        state.ResumeTiming();
        path.Parse(release.data(), release.size());
    }
}
BENCHMARK(BM_CloseLongHeldNote)->Arg(1000)->Arg(10000);

}  // namespace
