#pragma once
// A periodic timer on absolute deadlines (timerfd, CLOCK_MONOTONIC): the n-th period ends at start
// + n * period however late its owner looks, and every period that ended since the owner last
// looked is counted, so a late owner catches up instead of slowing the clock down.
#include <cstdint>

#include "Waitable.h"

namespace kiv {

class PeriodicTimer : public Waitable {
public:
    // The periods a timer accepts, in milliseconds.
    static constexpr DWORD kMinPeriodMs = 1;
    static constexpr DWORD kMaxPeriodMs = 1000000;

    PeriodicTimer();
    ~PeriodicTimer() override;
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;

    // Arms the timer: the first period ends periodMs from now. Answers 0 or errno (also when the
    // descriptor could not be created).
    int Start(DWORD periodMs);
    // Disarms the timer and forgets the periods not yet taken.
    void Stop();
    // The number of periods that ended since the last call (0 when none); never blocks.
    std::uint64_t TakeElapsedPeriods();

    int PollFd() const override { return m_fd; }
    bool TryAcquire() override { return true; }

private:
    int m_fd;
};

}  // namespace kiv
