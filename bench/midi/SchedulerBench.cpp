// One scheduler period, as the MIDI thread runs it every 10 ms: the clock, the prefetch of the
// next window when it falls due, and the output of the due events through the port table to a
// device, on a song of sixteen tracks with a note every thirty-second on each (about 64 notes
// and their releases a second per track). Target: well under a millisecond a period (a tenth of
// the period); the figure to watch is the mean, the prefetch periods show in the maximum.
#include <benchmark/benchmark.h>

#include <memory>

#include "CBeatMap.h"
#include "CMidiDevice.h"
#include "CMidiEvent.h"
#include "CMidiInstList.h"
#include "CMidiThreadCore.h"
#include "CMidiTrack.h"
#include "CPlaybackClock.h"
#include "CPortEntry.h"
#include "CSong.h"

namespace {

constexpr int kTracks = 16;
constexpr int kBars = 64;
constexpr int kStep = 60;  // a thirty-second note

class ManualClock : public CPlaybackClock {
public:
    kiv::MidiStamp Now() override { return now; }
    void Pause(DWORD) override {}
    kiv::MidiStamp now = 1'000'000'000;
};

// Swallows every message after the port table has encoded and cached it.
class NullDevice : public CMidiDevice {
public:
    NullDevice() : CMidiDevice("null", MIDI_DEVICE_OUTPUT) {}
    CString Open(int) override { return "OK"; }
    void Close() override {}
    void Send(const CMidiEvent& event) override { benchmark::DoNotOptimize(event.GetA()); }
};

void SchedulerPeriod(benchmark::State& state)
{
    g_pCurrentBeatMap = CBeatMap::GetGlobal();
    CreatePortTable();
    NullDevice device;
    GetPortEntry(0)->SetFlags(MIDI_DEVICE_OUTPUT);
    GetPortEntry(0)->SetResetKind(RESET_NONE);
    GetPortEntry(0)->SetDevice(&device);
    {
        CSong song;
        for (int t = 0; t < kTracks; ++t) {
            auto* track = new CMidiTrack;
            track->SetChannel(t);
            song.AddTrack(track, false);
            for (int tick = 0; tick < kBars * 1920; tick += kStep)
                song.InsertTrackEvent(track, new CMidiEvent(0, t, tick, MEK_NOTE, 40 + t + tick / kStep % 12, 100, 0,
                                                            kStep - 10));
        }
        song.SetLoop(true);
        ManualClock clock;
        CMidiThreadCore core(clock);
        core.SetSong(&song);
        core.Start();
        for (auto _ : state) {
            clock.now += 10'000'000;
            core.Tick();
        }
        state.SetItemsProcessed(state.iterations());
        core.Stop();
    }
    GetPortEntry(0)->SetDevice(nullptr);
    DeletePortTable();
    DeleteMidiInstList();
}
BENCHMARK(SchedulerPeriod)->Unit(benchmark::kMicrosecond);

}  // namespace
