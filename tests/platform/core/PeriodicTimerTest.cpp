// The periodic timer's absolute deadlines and its count of missed periods.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "MillisecondClock.h"
#include "PeriodicTimer.h"

namespace {

TEST(PeriodicTimerTest, CountsThePeriodsThatEndedWhileNobodyLooked)
{
    kiv::PeriodicTimer timer;
    EXPECT_EQ(timer.TakeElapsedPeriods(), 0u);
    ASSERT_EQ(timer.Start(5), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(52));
    const std::uint64_t periods = timer.TakeElapsedPeriods();
    EXPECT_GE(periods, 10u);
    EXPECT_LE(periods, 11u);
    EXPECT_EQ(timer.TakeElapsedPeriods(), 0u);
    timer.Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(12));
    EXPECT_EQ(timer.TakeElapsedPeriods(), 0u);
}

TEST(PeriodicTimerTest, RestartingBeginsANewFirstPeriod)
{
    kiv::PeriodicTimer timer;
    ASSERT_EQ(timer.Start(3), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(timer.Start(50), 0);
    EXPECT_EQ(timer.TakeElapsedPeriods(), 0u);
}

TEST(MillisecondClockTest, AdvancesWithTheTime)
{
    const DWORD start = kiv::TimeGetTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const DWORD elapsed = kiv::TimeGetTime() - start;
    EXPECT_GE(elapsed, 20u);
    EXPECT_LT(elapsed, 1000u);
}

}  // namespace
