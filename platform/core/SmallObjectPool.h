#pragma once
// Fixed-size blocks for the small objects a song holds by the hundred thousand (events and the
// nodes of event lists): taken from 64 KiB slabs mapped from the system, without the heap's
// per-block header and rounding, and kept on a free list per size class for reuse. Slabs are never returned; a
// deleted song's blocks serve the next one.
//
// Threads: any thread may allocate and free (the MIDI thread creates recorded events, the
// playback side may release the last reference of an event). Each size class has its own short
// lock around a pointer push or pop.
#include <cstddef>
#include <new>

namespace kiv {

// Sizes above this go to the global operator new.
inline constexpr std::size_t kMaxPooledSize = 256;

void* PoolAllocate(std::size_t size);
void PoolFree(void* p, std::size_t size) noexcept;

// While one lives, the blocks its thread allocates come from runs taken from the pool several at
// a time under one lock, where each block would take and release the lock: loading a song file
// allocates two blocks an event. The blocks of a run not handed out go back when it ends. The
// blocks its thread frees go back the same way, several under one lock (a staff rebuilt frees
// two blocks a symbol), the last of them when it ends. A batch made while another lives on the
// thread leaves the outer one in charge. Blocks taken in a batch may be freed on any thread at
// any time, as every block.
class PoolBatch {
public:
    PoolBatch();
    ~PoolBatch();
    PoolBatch(const PoolBatch&) = delete;
    PoolBatch& operator=(const PoolBatch&) = delete;

private:
    bool m_active;
};

struct PoolStats {
    std::size_t slabBytes;   // mapped for slabs
    std::size_t usedBytes;   // handed out and not yet freed, in block sizes
};
PoolStats GetPoolStats();

// A standard allocator over the pool, for node-based containers.
template <typename T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() noexcept = default;
    template <typename U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(PoolAllocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { PoolFree(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const PoolAllocator<U>&) const noexcept { return true; }
};

}  // namespace kiv
