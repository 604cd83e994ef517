// Cached seconds of positions shared by two reading threads (the user interface drawing, the
// scheduler converting under the song lock) while a third edits the tempo map under that lock:
// every answer is the map's answer for the version it reads, and nothing races.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "CPos.h"
#include "CTempoMap.h"
#include "ConductorMapHelpers.h"

namespace {

TEST(SecondsCacheThreadsTest, ReadersSharingPositionsAlwaysGetTheCurrentTimes)
{
    GlobalTempoMapRestorer restorer;
    std::shared_mutex songLock;  // stands in for the song lock of the tracks
    std::vector<CPos> positions(300);
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i].SetTick(int(i) * 997 % 400000);
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::atomic<long> reads{0};

    auto reader = [&] {
        while (!done.load(std::memory_order_acquire)) {
            {
                std::shared_lock lock(songLock);
                for (const CPos& pos : positions) {
                    double seconds = pos.GetSeconds();
                    if (seconds != g_tempoMap.TickToSeconds(pos.GetTick()))
                        wrong.fetch_add(1, std::memory_order_relaxed);
                }
            }
            reads.fetch_add(1, std::memory_order_relaxed);
            // Readers that never pause would keep the editor out of a reader-preferring lock.
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    };
    // The counter may be read without the lock at any time.
    auto watcher = [&] {
        int last = 0;
        while (!done.load(std::memory_order_acquire)) {
            int counter = g_tempoMap.GetChangeCounter();
            if (counter < last)
                wrong.fetch_add(1, std::memory_order_relaxed);
            last = counter;
        }
    };
    std::thread a(reader), b(reader), c(watcher);

    std::mt19937 random(3);
    for (int edit = 0; edit < 2000; ++edit) {
        std::unique_lock lock(songLock);
        int tick = int(random() % 300000);
        switch (edit % 3) {
        case 0: g_tempoMap.SetTempo(tick, 200000 + int(random() % 800000)); break;
        case 1: g_tempoMap.RemoveTempoAt(g_tempoMap.begin()->first); break;
        case 2: positions[random() % positions.size()].SetTick(tick); break;
        }
        lock.unlock();
        std::this_thread::yield();
    }
    while (reads.load() < 200)
        std::this_thread::yield();
    done.store(true, std::memory_order_release);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
