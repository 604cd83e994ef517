// The event list under a song-sized load: filing a million notes, walking them in order, finding
// a tick range, and what one note costs in memory while it sits in a list.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "CEventList.h"
#include "SmallObjectPool.h"
#include "CMidiEvent.h"

namespace {

constexpr int kNotes = 1000000;
constexpr int kChord = 4;           // notes per tick
constexpr int kStep = 120;          // a sixteenth note
constexpr int kWindowTicks = 1920;  // one 4/4 measure, the span the player prefetches at most

// Bytes asked of operator new while counting is on (single-threaded use only).
bool g_counting = false;
size_t g_requested = 0;

int TickOf(int i)
{
    return i / kChord * kStep;
}

std::vector<CMusicEvent*> MakeNotes(bool shuffled)
{
    std::vector<CMusicEvent*> notes;
    notes.reserve(kNotes);
    for (int i = 0; i < kNotes; ++i)
        notes.push_back(new CMidiEvent(0, 0, TickOf(i), MEK_NOTE, 48 + i % kChord * 4, 100, 0, 110));
    if (shuffled)
        std::shuffle(notes.begin(), notes.end(), std::mt19937(42));
    return notes;
}

// Filing notes in tick order (loading, importing, recording) and in random order (edits).
void InsertNotes(benchmark::State& state, bool shuffled)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<CMusicEvent*> notes = MakeNotes(shuffled);
        auto list = std::make_unique<CEventList>();
        state.ResumeTiming();
        for (CMusicEvent* note : notes)
            list->Add(note);
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
    state.counters["per_event"] = benchmark::Counter(
        kNotes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_InsertNotesInTickOrder(benchmark::State& state)
{
    InsertNotes(state, false);
}
BENCHMARK(BM_InsertNotesInTickOrder)->Unit(benchmark::kMillisecond);

void BM_InsertNotesShuffled(benchmark::State& state)
{
    InsertNotes(state, true);
}
BENCHMARK(BM_InsertNotesShuffled)->Unit(benchmark::kMillisecond);

CEventList& SongList()
{
    static CEventList* list = [] {
        auto* l = new CEventList;
        for (CMusicEvent* note : MakeNotes(false))
            l->Add(note);
        return l;
    }();
    return *list;
}

// Reads every event's tick and kind, as the player and the views do.
void BM_WalkNotes(benchmark::State& state)
{
    const CEventList& list = SongList();
    for (auto _ : state) {
        long long sum = 0;
        for (const auto& entry : list)
            sum += entry.second->GetTick() + static_cast<const CMidiEvent*>(entry.second)->GetKind();
        benchmark::DoNotOptimize(sum);
    }
    state.counters["per_event"] = benchmark::Counter(
        kNotes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WalkNotes)->Unit(benchmark::kMillisecond);

// The first and last entry of a one-measure window at a random place.
void BM_FindTickRange(benchmark::State& state)
{
    const CEventList& list = SongList();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> start(0, TickOf(kNotes - 1));
    for (auto _ : state) {
        int from = start(random);
        auto first = list.lower_bound(from);
        auto last = list.upper_bound(from + kWindowTicks - 1);
        benchmark::DoNotOptimize(first);
        benchmark::DoNotOptimize(last);
    }
}
BENCHMARK(BM_FindTickRange);

// The player's prefetch: the events of a one-measure window copied into a counting list.
void BM_GetEventsInRange(benchmark::State& state)
{
    const CEventList& list = SongList();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> start(0, TickOf(kNotes - 1));
    for (auto _ : state) {
        int from = start(random);
        CEventList window;
        list.GetEventsInRange(window, {from, from + kWindowTicks - 1});
        benchmark::DoNotOptimize(window.GetCount());
    }
}
BENCHMARK(BM_GetEventsInRange);

// Bytes the heap has handed out, mapped blocks included.
size_t HeapInUse()
{
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Bytes per note in a list: on the heap (mallinfo2, with its headers and rounding) and as asked
// for (the objects themselves). Events and list nodes come from the small-object pool's slabs:
// they count as the slabs mapped for them, or as the blocks handed out where earlier benchmarks
// left free blocks to reuse.
void BM_NoteMemory(benchmark::State& state)
{
    constexpr int kCount = 100000;
    for (auto _ : state) {
        malloc_trim(0);
        const size_t before = HeapInUse();
        const kiv::PoolStats poolBefore = kiv::GetPoolStats();
        g_requested = 0;
        g_counting = true;
        auto list = std::make_unique<CEventList>();
        for (int i = 0; i < kCount; ++i)
            list->Add(new CMidiEvent(0, 0, TickOf(i), MEK_NOTE, 60, 100, 0, 110));
        g_counting = false;
        const size_t after = HeapInUse();
        const kiv::PoolStats poolAfter = kiv::GetPoolStats();
        const double slabs = double(poolAfter.slabBytes - poolBefore.slabBytes);
        const double blocks = double(poolAfter.usedBytes - poolBefore.usedBytes);
        // The list object itself is not part of a note's cost.
        state.counters["heap_bytes_per_note"] =
            (double(after - before) + std::max(slabs, blocks) - double(sizeof(CEventList))) / kCount;
        state.counters["requested_bytes_per_note"] =
            (double(g_requested) + blocks - double(sizeof(CEventList))) / kCount;
        state.counters["sizeof_CMidiEvent"] = double(sizeof(CMidiEvent));
    }
}
BENCHMARK(BM_NoteMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

void* operator new(size_t size)
{
    if (g_counting)
        g_requested += size;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// Kept out of line so that the compiler does not pair a new-expression with free().
[[gnu::noinline]] void operator delete(void* p) noexcept
{
    std::free(p);
}

[[gnu::noinline]] void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
