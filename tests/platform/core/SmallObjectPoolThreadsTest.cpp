// The pool under the three threads that make and release events.
#include "SmallObjectPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace {

TEST(SmallObjectPoolThreadsTest, BlocksTakenOnOneThreadAreFreedOnAnother)
{
    constexpr int kRounds = 4;
    constexpr int kPerRound = 25000;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<void*> made(kPerRound);
        std::thread maker([&] {
            for (auto& p : made) {
                p = kiv::PoolAllocate(112);
                *static_cast<int*>(p) = 7;
            }
        });
        maker.join();
        // Every other round, one of the two gives its blocks back in runs.
        const bool batched = round % 2 == 1;
        std::thread a([&] {
            std::optional<kiv::PoolBatch> batch;
            if (batched)
                batch.emplace();
            for (size_t i = 0; i < made.size(); i += 2)
                kiv::PoolFree(made[i], 112);
        });
        std::thread b([&] {
            for (size_t i = 1; i < made.size(); i += 2)
                kiv::PoolFree(made[i], 112);
            for (int i = 0; i < 500; ++i)
                kiv::PoolFree(kiv::PoolAllocate(112), 112);
        });
        a.join();
        b.join();
    }
}

// Two threads in batches take the freed blocks of the same slabs while a third frees more: each
// block goes to one thread only (each writes its own mark over the whole block and finds it
// whole afterwards).
TEST(SmallObjectPoolThreadsTest, BatchesOnTwoThreadsNeverShareAFreedBlock)
{
    constexpr size_t kSize = 64;
    constexpr int kBlocks = 20000;
    std::vector<void*> made(kBlocks);
    for (auto& p : made)
        p = kiv::PoolAllocate(kSize);
    for (size_t i = 0; i < made.size(); i += 2)
        kiv::PoolFree(made[i], kSize);
    std::vector<void*> taken[2];
    const auto take = [&](int mark) {
        kiv::PoolBatch batch;
        for (int i = 0; i < kBlocks / 3; ++i) {
            void* p = kiv::PoolAllocate(kSize);
            std::memset(p, mark, kSize);
            taken[mark - 1].push_back(p);
        }
    };
    std::thread first(take, 1);
    std::thread second(take, 2);
    std::thread freer([&] {
        for (size_t i = 1; i < made.size(); i += 2)
            kiv::PoolFree(made[i], kSize);
    });
    first.join();
    second.join();
    freer.join();
    for (int mark : {1, 2}) {
        for (void* p : taken[mark - 1]) {
            const auto* bytes = static_cast<const unsigned char*>(p);
            ASSERT_TRUE(std::all_of(bytes, bytes + kSize, [mark](unsigned char b) { return b == mark; }));
            kiv::PoolFree(p, kSize);
        }
    }
}

}  // namespace
