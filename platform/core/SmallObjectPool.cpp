#include "SmallObjectPool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <sys/mman.h>

namespace kiv {
namespace {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = kMaxPooledSize / kGranule;
constexpr std::size_t kSlabBytes = 64 * 1024;

// Under AddressSanitizer every block is a heap block of its own, so that a use after free of an
// event is still caught, and so that LeakSanitizer sees the pointers that pooled objects hold
// (it does not search our mapped slabs). g++ says so with __SANITIZE_ADDRESS__, clang through
// __has_feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIV_POOL_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(KIV_POOL_UNDER_ASAN)
constexpr bool kBypass = true;
#else
constexpr bool kBypass = false;
#endif

struct FreeBlock {
    FreeBlock* next;
};

// A slab is aligned to its size, so a block finds its slab by masking its address. Blocks are
// handed out of one slab until it is full, and freed blocks go back to their own slab: a list
// built in one go lies in few slabs, however scattered the blocks freed before it were. A slab
// whose blocks are all free starts again from its first block, so that a song loaded after
// another was closed lies in address order, which is what lets a walk in tick order stream
// through memory instead of waiting on each event.
struct Slab {
    FreeBlock* free = nullptr;
    char* bumpNext = nullptr;  // the never-used tail
    char* bumpEnd = nullptr;
    char* first = nullptr;     // the first block
    std::size_t used = 0;
    Slab* nextPartial = nullptr;
    bool inPartialList = false;
};

struct SizeClass {
    std::mutex lock;
    Slab* current = nullptr;  // the slab blocks come from
    Slab* partial = nullptr;  // other slabs with free blocks
    // Blocks handed out. Written only under the lock, so a plain load and store keep it (no
    // second locked instruction per block); GetPoolStats reads it without the lock.
    std::atomic<std::size_t> usedBlocks{0};
};

struct Pool {
    std::array<SizeClass, kClasses> classes;
    std::atomic<std::size_t> slabBytes{0};
};

void CountBlock(SizeClass& sc, bool taken)
{
    const std::size_t used = sc.usedBlocks.load(std::memory_order_relaxed);
    sc.usedBlocks.store(taken ? used + 1 : used - 1, std::memory_order_relaxed);
}

// Never destroyed: objects may be freed by static destructors that run after ours would.
Pool& ThePool()
{
    static Pool* pool = new Pool;
    return *pool;
}

std::size_t ClassOf(std::size_t size)
{
    return (size + kGranule - 1) / kGranule - 1;
}

Slab* SlabOf(void* p)
{
    return reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t(kSlabBytes - 1));
}

// Slabs are cut from 1 MiB runs mapped straight from the system and trimmed to the slab
// alignment, so that aligning them wastes nothing.
constexpr std::size_t kSlabsPerRun = 16;

void* MapSlab()
{
    static std::mutex lock;
    static char* next = nullptr;
    static char* end = nullptr;
    std::lock_guard guard(lock);
    if (next == end) {
        const std::size_t run = kSlabsPerRun * kSlabBytes;
        void* mapped = mmap(nullptr, run + kSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        char* raw = static_cast<char*>(mapped);
        char* aligned = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(raw) + kSlabBytes - 1) & ~std::uintptr_t(kSlabBytes - 1));
        if (aligned > raw)
            munmap(raw, std::size_t(aligned - raw));
        char* tail = aligned + run;
        if (std::size_t tailBytes = std::size_t(raw + run + kSlabBytes - tail))
            munmap(tail, tailBytes);
        next = aligned;
        end = tail;
    }
    void* slab = next;
    next += kSlabBytes;
    return slab;
}

Slab* NewSlab(Pool& pool)
{
    void* memory = MapSlab();
    pool.slabBytes.fetch_add(kSlabBytes, std::memory_order_relaxed);
    auto* slab = new (memory) Slab;
    slab->first = static_cast<char*>(memory) + ((sizeof(Slab) + kGranule - 1) / kGranule) * kGranule;
    slab->bumpNext = slab->first;
    slab->bumpEnd = static_cast<char*>(memory) + kSlabBytes;
    return slab;
}

// A block of the current slab, or nothing when it is full. Class lock held.
void* TakeFrom(Slab* slab, std::size_t block)
{
    if (slab->free) {
        FreeBlock* b = slab->free;
        slab->free = b->next;
        ++slab->used;
        return b;
    }
    if (slab->bumpNext + block <= slab->bumpEnd) {
        void* p = slab->bumpNext;
        slab->bumpNext += block;
        ++slab->used;
        return p;
    }
    return nullptr;
}

// A block of the class, from a new slab when the current one is full. Class lock held.
void* TakeLocked(Pool& pool, SizeClass& sc, std::size_t block)
{
    void* p = sc.current ? TakeFrom(sc.current, block) : nullptr;
    while (!p) {
        if (sc.partial) {
            sc.current = sc.partial;
            sc.partial = sc.current->nextPartial;
            sc.current->inPartialList = false;
        } else {
            sc.current = NewSlab(pool);
        }
        p = TakeFrom(sc.current, block);
    }
    CountBlock(sc, true);
    return p;
}

// Class lock held.
void FreeLocked(SizeClass& sc, void* p)
{
    Slab* slab = SlabOf(p);
    if (--slab->used == 0) {
        slab->free = nullptr;
        slab->bumpNext = slab->first;
    } else {
        auto* b = static_cast<FreeBlock*>(p);
        b->next = slab->free;
        slab->free = b;
    }
    if (slab != sc.current && !slab->inPartialList) {
        slab->nextPartial = sc.partial;
        sc.partial = slab;
        slab->inPartialList = true;
    }
    CountBlock(sc, false);
}

// The blocks a thread's batch took and has not handed out yet, per class, handed out in the order
// they were taken (address order within a slab, as without a batch); and the blocks it freed and
// has not given back yet, given back in the order they were freed.
constexpr std::size_t kRunBlocks = 64;

struct BatchRuns {
    struct Run {
        void* blocks[kRunBlocks];
        std::size_t next = 0;
        std::size_t count = 0;
        // A slab's whole list of freed blocks, taken under the lock at once and handed out after
        // the blocks above: popping them one by one under the lock waited on each block's memory
        // while the other threads of a build waited for the lock. They count as used in their
        // slab, so that it cannot start again from its first block meanwhile.
        FreeBlock* list = nullptr;
        std::size_t listCount = 0;
    };
    struct Freed {
        void* blocks[kRunBlocks];
        std::size_t count = 0;
    };
    std::array<Run, kClasses> runs;
    std::array<Freed, kClasses> freed;
};

void GiveBackFreed(BatchRuns::Freed& freed, std::size_t index)
{
    if (freed.count == 0)
        return;
    // Each block is written on its way back: its memory is asked for before the lock is taken.
    for (std::size_t i = 0; i < freed.count; ++i)
        __builtin_prefetch(freed.blocks[i], 1);
    SizeClass& sc = ThePool().classes[index];
    std::lock_guard guard(sc.lock);
    for (std::size_t i = 0; i < freed.count; ++i)
        FreeLocked(sc, freed.blocks[i]);
    freed.count = 0;
}

thread_local BatchRuns* t_batchRuns = nullptr;
constexpr std::size_t kPrefetchAhead = 8;
constexpr std::uintptr_t kLine = 64;  // the processor's cache line

// The blocks of a run are about to be written whole, most of them memory no cache holds (a
// song's load writes its events one after another): asking for a later one early lets its lines
// arrive while the one before is filled, where waiting for each in turn was most of the load.
void PrefetchBlock(void* p, std::size_t block)
{
    const auto first = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t last = first + block - 1;
    for (std::uintptr_t line = first & ~std::uintptr_t(kLine - 1); line <= last; line += kLine)
        __builtin_prefetch(reinterpret_cast<const void*>(line), 1);
}

void* TakeFromBatch(BatchRuns& batch, std::size_t index)
{
    BatchRuns::Run& run = batch.runs[index];
    const std::size_t block = (index + 1) * kGranule;
    if (run.next == run.count && !run.list) {
        Pool& pool = ThePool();
        SizeClass& sc = pool.classes[index];
        std::lock_guard guard(sc.lock);
        // Counted as they come, so that the blocks of a run cut short by a failed mapping go back.
        run.next = run.count = 0;
        while (run.count < kRunBlocks) {
            Slab* slab = sc.current;
            if (slab && slab->free) {
                // Every block the slab has cut and does not count as used is on its list.
                const std::size_t n = std::size_t(slab->bumpNext - slab->first) / block - slab->used;
                run.list = slab->free;
                run.listCount = n;
                slab->free = nullptr;
                slab->used += n;
                const std::size_t used = sc.usedBlocks.load(std::memory_order_relaxed);
                sc.usedBlocks.store(used + n, std::memory_order_relaxed);
                break;
            }
            if (slab && slab->bumpNext + block <= slab->bumpEnd) {
                // The untouched tail of a slab: many blocks at once.
                const std::size_t room = std::size_t(slab->bumpEnd - slab->bumpNext) / block;
                const std::size_t n = std::min(kRunBlocks - run.count, room);
                for (std::size_t i = 0; i < n; ++i)
                    run.blocks[run.count++] = slab->bumpNext + i * block;
                slab->bumpNext += n * block;
                slab->used += n;
                const std::size_t used = sc.usedBlocks.load(std::memory_order_relaxed);
                sc.usedBlocks.store(used + n, std::memory_order_relaxed);
                continue;
            }
            run.blocks[run.count++] = TakeLocked(pool, sc, block);
        }
        for (std::size_t i = 0; i < kPrefetchAhead && i < run.count; ++i)
            PrefetchBlock(run.blocks[i], block);
        if (run.list)
            PrefetchBlock(run.list, block);
    }
    if (run.next < run.count) {
        if (run.next + kPrefetchAhead < run.count)
            PrefetchBlock(run.blocks[run.next + kPrefetchAhead], block);
        return run.blocks[run.next++];
    }
    // The next block of the list is asked for while the caller fills this one.
    FreeBlock* b = run.list;
    run.list = b->next;
    --run.listCount;
    if (run.list)
        PrefetchBlock(run.list, block);
    return b;
}

// The rest of a list a batch took goes back to its slab at once; its end is found before the
// lock is taken.
void GiveBackList(BatchRuns::Run& run, SizeClass& sc)
{
    if (!run.list)
        return;
    FreeBlock* tail = run.list;
    while (tail->next)
        tail = tail->next;
    Slab* slab = SlabOf(run.list);
    std::lock_guard guard(sc.lock);
    slab->used -= run.listCount;
    const std::size_t used = sc.usedBlocks.load(std::memory_order_relaxed);
    sc.usedBlocks.store(used - run.listCount, std::memory_order_relaxed);
    if (slab->used == 0) {
        slab->free = nullptr;
        slab->bumpNext = slab->first;
    } else {
        tail->next = slab->free;
        slab->free = run.list;
    }
    if (slab != sc.current && !slab->inPartialList) {
        slab->nextPartial = sc.partial;
        sc.partial = slab;
        slab->inPartialList = true;
    }
    run.list = nullptr;
    run.listCount = 0;
}

}  // namespace

PoolBatch::PoolBatch() : m_active(!kBypass && t_batchRuns == nullptr)
{
    if (m_active)
        t_batchRuns = new BatchRuns;
}

PoolBatch::~PoolBatch()
{
    if (!m_active)
        return;
    BatchRuns* batch = t_batchRuns;
    t_batchRuns = nullptr;
    Pool& pool = ThePool();
    for (std::size_t index = 0; index < kClasses; ++index) {
        GiveBackFreed(batch->freed[index], index);
        BatchRuns::Run& run = batch->runs[index];
        SizeClass& sc = pool.classes[index];
        GiveBackList(run, sc);
        if (run.next == run.count)
            continue;
        std::lock_guard guard(sc.lock);
        // Backwards, so that the slab's free list hands them out again in address order.
        for (std::size_t i = run.count; i-- > run.next;)
            FreeLocked(sc, run.blocks[i]);
    }
    delete batch;
}

void* PoolAllocate(std::size_t size)
{
    if (kBypass || size == 0 || size > kMaxPooledSize)
        return ::operator new(size ? size : 1);
    const std::size_t index = ClassOf(size);
    if (BatchRuns* batch = t_batchRuns)
        return TakeFromBatch(*batch, index);
    Pool& pool = ThePool();
    SizeClass& sc = pool.classes[index];
    std::lock_guard guard(sc.lock);
    return TakeLocked(pool, sc, (index + 1) * kGranule);
}

void PoolFree(void* p, std::size_t size) noexcept
{
    if (p == nullptr)
        return;
    if (kBypass || size == 0 || size > kMaxPooledSize) {
        ::operator delete(p);
        return;
    }
    const std::size_t index = ClassOf(size);
    if (BatchRuns* batch = t_batchRuns) {
        BatchRuns::Freed& freed = batch->freed[index];
        freed.blocks[freed.count++] = p;
        if (freed.count == kRunBlocks)
            GiveBackFreed(freed, index);
        return;
    }
    SizeClass& sc = ThePool().classes[index];
    std::lock_guard guard(sc.lock);
    FreeLocked(sc, p);
}

PoolStats GetPoolStats()
{
    Pool& pool = ThePool();
    std::size_t used = 0;
    for (std::size_t i = 0; i < kClasses; ++i)
        used += pool.classes[i].usedBlocks.load(std::memory_order_relaxed) * (i + 1) * kGranule;
    return {pool.slabBytes.load(std::memory_order_relaxed), used};
}

}  // namespace kiv
