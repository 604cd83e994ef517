// The pool under the three threads that make and release events.
#include "SmallObjectPool.h"

#include <gtest/gtest.h>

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

}  // namespace
