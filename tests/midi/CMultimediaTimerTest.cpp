// The timer on its own, driven from the test's thread.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "CMultimediaTimer.h"
#include "CMultimediaTimerCallback.h"

namespace {

// Plays the timer's owner: it counts ticks and logs start and stop notices in order, so a test can
// compare the whole sequence afterwards.
class RecordingOwner : public CMultimediaTimerCallback {
public:
    bool OnTick() override
    {
        ++ticks;
        // The declined tick is counted too: with ticksBeforeStop at 2, the first call returns true
        // (1 < 2) and the second returns false with ticks at 2.
        return ticks < ticksBeforeStop;
    }
    void OnStarted() override { log.push_back("started"); }
    void OnStopped() override { log.push_back("stopped"); }

    int ticks = 0;
    int ticksBeforeStop = 1 << 30;
    std::vector<std::string> log;
};

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TEST(CMultimediaTimerTest, ClampsDelayAndResolutionIntoThePlatformRange)
{
    struct Case {
        UINT delay, resolution, grantedDelay, grantedResolution;
    } cases[] = {
        {10, 1, 10, 1},
        {0, 0, 1, 1},
        {5000000, 2000000, 1000000, 1000000},
        {100, 1, 100, 1},
    };
    for (const Case& c : cases) {
        RecordingOwner owner;
        CMultimediaTimer timer(owner);
        // Starts non-zero so that the 0 read below can only come from Start writing it.
        DWORD error = 123;
        ASSERT_TRUE(timer.Start(c.delay, error, c.resolution));
        EXPECT_EQ(error, 0u);
        EXPECT_EQ(timer.GetDelay(), c.grantedDelay) << c.delay;
        EXPECT_EQ(timer.GetResolution(), c.grantedResolution) << c.resolution;
        EXPECT_TRUE(timer.IsRunning());
        timer.Stop();
        EXPECT_FALSE(timer.IsRunning());
        EXPECT_EQ(timer.GetDelay(), 0u);
        EXPECT_EQ(timer.GetResolution(), 0u);
    }
}

TEST(CMultimediaTimerTest, StartingARunningTimerStopsItFirstAndDestructionStopsIt)
{
    // The owner outlives the inner scope, so the stop caused by the timer's destruction can still
    // be logged and read.
    RecordingOwner owner;
    {
        CMultimediaTimer timer(owner);
        DWORD error = 0;
        timer.Start(10, error, 1);
        timer.Start(20, error, 1);
        timer.Stop();
        // Stopping an idle timer logs nothing; otherwise the list below would hold a seventh
        // entry.
        timer.Stop();
        timer.Start(10, error, 1);
    }
    EXPECT_EQ(owner.log, (std::vector<std::string>{"started", "stopped", "started", "stopped", "started", "stopped"}));
}

TEST(CMultimediaTimerTest, ALateOwnerGetsEveryMissedPeriodAtOnce)
{
    using Clock = std::chrono::steady_clock;
    RecordingOwner owner;
    CMultimediaTimer timer(owner);
    DWORD error = 0;
    // Start and RunDuePeriods take an unknown time, so the clock is read on both sides of each to
    // bound the number of periods from below and above.
    const Clock::time_point beforeStart = Clock::now();
    timer.Start(2, error, 1);
    const Clock::time_point afterStart = Clock::now();
    // sleep_for waits at least this long, so at least 21 / 2 = 10 whole periods have ended, the
    // fixed minimum checked last.
    SleepMs(21);
    const Clock::time_point beforeRun = Clock::now();
    timer.RunDuePeriods();
    const Clock::time_point afterRun = Clock::now();
    // Every 2 ms period that certainly ended, and none that certainly had not.
    EXPECT_GE(owner.ticks, (beforeRun - afterStart) / std::chrono::milliseconds(2));
    EXPECT_LE(owner.ticks, (afterRun - beforeStart) / std::chrono::milliseconds(2));
    EXPECT_GE(owner.ticks, 10);
}

TEST(CMultimediaTimerTest, AnOwnerThatDeclinesATickIsStoppedAtTheNextPeriod)
{
    RecordingOwner owner;
    owner.ticksBeforeStop = 2;
    CMultimediaTimer timer(owner);
    DWORD error = 0;
    timer.Start(1, error, 1);
    while (owner.log.size() < 2) {
        SleepMs(1);
        timer.RunDuePeriods();
    }
    EXPECT_EQ(owner.ticks, 2);
    EXPECT_EQ(owner.log, (std::vector<std::string>{"started", "stopped"}));
    EXPECT_FALSE(timer.IsRunning());
    SleepMs(3);
    timer.RunDuePeriods();
    EXPECT_EQ(owner.ticks, 2);
}

TEST(CMultimediaTimerTest, NoPeriodOfAStoppedTimerReachesTheOwner)
{
    RecordingOwner owner;
    CMultimediaTimer timer(owner);
    DWORD error = 0;
    timer.Start(1, error, 1);
    SleepMs(5);
    timer.Stop();
    // Several 1 ms periods ended before Stop, but none had been run, so they must be dropped here
    // rather than delivered late.
    timer.RunDuePeriods();
    EXPECT_EQ(owner.ticks, 0);
}

}  // namespace
