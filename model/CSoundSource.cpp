/*
 * Keeps mute, solo and a packed level. A copy takes only the two switches, and AddLevel retries
 * until its update lands.
 */
#include "CSoundSource.h"

#include <algorithm>

CSoundSource::CSoundSource(const CSoundSource& other)
    : m_bMute(other.IsMuted()), m_bSolo(other.IsSolo())
{
}

void CSoundSource::StartLevel(int value)
{
    m_level.store(Pack(value, 1), std::memory_order_relaxed);
}

int CSoundSource::AddLevel(int value)
{
    std::uint64_t old = m_level.load(std::memory_order_relaxed);
    std::uint64_t next;
    do {
        // A value of 0 counts as a start. The sum is added unsigned so that overflow wraps.
        int count = Count(old) + (value >= 0 ? 1 : -1);
        next = Pack(std::int32_t(std::uint32_t(Sum(old)) + std::uint32_t(value)), count);
    } while (!m_level.compare_exchange_weak(old, next, std::memory_order_relaxed));
    return Count(next);
}

int CSoundSource::GetLevel() const
{
    std::uint64_t level = m_level.load(std::memory_order_relaxed);
    return Sum(level) / std::max(Count(level), 1);
}
