// The tick path of a timer thread (waiting, reading the timer, calling OnTick) allocates nothing:
// it runs a hundred times a second beside playback. Counted by replacing operator new for this
// test program.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>

#include "CThreadMessage.h"
#include "CTimerThread.h"
#include "MidiMessages.h"
#include "sync/CSyncEvent.h"
#include "sync/CSyncThread.h"

namespace {

// One counter per thread: what the test's main thread allocates meanwhile does not disturb the
// timer thread's count.
thread_local size_t t_allocations = 0;

}  // namespace

void* operator new(std::size_t size)
{
    ++t_allocations;
    // malloc(0) may return null, which would be taken for exhausted memory, so an empty request
    // asks for one byte.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

class CountingTimerThread : public CTimerThread {
public:
    using CTimerThread::CTimerThread;

    bool OnTick() override
    {
        // The base class's work comes first, so that its allocations are part of this tick's
        // reading. The fortieth tick fills slot 39, sets done and returns false, as the array has
        // no slot for another.
        CTimerThread::OnTick();
        allocationsAtTick[ticks] = t_allocations;
        if (++ticks < allocationsAtTick.size())
            return true;
        done.Set();
        return false;
    }

    std::array<size_t, 40> allocationsAtTick{};
    size_t ticks = 0;
    CSyncEvent done{false, false};
};

TEST(TimerTickAllocationTest, TicksAfterTheFirstAllocateNothing)
{
    CSyncEvent ready(false, false);
    CountingTimerThread timerThread(ready, 100);
    CSyncThread thread(timerThread);
    ASSERT_EQ(ready.Wait(INFINITE), WAIT_OBJECT_0);
    auto start = std::make_unique<CThreadMessage>(WM_KIV_TIMER_COMMAND, TIMER_COMMAND_START, 1);
    ASSERT_TRUE(start->Post(thread.GetThreadId()));
    // The unique_ptr keeps the message until Post has succeeded; from then on it belongs to the
    // receiver, which may already have deleted it.
    start.release();
    ASSERT_EQ(timerThread.done.Wait(5000), WAIT_OBJECT_0);
    ASSERT_TRUE(kiv::PostThreadMessage(thread.GetThreadId(), WM_QUIT, 0, 0));
    DWORD code = STILL_ACTIVE;
    while (code == STILL_ACTIVE) {
        thread.GetExitCode(code);
        std::this_thread::yield();
    }
    // The counts are running totals. Those of the first tick are in front(), so equal ends mean
    // that none of the 39 later ticks allocated.
    EXPECT_EQ(timerThread.allocationsAtTick.back(), timerThread.allocationsAtTick.front());
}

}  // namespace
