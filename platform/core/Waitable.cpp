/*
 * Waits on several objects and the caller's message queue with one poll(), then turns the result
 * into a WAIT_* code. Each wake-up only hints at a signal, which TryAcquire must confirm.
 */
#include "Waitable.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <array>

#include "ThreadMessageQueue.h"

namespace kiv {

DWORD WaitForObjects(Waitable* const* objects, DWORD count, DWORD timeoutMs, bool wakeOnMessages)
{
    using Clock = std::chrono::steady_clock;
    // Fixed once, so that interrupted or lost waits do not extend the total time.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (count > MAXIMUM_WAIT_OBJECTS)
        return WAIT_FAILED;
    // On the stack: a timer thread waits here once per period.
    std::array<pollfd, MAXIMUM_WAIT_OBJECTS + 1> fds;
    const nfds_t fdCount = count + (wakeOnMessages ? 1 : 0);
    for (DWORD i = 0; i < count; ++i)
        fds[i] = pollfd{objects[i]->PollFd(), POLLIN, 0};
    if (wakeOnMessages)
        fds[count] = pollfd{CurrentQueuePollFd(), POLLIN, 0};

    for (;;) {
        int waitMs = -1;
        if (timeoutMs != INFINITE) {
            // Rounded up: 0.4 ms left becomes 1, where 0 would make poll() return at once and
            // report the timeout early.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            waitMs = left.count() > 0 ? int(left.count()) : 0;
        }
        const int ready = poll(fds.data(), fdCount, waitMs);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return WAIT_FAILED;
        }
        if (ready == 0)
            return WAIT_TIMEOUT;
        for (DWORD i = 0; i < count; ++i) {
            // Stops at the first object acquired, so signals of later objects stay unconsumed for
            // another wait.
            if ((fds[i].revents & POLLIN) && objects[i]->TryAcquire())
                return WAIT_OBJECT_0 + i;
            if (fds[i].revents & (POLLERR | POLLNVAL))
                return WAIT_FAILED;
        }
        if (wakeOnMessages && (fds[count].revents & POLLIN))
            return WAIT_OBJECT_0 + count;
        // Another waiter took the signal of an auto-reset object: wait again for what is left.
    }
}

}  // namespace kiv
