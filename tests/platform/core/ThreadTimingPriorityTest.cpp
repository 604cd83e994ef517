// Raising a thread whose timing matters: what it gets follows the user's rights, and what it
// answers is what the thread has.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Thread.h"

namespace {

using kiv::TimingPriority;

constexpr int kWanted = 50;
constexpr int kUnchanged = 99;

// The calling thread's scheduling as the kernel reports it.
struct Schedule {
    TimingPriority answer = TimingPriority::kNormal;
    int policy = -1;
    int realtimePriority = -1;
    int nice = 99;
};

Schedule Observe(TimingPriority answer)
{
    Schedule schedule;
    schedule.answer = answer;
    schedule.policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
    sched_param param{};
    sched_getparam(0, &param);
    schedule.realtimePriority = param.sched_priority;
    errno = 0;
    schedule.nice = getpriority(PRIO_PROCESS, id_t(gettid()));
    return schedule;
}

// Whether this process may raise any thread (CAP_SYS_NICE in its effective set).
bool MayRaiseAnyThread()
{
    constexpr unsigned kCapSysNice = 23;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("CapEff:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> kCapSysNice) & 1;
    }
    return false;
}

// In a child process, as an unprivileged user with the two limits: what raising the child's
// thread answers and gives. nullopt when this process may not set that up (it is not root, or
// may not raise a hard limit).
std::optional<Schedule> RaiseAsUser(rlim_t realtimeLimit, rlim_t niceLimit)
{
    if (geteuid() != 0)
        return std::nullopt;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return std::nullopt;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        const rlimit realtime{realtimeLimit, realtimeLimit};
        const rlimit nice{niceLimit, niceLimit};
        constexpr uid_t kNobody = 65534;
        if (setrlimit(RLIMIT_RTPRIO, &realtime) != 0 || setrlimit(RLIMIT_NICE, &nice) != 0
            || setgid(kNobody) != 0 || setuid(kNobody) != 0)
            _exit(2);
        const Schedule schedule = Observe(kiv::RaiseCurrentThreadForTiming(kWanted));
        const bool written = write(pipeFds[1], &schedule, sizeof schedule) == ssize_t(sizeof schedule);
        _exit(written ? 0 : 3);
    }
    close(pipeFds[1]);
    Schedule schedule;
    const bool read = child > 0 && ::read(pipeFds[0], &schedule, sizeof schedule) == ssize_t(sizeof schedule);
    close(pipeFds[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return schedule;
}

TEST(ThreadTimingPriorityTest, AnUnprivilegedUserGetsWhatItsLimitsAllowAndNeverAFailure)
{
    struct Case {
        const char* name;
        rlim_t realtimeLimit, niceLimit;
        TimingPriority answer;
        int policy, realtimePriority, nice;
    } cases[] = {
        {"real-time allowed above the wish", 99, 0, TimingPriority::kRealtime, SCHED_FIFO, kWanted, 0},
        {"real-time up to a lower ceiling", 20, 0, TimingPriority::kRealtime, SCHED_FIFO, 20, 0},
        {"no real-time, nice down to -10", 0, 30, TimingPriority::kRaisedNice, SCHED_OTHER, 0, -10},
        {"no real-time, nice down to -20 only", 0, 40, TimingPriority::kRaisedNice, SCHED_OTHER, 0, -20},
        {"neither", 0, 0, TimingPriority::kNormal, SCHED_OTHER, 0, kUnchanged},
    };
    // The test may itself run under nice; a thread that may not raise keeps the niceness it has.
    errno = 0;
    const int startNice = getpriority(PRIO_PROCESS, 0);
    int ran = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Schedule> got = RaiseAsUser(c.realtimeLimit, c.niceLimit);
        if (!got)
            continue;
        ++ran;
        EXPECT_EQ(got->answer, c.answer);
        EXPECT_EQ(got->policy, c.policy);
        EXPECT_EQ(got->realtimePriority, c.realtimePriority);
        EXPECT_EQ(got->nice, c.nice == kUnchanged ? startNice : c.nice);
    }
    if (ran == 0)
        GTEST_SKIP() << "needs root to run as another user";
}

TEST(ThreadTimingPriorityTest, AStartedThreadHasWhatTheRaiseAnswered)
{
    // The thread waits blocked: spinning at a real-time priority it could starve this one.
    std::promise<void> raised;
    std::shared_future<void> raisedSeen = raised.get_future().share();
    Schedule schedule;
    int error = 0;
    std::unique_ptr<kiv::Thread> thread = kiv::Thread::Start(
        [&schedule, raisedSeen] {
            raisedSeen.wait();
            schedule = Observe(TimingPriority::kNormal);
            return DWORD(0);
        },
        error);
    ASSERT_NE(thread, nullptr);
    const TimingPriority answer = thread->RaiseForTiming(kWanted);
    raised.set_value();
    thread.reset();
    switch (answer) {
    case TimingPriority::kRealtime:
        EXPECT_EQ(schedule.policy, SCHED_FIFO);
        EXPECT_GE(schedule.realtimePriority, 1);
        EXPECT_LE(schedule.realtimePriority, kWanted);
        break;
    case TimingPriority::kRaisedNice:
        EXPECT_EQ(schedule.policy, SCHED_OTHER);
        EXPECT_LT(schedule.nice, 0);
        break;
    case TimingPriority::kNormal:
        EXPECT_EQ(schedule.policy, SCHED_OTHER);
        break;
    }
    if (MayRaiseAnyThread()) {
        EXPECT_EQ(answer, TimingPriority::kRealtime);
    }
}

}  // namespace
