#pragma once
// A thread with the identity the message queues know it by: a process-wide id (never 0) that is
// fixed before the thread runs, an exit code readable while it runs, and a priority.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "Waitable.h"

constexpr DWORD STILL_ACTIVE = 259;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;

namespace kiv {

// The id of the calling thread; a thread that kiv::Thread did not start gets one on first use.
DWORD CurrentThreadId();

// What a thread whose timing matters was granted: real-time scheduling, a lower nice value than
// it had, or neither.
enum class TimingPriority { kNormal, kRaisedNice, kRealtime };

// The calling thread, which kiv::Thread need not have started (a library's audio thread), asks
// for what Thread::RaiseForTiming asks.
TimingPriority RaiseCurrentThreadForTiming(int realtimePriority);

class Thread : public KernelObject {
public:
    // Starts body on a new thread; nullptr when the system refuses, error then holds errno.
    static std::unique_ptr<Thread> Start(std::function<DWORD()> body, int& error);
    // Waits for the thread to end (it must be ending: the owner asked it to quit first); a thread
    // that destroys its own object is left to end by itself.
    ~Thread() override;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    DWORD Id() const { return m_id; }
    // STILL_ACTIVE until the body has returned, then its result.
    DWORD ExitCode() const { return m_exitCode.load(std::memory_order_acquire); }
    // Waits at most the timeout (ms, or INFINITE) for the body to return; true when it has. The
    // owner of a thread that does not end in time can then leave it to end by itself instead of
    // blocking in the destructor.
    bool WaitForExit(DWORD timeoutMs) const;
    // THREAD_PRIORITY_* mapped to the thread's nice value; false when the system refuses (raising
    // the priority needs CAP_SYS_NICE).
    bool SetPriority(int priority);
    // Asks real-time scheduling (SCHED_FIFO) at realtimePriority (1 to 99), or at the ceiling
    // RLIMIT_RTPRIO sets where that is all the user may have (members of an audio group); failing
    // that, the lowest nice value the user may set (CAP_SYS_NICE, RLIMIT_NICE) when it is below
    // the thread's own. Never fails: answers what the thread got.
    TimingPriority RaiseForTiming(int realtimePriority);

private:
    Thread() = default;

    DWORD m_id = 0;
    int m_tid = 0;  // the kernel's id of the thread, for setpriority()
    std::atomic<DWORD> m_exitCode{STILL_ACTIVE};
    mutable std::mutex m_exitMutex;
    mutable std::condition_variable m_exited;
    bool m_bEnded = false;  // under m_exitMutex: the body has returned
    std::thread m_thread;
};

}  // namespace kiv
