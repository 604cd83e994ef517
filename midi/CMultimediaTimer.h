#pragma once
// A periodic timer whose periods run on the thread that owns it: that thread waits on
// GetWaitable() together with its message queue and calls RunDuePeriods when the wait reports the
// timer. Deadlines are absolute and a late thread gets every missed period at once, so the owner's
// clock never slows down; and since ticks and the owner's messages share one thread, a command
// never runs in the middle of a tick.
#include <mutex>

#include "PeriodicTimer.h"

class CMultimediaTimerCallback;

// The error of a timer that cannot be created (the multimedia timer services' "cannot do").
constexpr DWORD TIMERR_NOCANDO = 97;

class CMultimediaTimer {
public:
    explicit CMultimediaTimer(CMultimediaTimerCallback& owner);
    // Stops a running timer (the owner hears OnStopped) and turns away later callbacks.
    ~CMultimediaTimer();
    CMultimediaTimer(const CMultimediaTimer&) = delete;
    CMultimediaTimer& operator=(const CMultimediaTimer&) = delete;

    // Owner's thread. Stops first (so starting a running timer restarts it), clamps the delay and
    // the resolution (ms) into the periods the platform offers, calls the owner's OnStarted and
    // answers true; on failure error holds TIMERR_NOCANDO and OnStarted is not called.
    bool Start(UINT delay, DWORD& error, UINT resolution);
    // Owner's thread. Calls the owner's OnStopped when the timer was running.
    void Stop();

    kiv::Waitable& GetWaitable() { return m_periodic; }
    // Owner's thread: one callback per period that ended since the last call.
    void RunDuePeriods();

    UINT GetDelay() const { return m_nDelay; }
    UINT GetResolution() const { return m_nResolution; }
    bool IsRunning() const { return m_nTimerId != 0; }

private:
    // One period. Takes no lock: it runs on the owner's thread, like Start and Stop.
    static void TimerCallback(CMultimediaTimer* timer);
    void StopLocked();

    static constexpr DWORD kAlive = 0xF5F5F5F5;

    CMultimediaTimerCallback& m_owner;
    UINT m_nDelay = 0;       // ms, 0 while stopped
    UINT m_nResolution = 0;  // ms, 0 while stopped
    UINT m_nTimerId = 0;     // 0 while stopped; set only after OnStarted returned
    bool m_bStopRequested = false;
    // Serialises Stop with destruction, which may run on another thread once the owner's ended.
    std::mutex m_lock;
    DWORD m_dwGuard = kAlive;
    kiv::PeriodicTimer m_periodic;
};
