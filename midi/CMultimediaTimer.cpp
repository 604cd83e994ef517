/*
 * Runs a periodic timer whose elapsed periods the caller collects by calling RunDuePeriods, which
 * ticks the owner once per period. A nonzero timer id marks it as running; Start and Stop tell the
 * owner about each change.
 */
#include "CMultimediaTimer.h"

#include <algorithm>
#include <atomic>

#include "CMultimediaTimerCallback.h"

namespace {

UINT NextTimerId()
{
    static std::atomic<UINT> s_nextId{1};
    UINT id = s_nextId.fetch_add(1, std::memory_order_relaxed);
    // Zero means stopped, so when the counter wraps from 4294967295 to 0 the next value, 1, is
    // taken.
    return id != 0 ? id : s_nextId.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

CMultimediaTimer::CMultimediaTimer(CMultimediaTimerCallback& owner) : m_owner(owner) {}

CMultimediaTimer::~CMultimediaTimer()
{
    std::lock_guard lock(m_lock);
    StopLocked();
    m_dwGuard = 0;
}

bool CMultimediaTimer::Start(UINT delay, DWORD& error, UINT resolution)
{
    error = 0;
    Stop();
    m_nResolution = std::clamp<UINT>(resolution, kiv::PeriodicTimer::kMinPeriodMs, kiv::PeriodicTimer::kMaxPeriodMs);
    m_nDelay = std::clamp<UINT>(delay, kiv::PeriodicTimer::kMinPeriodMs, kiv::PeriodicTimer::kMaxPeriodMs);
    if (m_periodic.Start(m_nDelay) != 0) {
        m_nResolution = 0;
        m_nDelay = 0;
        error = TIMERR_NOCANDO;
        return false;
    }
    m_owner.OnStarted();
    m_nTimerId = NextTimerId();
    return true;
}

void CMultimediaTimer::Stop()
{
    std::lock_guard lock(m_lock);
    StopLocked();
}

void CMultimediaTimer::StopLocked()
{
    // A repeated stop finds the id already zero, so OnStopped runs once per successful start.
    if (m_nTimerId != 0) {
        m_nTimerId = 0;
        m_periodic.Stop();
        m_owner.OnStopped();
        m_bStopRequested = false;
    }
    m_nResolution = 0;
    m_nDelay = 0;
}

void CMultimediaTimer::RunDuePeriods()
{
    // Three elapsed periods give three ticks in a row, fewer if one of them stops the timer.
    for (std::uint64_t periods = m_periodic.TakeElapsedPeriods(); periods > 0 && m_nTimerId != 0; --periods)
        TimerCallback(this);
}

void CMultimediaTimer::TimerCallback(CMultimediaTimer* timer)
{
    if (!timer || timer->m_dwGuard != kAlive)
        return;
    if (timer->m_bStopRequested) {
        timer->Stop();
        if (timer->m_bStopRequested)
            return;
    }
    // A false return stops the timer at the next period, before another tick.
    if (timer->m_nTimerId != 0 && !timer->m_owner.OnTick())
        timer->m_bStopRequested = true;
}
