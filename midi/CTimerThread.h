#pragma once
// A thread with a message queue that owns one periodic timer. The creator starts a CSyncThread on
// it and waits for the ready event before posting anything; the thread then runs until WM_QUIT.
// Timer commands (WM_KIV_TIMER_COMMAND with a CThreadMessage) start and stop the timer; every
// other message goes to OnMessage. Ticks run on this thread, between messages.
#include <atomic>
#include <memory>

#include "CMultimediaTimerCallback.h"
#include "ThreadMessageQueue.h"
#include "sync/CSyncThreadHandler.h"

class CMultimediaTimer;
class CSyncEvent;

namespace kiv {
class Waitable;
}

class CTimerThread : public CMultimediaTimerCallback, public CSyncThreadHandler {
public:
    // readyEvent is signalled once the thread's queue exists; it need not outlive that moment.
    // periodMs is the period until the first start command names one.
    CTimerThread(CSyncEvent& readyEvent, UINT periodMs);
    // After the thread has ended: stops and deletes the timer.
    ~CTimerThread() override;

    bool OnTick() override;
    void OnStarted() override;
    void OnStopped() override;
    virtual void KillTimer();
    virtual void OnMessage(const kiv::ThreadMessage& message);
    // The message loop; answers 0 after WM_QUIT, WAIT_FAILED when waiting fails.
    virtual DWORD Run();

    DWORD ThreadHandlerProc() override;

    // Any thread.
    DWORD GetTickCount() const { return m_nTickCount.load(std::memory_order_relaxed); }
    // This thread: the period (ms) of the last start command.
    UINT GetPeriod() const { return m_nPeriod; }

protected:
    // True for WM_QUIT. Handles timer commands (deleting their message object) and passes every
    // other message to OnMessage.
    bool Dispatch(const kiv::ThreadMessage& message);
    // A message left in the queue when the thread ends (a stop command the timer posted to itself
    // while it was killed): frees what it carries. The base frees timer commands.
    virtual void DiscardMessage(const kiv::ThreadMessage& message);
    // Waits until one of objects (at most 63) is signalled or a message is queued, running the
    // timer's periods as they fall due meanwhile. Answers the object's index, count for a message,
    // or WAIT_FAILED.
    DWORD WaitForWork(kiv::Waitable* const* objects, DWORD count);

    CMultimediaTimer& GetTimer() { return *m_pTimer; }

private:
    CSyncEvent* m_pReadyEvent;
    std::unique_ptr<CMultimediaTimer> m_pTimer;
    UINT m_nPeriod;
    UINT m_nTimerCommand;
    // Written by this thread's ticks, read by anyone.
    std::atomic<DWORD> m_nTickCount{0};
};
