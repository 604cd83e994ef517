/*
 * Starts threads that carry a process-wide numeric id, lets others wait for their end, and raises
 * a thread's scheduling for timing work. Start gives the new thread its id and returns once the
 * kernel's thread id is known, which the priority calls need. The thread publishes its exit code
 * and ended flag under the exit mutex that WaitForExit waits on. Raising tries real-time
 * scheduling first, then a lower nice value, and reports which one took effect.
 */
#include "Thread.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <future>
#include <sched.h>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>

namespace kiv {

namespace {

std::atomic<DWORD> g_nextThreadId{1};
// 0 means no id yet; the counter starts at 1 so that the first ids differ from it.
thread_local DWORD t_threadId = 0;

DWORD NewThreadId()
{
    return g_nextThreadId.fetch_add(1, std::memory_order_relaxed);
}

constexpr int kLowestNice = -20;

TimingPriority RaiseThreadForTiming(pid_t tid, int realtimePriority)
{
    // A child process started from this thread goes back to normal scheduling.
    constexpr int kPolicy = SCHED_FIFO | SCHED_RESET_ON_FORK;
    sched_param param{};
    param.sched_priority =
        std::clamp(realtimePriority, sched_get_priority_min(SCHED_FIFO), sched_get_priority_max(SCHED_FIFO));
    if (sched_setscheduler(tid, kPolicy, &param) == 0)
        return TimingPriority::kRealtime;
    // Without CAP_SYS_NICE the user may have real-time priorities up to RLIMIT_RTPRIO.
    rlimit limit{};
    // With 70 wanted and a limit of 20, the second try asks for 20. A limit at or above the wanted
    // value would only repeat the call that just failed.
    if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur > 0
        && limit.rlim_cur < rlim_t(param.sched_priority)) {
        param.sched_priority = int(limit.rlim_cur);
        if (sched_setscheduler(tid, kPolicy, &param) == 0)
            return TimingPriority::kRealtime;
    }
    // -1 is also a valid nice value, so only errno, cleared first, tells a failure.
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, id_t(tid));
    if (current == -1 && errno != 0)
        return TimingPriority::kNormal;
    // RLIMIT_NICE lets an unprivileged user down to 20 - its value; CAP_SYS_NICE to the lowest.
    int allowed = 20;
    // A limit of 30 gives -10. The cap of 40 keeps an unlimited value from overflowing int and
    // stops at -20.
    if (getrlimit(RLIMIT_NICE, &limit) == 0)
        allowed = 20 - int(std::min<rlim_t>(limit.rlim_cur, 40));
    for (const int nice : {kLowestNice, allowed}) {
        // A thread already at or below a candidate value is left alone, so its priority never
        // drops here.
        if (nice < current && setpriority(PRIO_PROCESS, id_t(tid), nice) == 0)
            return TimingPriority::kRaisedNice;
    }
    return TimingPriority::kNormal;
}

}  // namespace

TimingPriority RaiseCurrentThreadForTiming(int realtimePriority)
{
    return RaiseThreadForTiming(gettid(), realtimePriority);
}

DWORD CurrentThreadId()
{
    // Threads not begun by Thread::Start get their id at their first call.
    if (t_threadId == 0)
        t_threadId = NewThreadId();
    return t_threadId;
}

std::unique_ptr<Thread> Thread::Start(std::function<DWORD()> body, int& error)
{
    std::unique_ptr<Thread> thread(new Thread);
    thread->m_id = NewThreadId();
    std::promise<int> tidPromise;
    std::future<int> tid = tidPromise.get_future();
    Thread* self = thread.get();
    try {
        thread->m_thread = std::thread([self, tidPromise = std::move(tidPromise), body = std::move(body)]() mutable {
            t_threadId = self->m_id;
            tidPromise.set_value(int(gettid()));
            const DWORD exitCode = body();
            std::lock_guard lock(self->m_exitMutex);
            self->m_exitCode.store(exitCode, std::memory_order_release);
            self->m_bEnded = true;
            self->m_exited.notify_all();
        });
    } catch (const std::system_error& e) {
        error = e.code().value();
        return nullptr;
    }
    // Blocks until the new thread has reported its id, just before it runs the body.
    thread->m_tid = tid.get();
    error = 0;
    return thread;
}

Thread::~Thread()
{
    if (!m_thread.joinable())
        return;
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    else
        m_thread.join();
}

bool Thread::WaitForExit(DWORD timeoutMs) const
{
    std::unique_lock lock(m_exitMutex);
    auto ended = [this] { return m_bEnded; };
    if (timeoutMs == INFINITE) {
        m_exited.wait(lock, ended);
        return true;
    }
    // A timeout of 0 only polls; false means the thread had not ended in time.
    return m_exited.wait_for(lock, std::chrono::milliseconds(timeoutMs), ended);
}

bool Thread::SetPriority(int priority)
{
    // Five nice steps per priority step: HIGHEST is nice -10, LOWEST nice 10.
    const int nice = std::clamp(-5 * priority, -20, 19);
    return setpriority(PRIO_PROCESS, id_t(m_tid), nice) == 0;
}

TimingPriority Thread::RaiseForTiming(int realtimePriority)
{
    return RaiseThreadForTiming(m_tid, realtimePriority);
}

}  // namespace kiv
