/*
 * Starts a thread on a handler's ThreadHandlerProc in the constructor and passes later calls on to
 * the held kiv::Thread.
 */
#include "sync/CSyncThread.h"

#include "sync/CSyncThreadHandler.h"

CSyncThread::CSyncThread(CSyncThreadHandler& handler)
{
    int error = 0;
    std::unique_ptr<kiv::Thread> thread =
        kiv::Thread::Start([&handler] { return handler.ThreadHandlerProc(); }, error);
    if (!thread) {
        m_nStatus = DWORD(error);
        // The cast matters to callers: a catch clause for unsigned long does not take an int.
        throw static_cast<unsigned long>(error);
    }
    // Read before the move, which leaves the local pointer null.
    m_nThreadId = thread->Id();
    m_handle = std::move(thread);
    m_nStatus = 0;
}

BOOL CSyncThread::GetExitCode(DWORD& exitCode) const
{
    exitCode = GetHandle()->ExitCode();
    return TRUE;
}

BOOL CSyncThread::SetPriority(int priority)
{
    return GetHandle()->SetPriority(priority) ? TRUE : FALSE;
}

kiv::TimingPriority CSyncThread::RaiseForTiming(int realtimePriority)
{
    return GetHandle()->RaiseForTiming(realtimePriority);
}
