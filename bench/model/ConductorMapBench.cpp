// Conversions the scheduler makes every period: tick <-> measure on the beat map and tick <->
// seconds on the tempo map, on maps of 1 and 200 sections, at ticks spread over the whole song.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "CBeatMap.h"
#include "CTempoMap.h"

namespace {

// Must stay a power of two: the timed loops index with i & (kQueries - 1), so i = 4096 wraps to
// entry 0 without a division.
constexpr int kQueries = 4096;  // a power of two, cycled through
constexpr int kSongTicks = 2000000;

CBeatMap MakeBeatMap(int sections)
{
    CBeatMap map;
    const int denominators[] = {2, 4, 8, 16};
    // One signature every fourth measure, each different from its neighbour.
    for (int i = 1; i < sections; ++i) {
        int measure = i * 4;
        // The position is computed from the signatures inserted so far, so the loop has to go
        // upward through the measures. i = 1 puts 3/4 at measure 4, i = 2 puts 4/8 at measure 8.
        map.InsertBeat(map.MeasureToTick(measure, 0, 0), 2 + i % 6, denominators[i % 4]);
    }
    return map;
}

CTempoMap MakeTempoMap(int sections)
{
    CTempoMap map;
    // One section means no SetTempo call at all. With 200, the changes fall every 10,000 ticks and
    // their values stay within 300000 to 999999.
    for (int i = 1; i < sections; ++i)
        map.SetTempo(i * (kSongTicks / sections), 300000 + (i * 7919) % 700000);
    return map;
}

std::vector<int> RandomTicks(int limit)
{
    // The fixed seed gives each run the same queries. limit must be positive, as it is the divisor
    // below; results lie in 0 to limit - 1.
    std::mt19937 random(1);
    std::vector<int> ticks(kQueries);
    for (int& t : ticks)
        t = int(random() % unsigned(limit));
    return ticks;
}

void TickToMeasure(benchmark::State& state)
{
    CBeatMap map = MakeBeatMap(int(state.range(0)));
    // For 200 sections the limit is the start of measure 808, past the last signature at measure
    // 796, so the final section is queried too.
    auto ticks = RandomTicks(map.MeasureToTick(int(state.range(0)) * 4 + 8, 0, 0));
    size_t i = 0;
    for (auto _ : state) {
        int m, b, t;
        map.TickToMBT(ticks[i++ & (kQueries - 1)], m, b, t);
        benchmark::DoNotOptimize(m);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(t);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["sections"] = double(map.size());
}

void MeasureToTick(benchmark::State& state)
{
    CBeatMap map = MakeBeatMap(int(state.range(0)));
    // The random values serve as measure numbers here, 0 to 807 for 200 sections.
    auto measures = RandomTicks(int(state.range(0)) * 4 + 8);
    size_t i = 0;
    for (auto _ : state) {
        int tick = map.MeasureToTick(measures[i++ & (kQueries - 1)], 1, 10);
        benchmark::DoNotOptimize(tick);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["sections"] = double(map.size());
}

void TickToSeconds(benchmark::State& state)
{
    CTempoMap map = MakeTempoMap(int(state.range(0)));
    auto ticks = RandomTicks(kSongTicks);
    size_t i = 0;
    for (auto _ : state) {
        double seconds = map.TickToSeconds(ticks[i++ & (kQueries - 1)]);
        benchmark::DoNotOptimize(seconds);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["sections"] = double(map.size());
}

void SecondsToTick(benchmark::State& state)
{
    CTempoMap map = MakeTempoMap(int(state.range(0)));
    // Converted before the timed loop, so that only the inverse conversion is measured.
    std::vector<double> seconds;
    for (int tick : RandomTicks(kSongTicks))
        seconds.push_back(map.TickToSeconds(tick));
    size_t i = 0;
    for (auto _ : state) {
        int tick = map.SecondsToTick(seconds[i++ & (kQueries - 1)]);
        benchmark::DoNotOptimize(tick);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["sections"] = double(map.size());
}

}  // namespace

// With 1 the map builders insert nothing, which gives a baseline for the 200-section figure.
BENCHMARK(TickToMeasure)->Arg(1)->Arg(200);
BENCHMARK(MeasureToTick)->Arg(1)->Arg(200);
BENCHMARK(TickToSeconds)->Arg(1)->Arg(200);
BENCHMARK(SecondsToTick)->Arg(1)->Arg(200);
