#include "CTimerThread.h"

#include <array>

#include "CMultimediaTimer.h"
#include "CThreadMessage.h"
#include "MidiMessages.h"
#include "Waitable.h"
#include "sync/CSyncEvent.h"

namespace {

constexpr DWORD kMaxWaitObjects = MAXIMUM_WAIT_OBJECTS - 1;

}  // namespace

CTimerThread::CTimerThread(CSyncEvent& readyEvent, UINT periodMs)
    : m_pReadyEvent(&readyEvent),
      m_pTimer(std::make_unique<CMultimediaTimer>(*this)),
      m_nPeriod(periodMs),
      m_nTimerCommand(WM_KIV_TIMER_COMMAND)
{
}

CTimerThread::~CTimerThread() = default;

bool CTimerThread::OnTick()
{
    m_nTickCount.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void CTimerThread::OnStarted()
{
    m_nTickCount.store(0, std::memory_order_relaxed);
}

void CTimerThread::OnStopped() {}

void CTimerThread::KillTimer()
{
    m_pTimer->Stop();
}

void CTimerThread::OnMessage(const kiv::ThreadMessage&) {}

DWORD CTimerThread::ThreadHandlerProc()
{
    // Peeking creates the queue; only then may the creator post.
    kiv::ThreadMessage message;
    kiv::PeekThreadMessage(message, false);
    m_pReadyEvent->Set();
    const DWORD result = Run();
    KillTimer();
    // The queue goes with the thread: what its messages own goes first.
    while (kiv::PeekThreadMessage(message, true))
        DiscardMessage(message);
    return result;
}

void CTimerThread::DiscardMessage(const kiv::ThreadMessage& message)
{
    if (message.message == m_nTimerCommand)
        delete CThreadMessage::FromLParam(message.lParam);
}

DWORD CTimerThread::Run()
{
    for (;;) {
        if (WaitForWork(nullptr, 0) == WAIT_FAILED)
            return WAIT_FAILED;
        // One message per wake, so a period that falls due behind a burst of messages is not kept
        // waiting for the whole burst.
        kiv::ThreadMessage message;
        if (kiv::PeekThreadMessage(message, true) && Dispatch(message))
            return 0;
    }
}

bool CTimerThread::Dispatch(const kiv::ThreadMessage& message)
{
    if (message.message == WM_QUIT)
        return true;
    if (message.message != m_nTimerCommand) {
        OnMessage(message);
        return false;
    }
    // The message object is ours whatever its sub-command.
    const std::unique_ptr<CThreadMessage> command(CThreadMessage::FromLParam(message.lParam));
    if (!command)
        return false;
    switch (command->GetSubCommand()) {
    case TIMER_COMMAND_START: {
        m_nPeriod = UINT(command->GetValue());
        // A timer that cannot start stays silent: no OnStarted, so nothing waits for ticks.
        DWORD error = 0;
        m_pTimer->Start(m_nPeriod, error, 1);
        break;
    }
    case TIMER_COMMAND_STOP:
        m_pTimer->Stop();
        break;
    default:
        break;
    }
    return false;
}

DWORD CTimerThread::WaitForWork(kiv::Waitable* const* objects, DWORD count)
{
    if (count > kMaxWaitObjects)
        return WAIT_FAILED;
    std::array<kiv::Waitable*, kMaxWaitObjects + 1> waitables{};
    for (DWORD i = 0; i < count; ++i)
        waitables[i] = objects[i];
    waitables[count] = &m_pTimer->GetWaitable();
    for (;;) {
        const DWORD result = kiv::WaitForObjects(waitables.data(), count + 1, INFINITE, true);
        if (result == WAIT_OBJECT_0 + count) {
            m_pTimer->RunDuePeriods();
            continue;
        }
        if (result == WAIT_OBJECT_0 + count + 1)
            return WAIT_OBJECT_0 + count;
        return result;
    }
}
