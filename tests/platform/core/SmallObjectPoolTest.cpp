#include "SmallObjectPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// As the pool itself asks: g++ says AddressSanitizer with __SANITIZE_ADDRESS__, clang through
// __has_feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIV_TEST_POOL_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(KIV_TEST_POOL_UNDER_ASAN)
constexpr bool kPooled = false;  // AddressSanitizer sees every block as a heap block
#else
constexpr bool kPooled = true;
#endif

TEST(SmallObjectPoolTest, BlocksAreDistinctAlignedAndCounted)
{
    const kiv::PoolStats before = kiv::GetPoolStats();
    std::vector<void*> blocks;
    for (int i = 0; i < 5000; ++i) {
        void* p = kiv::PoolAllocate(112);
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
        std::fill_n(static_cast<char*>(p), 112, char(i));  // the whole block is ours
        blocks.push_back(p);
    }
    std::vector<void*> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    if (kPooled) {
        EXPECT_EQ(kiv::GetPoolStats().usedBytes - before.usedBytes, 5000u * 112);
    }
    for (void* p : blocks)
        kiv::PoolFree(p, 112);
    if (kPooled) {
        EXPECT_EQ(kiv::GetPoolStats().usedBytes, before.usedBytes);
    }
}

TEST(SmallObjectPoolTest, ABlockFreedInAnyOrderIsReusedAndAnEmptiedSlabRestartsInAddressOrder)
{
    if (!kPooled)
        GTEST_SKIP() << "blocks come from the heap under AddressSanitizer";
    std::vector<void*> blocks;
    for (int i = 0; i < 2000; ++i)
        blocks.push_back(kiv::PoolAllocate(48));
    const kiv::PoolStats full = kiv::GetPoolStats();
    // Free every other block, then the rest backwards: the slabs end up wholly free.
    for (size_t i = 0; i < blocks.size(); i += 2)
        kiv::PoolFree(blocks[i], 48);
    for (size_t i = blocks.size() - 1; i < blocks.size(); i -= 2)
        kiv::PoolFree(blocks[i], 48);

    std::vector<void*> again;
    for (int i = 0; i < 2000; ++i)
        again.push_back(kiv::PoolAllocate(48));
    EXPECT_EQ(kiv::GetPoolStats().slabBytes, full.slabBytes) << "no new slab for reused blocks";
    int ascending = 0;
    for (size_t i = 1; i < again.size(); ++i)
        ascending += again[i] > again[i - 1];
    EXPECT_GT(ascending, 1990) << "a refilled slab hands its blocks out in address order";
    for (void* p : again)
        kiv::PoolFree(p, 48);
}

// Blocks taken in runs: distinct and in address order like those taken one by one, freed at any
// time (those freed in the batch go back in runs, more of them than one run holds), and the run's
// unused blocks back in the pool when the batch ends (an inner batch leaves the outer one in
// charge).
TEST(SmallObjectPoolTest, ABatchHandsOutDistinctBlocksAndGivesBackWhatItDidNotUse)
{
    const kiv::PoolStats before = kiv::GetPoolStats();
    std::vector<std::pair<void*, size_t>> kept;
    {
        kiv::PoolBatch batch;
        for (int i = 0; i < 600; ++i) {
            const size_t size = i % 3 == 0 ? 48 : 112;
            void* p = kiv::PoolAllocate(size);
            std::fill_n(static_cast<char*>(p), size, char(i));
            if (i % 5 == 0)
                kiv::PoolFree(p, size);
            else
                kept.emplace_back(p, size);
            kiv::PoolBatch inner;
        }
    }
    std::vector<std::pair<void*, size_t>> sorted = kept;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end(),
                                 [](const auto& a, const auto& b) { return a.first == b.first; }),
              sorted.end());
    size_t keptBytes = 0;
    for (const auto& block : kept)
        keptBytes += block.second;
    if (kPooled) {
        EXPECT_EQ(kiv::GetPoolStats().usedBytes - before.usedBytes, keptBytes);
    }
    for (const auto& block : kept)
        kiv::PoolFree(block.first, block.second);
    if (kPooled) {
        EXPECT_EQ(kiv::GetPoolStats().usedBytes, before.usedBytes);
    }
}

// A batch takes the freed blocks of a slab all at once and hands them out one by one: none of
// them is one still held, none is handed out twice, no slab is mapped while freed blocks wait,
// and the ones it did not hand out go back when it ends, counted, so that the slabs start again
// from their first blocks once everything is freed.
TEST(SmallObjectPoolTest, ABatchHandsOutFreedBlocksOnceAndGivesBackTheRest)
{
    if (!kPooled)
        GTEST_SKIP() << "blocks come from the heap under AddressSanitizer";
    constexpr size_t kSize = 80;
    const kiv::PoolStats before = kiv::GetPoolStats();
    std::vector<void*> held;
    for (int i = 0; i < 3000; ++i)
        held.push_back(kiv::PoolAllocate(kSize));
    const kiv::PoolStats full = kiv::GetPoolStats();
    std::vector<void*> kept;
    for (size_t i = 0; i < held.size(); ++i) {
        if (i % 2)
            kiv::PoolFree(held[i], kSize);
        else
            kept.push_back(held[i]);
    }
    for (size_t taken : {size_t(1), size_t(400), size_t(1500)}) {
        SCOPED_TRACE(taken);
        std::vector<void*> fresh;
        {
            kiv::PoolBatch batch;
            for (size_t i = 0; i < taken; ++i) {
                void* p = kiv::PoolAllocate(kSize);
                std::fill_n(static_cast<char*>(p), kSize, char(i));
                fresh.push_back(p);
            }
        }
        std::vector<void*> all = kept;
        all.insert(all.end(), fresh.begin(), fresh.end());
        std::sort(all.begin(), all.end());
        EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a block handed out twice";
        EXPECT_EQ(kiv::GetPoolStats().slabBytes, full.slabBytes) << "a slab mapped while freed blocks waited";
        EXPECT_EQ(kiv::GetPoolStats().usedBytes - before.usedBytes, (kept.size() + taken) * kSize);
        for (void* p : fresh)
            kiv::PoolFree(p, kSize);
    }
    for (void* p : kept)
        kiv::PoolFree(p, kSize);
    EXPECT_EQ(kiv::GetPoolStats().usedBytes, before.usedBytes);
    std::vector<void*> again;
    for (int i = 0; i < 3000; ++i)
        again.push_back(kiv::PoolAllocate(kSize));
    EXPECT_EQ(kiv::GetPoolStats().slabBytes, full.slabBytes);
    int ascending = 0;
    for (size_t i = 1; i < again.size(); ++i)
        ascending += again[i] > again[i - 1];
    EXPECT_GT(ascending, 2990) << "emptied slabs start again from their first blocks";
    for (void* p : again)
        kiv::PoolFree(p, kSize);
}

TEST(SmallObjectPoolTest, LargeAndEmptySizesGoToTheHeap)
{
    void* big = kiv::PoolAllocate(kiv::kMaxPooledSize + 1);
    void* none = kiv::PoolAllocate(0);
    ASSERT_NE(big, nullptr);
    ASSERT_NE(none, nullptr);
    kiv::PoolFree(big, kiv::kMaxPooledSize + 1);
    kiv::PoolFree(none, 0);
    kiv::PoolFree(nullptr, 16);
}

}  // namespace
