#pragma once
// A position's cached time in seconds, tied to the version of the tempo map it was computed from
// (the map's change counter). The user-interface thread and the scheduler on the timer thread may
// both read and fill the cache of one position at the same time, so the pair is kept like a
// sequence lock: the stamp is the sequence word, kBusy while a writer fills in the seconds.
//
// Only the filling is shared: changing the position's tick (which makes the cache stale) is an
// edit of the song and happens under the song's lock, never beside a reader of the same position.
#include <atomic>

class CSecondsCache {
public:
    static constexpr int kStale = -1;
    static constexpr int kBusy = -2;

    CSecondsCache() = default;
    CSecondsCache(const CSecondsCache& other) { CopyFrom(other); }
    CSecondsCache& operator=(const CSecondsCache& other)
    {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }

    // The cached seconds when they belong to map version counter; false otherwise.
    bool TryRead(int counter, double& seconds) const
    {
        int seen = m_nStamp.load(std::memory_order_acquire);
        if (seen != counter)
            return false;
        seconds = m_dSeconds.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        return m_nStamp.load(std::memory_order_relaxed) == seen;
    }

    // Stores seconds computed at map version counter unless another thread is storing right now
    // (that thread's answer is as good; this one is then simply not kept).
    void Offer(double seconds, int counter) const
    {
        int seen = m_nStamp.load(std::memory_order_relaxed);
        if (seen == kBusy
            || !m_nStamp.compare_exchange_strong(seen, kBusy, std::memory_order_acq_rel,
                                                 std::memory_order_relaxed))
            return;
        Publish(seconds, counter);
    }

    // Owner thread, under the song lock: replaces the cache outright.
    void Set(double seconds, int counter)
    {
        m_nStamp.store(kBusy, std::memory_order_relaxed);
        Publish(seconds, counter);
    }
    void Invalidate() { m_nStamp.store(kStale, std::memory_order_release); }

    // The cached value whatever its version (the song file carries it).
    double GetRaw() const { return m_dSeconds.load(std::memory_order_relaxed); }
    // Loading keeps the stored value but never trusts it.
    void SetRawStale(double seconds) { Set(seconds, kStale); }

private:
    void Publish(double seconds, int counter) const
    {
        // Readers that see the new seconds must also see the busy stamp, so they retry.
        std::atomic_thread_fence(std::memory_order_release);
        m_dSeconds.store(seconds, std::memory_order_relaxed);
        m_nStamp.store(counter, std::memory_order_release);
    }
    void CopyFrom(const CSecondsCache& other)
    {
        int stamp = other.m_nStamp.load(std::memory_order_acquire);
        double seconds = other.m_dSeconds.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (other.m_nStamp.load(std::memory_order_relaxed) != stamp)
            stamp = kStale;  // copied while another thread filled it: start stale
        Set(seconds, stamp == kBusy ? kStale : stamp);
    }

    mutable std::atomic<double> m_dSeconds{0.0};
    mutable std::atomic<int> m_nStamp{kStale};
};
