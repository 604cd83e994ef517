#pragma once
#include "Thread.h"
#include "sync/CSyncKernel.h"

class CSyncThreadHandler;

// A running thread whose body is a CSyncThreadHandler. The handler must outlive the thread;
// destroying the wrapper waits for a thread that is still ending, so its owner asks it to quit and
// sees its exit code change from STILL_ACTIVE first.
class CSyncThread : public CSyncKernel {
public:
    // Starts the thread at once. Throws the system's error code (unsigned long) when it cannot.
    explicit CSyncThread(CSyncThreadHandler& handler);

    kiv::Thread* GetHandle() const override { return static_cast<kiv::Thread*>(m_handle.get()); }

    // Always succeeds: STILL_ACTIVE while the thread runs, then the handler's result.
    BOOL GetExitCode(DWORD& exitCode) const;
    // THREAD_PRIORITY_*; FALSE when the system refuses.
    BOOL SetPriority(int priority);
    // Real-time scheduling where the user may have it, else the best nice value allowed
    // (kiv::Thread::RaiseForTiming); answers what the thread got.
    kiv::TimingPriority RaiseForTiming(int realtimePriority);
    DWORD GetThreadId() const { return m_nThreadId; }

private:
    DWORD m_nThreadId = 0;
};
