// The timer thread: commands, ticks on its own thread, and the end of its loop.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CMultimediaTimer.h"
#include "CThreadMessage.h"
#include "CTimerThread.h"
#include "MidiMessages.h"
#include "sync/CSyncEvent.h"
#include "sync/CSyncThread.h"

namespace {

using Clock = std::chrono::steady_clock;
// A message of the test's own (above the system's range).
constexpr UINT kProbe = 0x0401;

// Everything it records is written on its own thread and read after that thread has ended.
class RecordingTimerThread : public CTimerThread {
public:
    using CTimerThread::CTimerThread;

    bool OnTick() override
    {
        CTimerThread::OnTick();
        const Clock::time_point now = Clock::now();
        tickTimes.push_back(now);
        if (tickTimes.size() == stallAtTick)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return now - startTime < runFor;
    }
    void OnStarted() override
    {
        CTimerThread::OnStarted();
        log.push_back("started");
        startTime = Clock::now();
        tickTimes.reserve(2000);
    }
    void OnStopped() override
    {
        log.push_back("stopped");
        stopped.Set();
    }
    void OnMessage(const kiv::ThreadMessage& message) override
    {
        if (message.message == kProbe)
            log.push_back(GetTimer().IsRunning() ? "running" : "idle");
    }

    Clock::duration runFor = std::chrono::hours(1);
    size_t stallAtTick = 0;
    Clock::time_point startTime;
    std::vector<Clock::time_point> tickTimes;
    std::vector<std::string> log;
    CSyncEvent stopped{false, false};
};

// Creates the thread the way a player does: start it, wait until its queue exists.
class TimerThreadFixture : public ::testing::Test {
protected:
    void StartThread(UINT periodMs = 100)
    {
        CSyncEvent ready(false, false);
        m_timerThread = std::make_unique<RecordingTimerThread>(ready, periodMs);
        m_thread = std::make_unique<CSyncThread>(*m_timerThread);
        ASSERT_EQ(ready.Wait(INFINITE), WAIT_OBJECT_0);
    }

    void PostTimerCommand(UINT subCommand, LONG value = 0)
    {
        auto message = std::make_unique<CThreadMessage>(WM_KIV_TIMER_COMMAND, subCommand, value);
        ASSERT_TRUE(message->Post(m_thread->GetThreadId()));
        message.release();
    }

    void Post(UINT message)
    {
        ASSERT_TRUE(kiv::PostThreadMessage(m_thread->GetThreadId(), message, 0, 0));
    }

    // Posts WM_QUIT and answers the exit code once the thread has ended.
    DWORD Quit()
    {
        Post(WM_QUIT);
        DWORD code = STILL_ACTIVE;
        for (int i = 0; i < 5000 && code == STILL_ACTIVE; ++i) {
            m_thread->GetExitCode(code);
            if (code == STILL_ACTIVE)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return code;
    }

    std::unique_ptr<RecordingTimerThread> m_timerThread;
    std::unique_ptr<CSyncThread> m_thread;
};

TEST_F(TimerThreadFixture, TenMsTimerTicksAHundredTimesASecondAndCatchesUpAfterAStall)
{
    StartThread();
    m_timerThread->runFor = std::chrono::seconds(1);
    m_timerThread->stallAtTick = 30;
    PostTimerCommand(TIMER_COMMAND_START, 10);
    ASSERT_EQ(m_timerThread->stopped.Wait(5000), WAIT_OBJECT_0);
    EXPECT_EQ(Quit(), 0u);

    const std::vector<Clock::time_point>& ticks = m_timerThread->tickTimes;
    EXPECT_GE(ticks.size(), 95u);
    EXPECT_LE(ticks.size(), 105u);
    EXPECT_EQ(m_timerThread->GetTickCount(), ticks.size());
    EXPECT_EQ(m_timerThread->GetPeriod(), 10u);
    // The ten periods that passed during the stall follow it back to back.
    ASSERT_GT(ticks.size(), 40u);
    int caughtUp = 0;
    for (size_t i = 30; i < 40; ++i)
        caughtUp += ticks[i] - ticks[i - 1] < std::chrono::milliseconds(3) ? 1 : 0;
    EXPECT_GE(caughtUp, 8);
    EXPECT_EQ(m_timerThread->log, (std::vector<std::string>{"started", "stopped"}));
}

TEST_F(TimerThreadFixture, StartStopAndRestartCallTheHooksInOrder)
{
    StartThread();
    PostTimerCommand(TIMER_COMMAND_START, 1000);
    PostTimerCommand(TIMER_COMMAND_START, 500);
    Post(kProbe);
    PostTimerCommand(TIMER_COMMAND_STOP);
    Post(kProbe);
    PostTimerCommand(TIMER_COMMAND_STOP);
    PostTimerCommand(TIMER_COMMAND_START, 1000);
    PostTimerCommand(7, 10);
    Post(kProbe);
    EXPECT_EQ(Quit(), 0u);
    EXPECT_EQ(m_timerThread->log, (std::vector<std::string>{"started", "stopped", "started", "running", "stopped",
                                                            "idle", "started", "running", "stopped"}));
    EXPECT_EQ(m_timerThread->GetPeriod(), 1000u);
}

TEST_F(TimerThreadFixture, QuitEndsTheLoopAndStopsARunningTimer)
{
    StartThread();
    PostTimerCommand(TIMER_COMMAND_START, 5);
    EXPECT_EQ(Quit(), 0u);
    EXPECT_EQ(m_timerThread->log, (std::vector<std::string>{"started", "stopped"}));
    m_thread.reset();
    m_timerThread.reset();
}

}  // namespace
