/*
 * Wraps one timerfd, opened by the constructor and closed by the destructor. Start arms it, and
 * TakeElapsedPeriods reads the kernel's count of ended periods, which the read also clears. If the
 * descriptor could not be opened, m_fd stays negative and Start, Stop and TakeElapsedPeriods each
 * test for that.
 */
#include "PeriodicTimer.h"

#include <cerrno>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace kiv {

PeriodicTimer::PeriodicTimer() : m_fd(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {}

PeriodicTimer::~PeriodicTimer()
{
    if (m_fd >= 0)
        close(m_fd);
}

int PeriodicTimer::Start(DWORD periodMs)
{
    // The constructor does not keep its errno, so EMFILE stands for any failed creation.
    if (m_fd < 0)
        return EMFILE;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const timespec period{time_t(periodMs / 1000), long(periodMs % 1000) * 1000000L};
    timespec first{now.tv_sec + period.tv_sec, now.tv_nsec + period.tv_nsec};
    // Carries into the seconds, since timerfd_settime refuses 1000000000 ns or more: 0.9 s plus
    // 0.25 s becomes 1 s and 150000000 ns.
    if (first.tv_nsec >= 1000000000L) {
        first.tv_nsec -= 1000000000L;
        ++first.tv_sec;
    }
    const itimerspec spec{period, first};
    return timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &spec, nullptr) == 0 ? 0 : errno;
}

void PeriodicTimer::Stop()
{
    if (m_fd < 0)
        return;
    // Setting the timer, even to disarmed, also clears the count of periods not yet read.
    const itimerspec disarmed{};
    timerfd_settime(m_fd, 0, &disarmed, nullptr);
}

std::uint64_t PeriodicTimer::TakeElapsedPeriods()
{
    std::uint64_t periods = 0;
    // With no period ended, the non-blocking read fails at once, which counts as 0.
    if (m_fd < 0 || read(m_fd, &periods, sizeof periods) != sizeof periods)
        return 0;
    return periods;
}

}  // namespace kiv
