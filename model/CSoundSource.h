#pragma once
// The mute, solo and level state of a track that sounds (the second base of CMidiTrack).
//
// Threads: the user-interface thread sets mute and solo, the scheduler on the timer thread reads
// them and keeps the level (the velocity sum and count of the notes sounding), which the mixer
// reads. Every field is atomic and relaxed: each is a value of its own and publishes nothing
// else. Sum and count live in one word so that a reader never pairs a sum with another count.
#include <atomic>
#include <cstdint>

class CSoundSource {
public:
    CSoundSource() = default;
    // Keeps mute and solo; the level starts at 0.
    CSoundSource(const CSoundSource& other);
    CSoundSource& operator=(const CSoundSource&) = delete;
    virtual ~CSoundSource() = default;

    virtual bool IsMuted() const { return m_bMute.load(std::memory_order_relaxed); }
    virtual bool IsSolo() const { return m_bSolo.load(std::memory_order_relaxed); }
    virtual void SetMute(bool mute) { m_bMute.store(mute, std::memory_order_relaxed); }
    virtual void SetSolo(bool solo) { m_bSolo.store(solo, std::memory_order_relaxed); }
    // Count 1, sum = value.
    virtual void StartLevel(int value);
    // Adds a sent note's velocity, or at its note-off subtracts it (a negative value); returns the
    // new count.
    virtual int AddLevel(int value);
    // Sum / max(count, 1).
    virtual int GetLevel() const;
    void ResetPlayState() { m_level.store(0, std::memory_order_relaxed); }

private:
    static std::uint64_t Pack(std::int32_t sum, std::int32_t count)
    {
        return std::uint64_t(std::uint32_t(sum)) << 32 | std::uint32_t(count);
    }
    static std::int32_t Sum(std::uint64_t level) { return std::int32_t(level >> 32); }
    static std::int32_t Count(std::uint64_t level) { return std::int32_t(level & 0xFFFFFFFFu); }

    std::atomic<bool> m_bMute{false};
    std::atomic<bool> m_bSolo{false};
    std::atomic<std::uint64_t> m_level{0};
};
