// The send path with stamps: what one stamped send costs the scheduler's thread on the capture
// port and on the synthesizer (whose renderer plays it later), what the renderer pays to play
// the queued messages, and how far from its stamp a note starts in the synthesizer's output.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "FluidSynthPort.h"
#include "MemoryMidiPorts.h"
#include "MidiResult.h"
#include "MidiStamp.h"

namespace {

constexpr kiv::MidiStamp kMs = 1'000'000;
// Sends between two renders: about what a dense passage queues in one scheduler period.
constexpr int kBatch = 512;

std::unique_ptr<kiv::MidiPortBackend> OpenCapture()
{
    std::vector<std::unique_ptr<kiv::MidiPortBackend>> ports;
    kiv::MemoryMidiPorts::AddPorts(ports);
    ports[0]->Open();
    kiv::MemoryMidiPorts::TakeCaptured();
    return std::move(ports[0]);
}

std::unique_ptr<kiv::FluidSynthPort> OpenSynth()
{
    auto port = std::make_unique<kiv::FluidSynthPort>(kiv::FluidSynthPort::Options{"/usr/share/sounds/sf2/TimGM6mb.sf2", false});
    if (port->Open() != S_OK || port->DownloadGMInstruments() != S_OK)
        return nullptr;
    return port;
}

// A stamped note-on or note-off, as the scheduler sends them.
DWORD NoteMessage(int i)
{
    return (i & 1 ? 0x00000080u : 0x00640090u) | DWORD(40 + (i >> 1) % 40) << 8 | DWORD((i >> 1) % 15);
}

void BM_StampedSendToCapture(benchmark::State& state)
{
    std::unique_ptr<kiv::MidiPortBackend> port = OpenCapture();
    const kiv::MidiStamp stamp = kiv::MidiStampNow() + 30 * kMs;
    int i = 0;
    for (auto _ : state) {
        kiv::ScopedMidiStamp scope(stamp + i);
        benchmark::DoNotOptimize(port->SendShort(NoteMessage(i)));
        if (++i % kBatch == 0) {
            state.PauseTiming();
            kiv::MemoryMidiPorts::TakeCaptured();
            state.ResumeTiming();
        }
    }
    kiv::MemoryMidiPorts::TakeCaptured();
}
BENCHMARK(BM_StampedSendToCapture);

// The sender's side only: the renderer drains the queue outside the timing.
void BM_StampedSendToFluidSynth(benchmark::State& state)
{
    std::unique_ptr<kiv::FluidSynthPort> port = OpenSynth();
    if (!port) {
        state.SkipWithError("no SoundFont");
        return;
    }
    std::vector<float> samples(64 * 2);
    int i = 0;
    for (auto _ : state) {
        kiv::ScopedMidiStamp scope(kiv::MidiStampNow() - 1);  // due: the next render plays it
        benchmark::DoNotOptimize(port->SendShort(NoteMessage(i)));
        if (++i % kBatch == 0) {
            state.PauseTiming();
            port->Render(samples.data(), 64);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_StampedSendToFluidSynth);

// The renderer's side: one 64-frame block that plays a batch of queued controller changes,
// against the same block with none (the difference, divided by the batch, is the cost of playing
// one, FluidSynth's share included).
void BM_FluidSynthRenderBlock(benchmark::State& state)
{
    std::unique_ptr<kiv::FluidSynthPort> port = OpenSynth();
    if (!port) {
        state.SkipWithError("no SoundFont");
        return;
    }
    const int messages = int(state.range(0));
    std::vector<float> samples(64 * 2);
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int m = 0; m < messages; ++m, ++i) {
            kiv::ScopedMidiStamp scope(kiv::MidiStampNow() - 1);
            port->SendShort(0x00000BB0u | DWORD(i % 16) | DWORD(i % 128) << 16);  // expression
        }
        state.ResumeTiming();
        port->Render(samples.data(), 64);
    }
    state.counters["messages"] = messages;
}
BENCHMARK(BM_FluidSynthRenderBlock)->Arg(0)->Arg(64);

// Where a note stamped ahead starts in the output, against its stamp: rendered at once in one
// piece whose first frame sounds at the time of the call (taken as the middle of the call).
void BM_FluidSynthOnsetError(benchmark::State& state)
{
    std::unique_ptr<kiv::FluidSynthPort> port = OpenSynth();
    if (!port) {
        state.SkipWithError("no SoundFont");
        return;
    }
    const int rate = port->SampleRate();
    std::vector<float> samples(size_t(rate / 10) * 2);  // 100 ms
    double errorSum = 0, errorMin = 1e300, errorMax = -1e300, callSum = 0;
    int notes = 0;
    for (auto _ : state) {
        const kiv::MidiStamp stamp = kiv::MidiStampNow() + 20 * kMs + (notes * 137 % 1000) * 1000;
        {
            kiv::ScopedMidiStamp scope(stamp);
            port->SendShort(0x00643C90);
        }
        const kiv::MidiStamp before = kiv::MidiStampNow();
        port->Render(samples.data(), rate / 10);
        const kiv::MidiStamp after = kiv::MidiStampNow();
        const auto loud = std::find_if(samples.begin(), samples.end(), [](float s) { return std::fabs(s) > 1e-6f; });
        const auto onset = kiv::MidiStamp((loud - samples.begin()) / 2);
        const double error = double(before + (after - before) / 2 + onset * 1'000'000'000 / rate - stamp) / 1e3;
        errorSum += error;
        errorMin = std::min(errorMin, error);
        errorMax = std::max(errorMax, error);
        callSum += double(after - before) / 1e3;
        ++notes;
        state.PauseTiming();
        port->SendShort(0x00003C80);
        // The release and the reverb die away before the next note.
        for (int i = 0; i < 100 && std::any_of(samples.begin(), samples.end(), [](float s) { return std::fabs(s) > 1e-7f; }); ++i)
            port->Render(samples.data(), rate / 10);
        state.ResumeTiming();
    }
    state.counters["mean_error_us"] = errorSum / notes;
    state.counters["min_error_us"] = errorMin;
    state.counters["max_error_us"] = errorMax;
    state.counters["render_call_us"] = callSum / notes;
}
BENCHMARK(BM_FluidSynthOnsetError)->Iterations(100);

}  // namespace
