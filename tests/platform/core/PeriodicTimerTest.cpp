// The periodic timer's absolute deadlines and its count of missed periods.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "MillisecondClock.h"
#include "PeriodicTimer.h"

namespace {

TEST(PeriodicTimerTest, CountsThePeriodsThatEndedWhileNobodyLooked)
{
    using Clock = std::chrono::steady_clock;
    // A timer that has not been started reports no periods.
    kiv::PeriodicTimer timer;
    EXPECT_EQ(timer.TakeElapsedPeriods(), 0u);
    const Clock::time_point beforeStart = Clock::now();
    ASSERT_EQ(timer.Start(5), 0);
    const Clock::time_point afterStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(52));
    const Clock::time_point beforeTake = Clock::now();
    const std::uint64_t periods = timer.TakeElapsedPeriods();
    const Clock::time_point afterTake = Clock::now();
    // The true start and take moments lie between the clock readings around them, so the shortest
    // possible span gives the lower bound and the longest the upper. This holds however late the
    // sleep wakes; 52 ms at 5 ms gives at least 10.
    EXPECT_GE(long(periods), (beforeTake - afterStart) / std::chrono::milliseconds(5));
    EXPECT_LE(long(periods), (afterTake - beforeStart) / std::chrono::milliseconds(5));
    EXPECT_GE(periods, 10u);
    timer.Stop();
    EXPECT_EQ(timer.TakeElapsedPeriods(), 0u);
    // Two more periods would have ended in 12 ms had Stop left the timer running.
    std::this_thread::sleep_for(std::chrono::milliseconds(12));
    EXPECT_EQ(timer.TakeElapsedPeriods(), 0u);
}

TEST(PeriodicTimerTest, RestartingBeginsANewFirstPeriod)
{
    kiv::PeriodicTimer timer;
    ASSERT_EQ(timer.Start(3), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // About three periods of 3 ms are pending here, and restarting must drop them.
    ASSERT_EQ(timer.Start(1000), 0);
    EXPECT_EQ(timer.TakeElapsedPeriods(), 0u);
}

TEST(MillisecondClockTest, AdvancesWithTheTime)
{
    const DWORD start = kiv::TimeGetTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Unsigned subtraction stays right even if the counter wraps between the two readings.
    const DWORD elapsed = kiv::TimeGetTime() - start;
    EXPECT_GE(elapsed, 20u);
    EXPECT_LT(elapsed, 1000u);
}

}  // namespace
